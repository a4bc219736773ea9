// Tokens and the token list: moves along paths with their arrival codes, the
// hover wobble, hit tests, random picks, colours and the looks the list keeps
// in the caps manager.
#include "board/Cap.h"
#include "board/CapsManager.h"
#include "bonuses/Bonus.h"
#include "audio/SoundBank.h"
#include "platform/audio/recording.h"
#include "platform/crt.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Each test gets a fresh caps manager, built with empty device and buffer handles, and a list that
// shares it. The tests read manager->looks to see which looks the list has created and dropped.
class CapListTest : public ::testing::Test
{
protected:
    CapListTest()
        : manager(new CCapsManager(CRefPtr<CDevice>(), CRefPtr<CVertexBuffer>(), CRefPtr<CIndexBuffer>()))
    {
        // The list must share the manager before any CreateCap call, because the looks checked
        // below live in this manager.
        list.capsManager = manager;
    }

    // A placed, active, resting token at (x, y) with the board offset (100, 50).
    CRefPtr<CCap> Placed(int32_t colour, float x, float y)
    {
        CRefPtr<CCap> cap;
        // The arguments are colour, marked flag 0, position (x, y, 0), radius 30, tag 1 and board
        // offset (100, 50, 0). The drawn look sits at position plus offset, so a token at (0, 0)
        // is drawn and hit at (100, 50).
        list.CreateCap(cap, colour, 0, x, y, 0.0f, 30.0f, 1, 100.0f, 50.0f, 0.0f);
        // Hit tests, random picks and the idle check all skip tokens that are not placed, and the
        // idle check also needs active set, so both are forced here.
        cap->placement = CCap::kPlaced;
        cap->active = 1;
        return cap;
    }

    CRefPtr<CCapsManager> manager;
    CCapList list;
};

TEST_F(CapListTest, TokenFollowsItsPathAndReportsItsArrival)
{
    CRefPtr<CCap> cap = Placed(3, 0.0f, 0.0f);
    // The token moves from y 0 to y -80 over 0.5 s. At 0.1 s a frame that is 80 / 0.5 * 0.1 = 16
    // units a frame, so frames 1 to 4 end at -16, -32, -48 and -64.
    CCap::StartMove(cap, 0.0f, -80.0f, 0.0f, 0.5f, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(CCap::kMoving, cap->state);
    for (int frame = 1; frame <= 4; ++frame)
    {
        // Update returns the number of events it queued in list.events. A mouse at (-999, -999) is
        // far from every token, so no hover wobble disturbs the positions.
        EXPECT_EQ(0, list.Update(0.1f, -999.0f, -999.0f)) << frame;
        // Straight slopes: an even pace along the path.
        EXPECT_NEAR(-16.0f * frame, cap->position[1], 1e-3f) << frame;
        // The look is kept in step each frame: x stays at 0 + 100 and y follows position + 50.
        EXPECT_FLOAT_EQ(cap->position[1] + 50.0f, cap->look->y);
        EXPECT_FLOAT_EQ(100.0f, cap->look->x);
    }
    // The fifth frame reaches 0.5 s, the end of the path. It yields exactly one event and leaves
    // the token exactly on the end point.
    ASSERT_EQ(1, list.Update(0.1f, -999.0f, -999.0f));
    EXPECT_TRUE(list.events[0].first.SameAs(cap));
    EXPECT_EQ(CCap::kEventArrived, list.events[0].second);
    EXPECT_FLOAT_EQ(-80.0f, cap->position[1]);
    // The list leaves the state to the caller; a token sent away reports 2.
    cap->state = CCap::kMovingAway;
    EXPECT_EQ(1, list.Update(0.1f, -999.0f, -999.0f));
    EXPECT_EQ(CCap::kEventLeft, list.events[0].second);
    // A parked token whose path is already done reports nothing more.
    cap->state = CCap::kParked;
    EXPECT_EQ(0, list.Update(0.1f, -999.0f, -999.0f));
}

TEST_F(CapListTest, MidpointIsReportedOnceAndOnlyByTokensInStateOne)
{
    for (int32_t state : {CCap::kMoving, CCap::kMovingAway})
    {
        CRefPtr<CCap> cap = Placed(1, 0.0f, 0.0f);
        // Three straight 0.2 s segments give a 0.6 s path whose middle is at 0.3 s. Five 0.1 s
        // frames pass that point once and stop at 0.5 s, short of the end.
        cap->path.ResetLinear(Vec3{0, 0, 0}, Vec3{0, -10, 0}, 0.2f);
        cap->path.AddLineTo(Vec3{0, -20, 0}, 0.2f);
        cap->path.AddLineTo(Vec3{0, -30, 0}, 0.2f);
        cap->pathDuration = 0.6f;
        cap->pathTime = 0.0f;
        cap->state = state;
        cap->ArmMidpointEvent();
        int midpoints = 0;
        for (int frame = 0; frame < 5; ++frame)
            if (cap->Update(0.1f, false, false) == CCap::kEventMidpoint)
                ++midpoints;
        // Only the kMoving token counts a midpoint. The same setup in kMovingAway crosses 0.3 s
        // with no report.
        EXPECT_EQ(state == CCap::kMoving ? 1 : 0, midpoints) << "state " << state;
        // The next 0.2 s step runs past 0.6 s. On finishing, the returned code equals the token's
        // state number, 1 for kMoving and 2 for kMovingAway.
        EXPECT_EQ(state, cap->Update(0.2f, false, false));
    }
}

TEST_F(CapListTest, OneLandingSoundInAnyTwentiethOfASecond)
{
    CRefPtr<CCap> a = Placed(0, 0.0f, 0.0f), b = Placed(1, 60.0f, 0.0f);
    for (auto* c : {&a, &b})
    {
        CCap::StartMove(*c, (*c)->position[0], -40.0f, 0.0f, 0.1f, 1, 1, 1, 1, 1, 1);
        (*c)->ArmMidpointEvent();
    }
    // The timer starts at 10, well past the sound gap, so the first landing may sound at once.
    EXPECT_FLOAT_EQ(10.0f, list.soundTimer);
    list.Update(0.1f, -999.0f, -999.0f);  // both land together: one sound, the timer restarts
    // Two tokens landing in the same update give one shared sound and reset the timer to 0.
    EXPECT_FLOAT_EQ(0.0f, list.soundTimer);
    list.Update(0.02f, -999.0f, -999.0f);  // they report again: too soon for a second sound
    // The timer only accumulates, 0 + 0.02, and is not reset, because 0.02 s is within the
    // twentieth of a second that blocks a second sound.
    EXPECT_FLOAT_EQ(0.02f, list.soundTimer);
}

TEST_F(CapListTest, HoveredTokenWobblesUnlessLocked)
{
    // The locked token is drawn at (300, 50). The second Update in each loop puts the mouse there
    // with no elapsed time.
    CRefPtr<CCap> free = Placed(2, 0.0f, 0.0f), locked = Placed(4, 200.0f, 0.0f);
    // SetLockCount also copies the count onto the look.
    locked->SetLockCount(1);
    EXPECT_EQ(1, locked->look->lockCount);
    for (int i = 0; i < 30; ++i)
    {
        // The mouse is at (105, 55), inside the free token's radius about its drawn centre (100,
        // 50). Thirty frames of 0.05 s, 1.5 s in all, drive the amplitude up to its cap of 3.
        list.Update(0.05f, 100.0f + 5.0f, 50.0f + 5.0f);
        list.Update(0.0f, 300.0f, 50.0f);
    }
    EXPECT_FLOAT_EQ(3.0f, free->wobbleAmplitude);
    const float dx = free->drawnPosition[0] - free->position[0], dy = free->drawnPosition[1] - free->position[1];
    EXPECT_GT(dx * dx + dy * dy, 0.0f);
    // The drawn offset stays within the amplitude.
    EXPECT_LE(std::fabs(dx), 3.0f + 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, locked->wobbleAmplitude);
    // The locked token never gains amplitude, so it is drawn where it stands.
    EXPECT_FLOAT_EQ(locked->position[0], locked->drawnPosition[0]);
    // Away from the mouse the wobble dies down at half the speed it grew.
    for (int i = 0; i < 25; ++i)
        list.Update(0.05f, -999.0f, -999.0f);
    EXPECT_FLOAT_EQ(0.0f, free->wobbleAmplitude);
    EXPECT_FLOAT_EQ(free->position[0], free->drawnPosition[0]);
}

TEST_F(CapListTest, HitTestFindsThePlacedTokenUnderThePoint)
{
    // The hit tests below are judged against a centre at (100, 50) with radius 30.
    CRefPtr<CCap> cap = Placed(0, 0.0f, 0.0f);  // centre (100, 50), radius 30
    struct Case
    {
        const char* what;
        float x, y;
        int32_t placement, state, lock;
        bool hit;
    };
    const Case cases[] = {
        {"centre", 100, 50, CCap::kPlaced, CCap::kResting, 0, true},
        {"inside the radius", 121, 71, CCap::kPlaced, CCap::kResting, 0, true},
        {"in the square, off the circle", 125, 75, CCap::kPlaced, CCap::kResting, 0, false},
        {"moving in state 1", 100, 50, CCap::kPlaced, CCap::kMoving, 0, true},
        {"leaving in state 2", 100, 50, CCap::kPlaced, CCap::kMovingAway, 0, false},
        {"not placed yet", 100, 50, CCap::kNew, CCap::kResting, 0, false},
        {"locked", 100, 50, CCap::kPlaced, CCap::kResting, 2, false},
    };
    for (const Case& c : cases)
    {
        cap->placement = c.placement;
        cap->state = c.state;
        cap->lockCount = c.lock;
        CRefPtr<CCap> out;
        // The result comes back through out, which stays invalid when nothing is hit.
        list.HitTest(out, c.x, c.y);
        EXPECT_EQ(c.hit, out.SameAs(cap) && out.IsValid()) << c.what;
        EXPECT_EQ(c.hit, out.IsValid()) << c.what;
    }
}

TEST_F(CapListTest, RandomPickPrefersOrdinaryColours)
{
    // A fixed seed makes the random picks below repeat from run to run.
    crt::srand(7);
    // Colours 98 and 100 are the special tokens. While they are the only placed tokens, the pick
    // still returns one of them.
    CRefPtr<CCap> special = Placed(98, 0, 0), steel = Placed(100, 60, 0);
    CRefPtr<CCap> out;
    // Only special tokens: one of them.
    list.PickRandomPlainCap(out);
    EXPECT_TRUE(out.SameAs(special) || out.SameAs(steel));

    CRefPtr<CCap> plain = Placed(2, 120, 0), withBonus = Placed(3, 180, 0), parked = Placed(4, 240, 0);
    CRefPtr<CCap> locked = Placed(5, 300, 0);
    // A token holding a bonus is not plain. SetHeld gives the held bonus the token's colour, 3.
    withBonus->SetHeld(CRefPtr<CBonus>(new CBonus()));
    EXPECT_EQ(3, HeldBonus(withBonus->held)->colour);
    parked->state = CCap::kParked;
    locked->lockCount = 1;
    // The token holding a bonus, the parked token and the locked token are all passed over. Fifty
    // draws always land on the one remaining plain token.
    for (int i = 0; i < 50; ++i)
    {
        list.PickRandomPlainCap(out);
        EXPECT_TRUE(out.SameAs(plain)) << i;
    }
    // Nothing eligible: no token.
    plain->placement = CCap::kNew;
    // With every token unplaced, out comes back invalid.
    special->placement = steel->placement = CCap::kNew;
    list.PickRandomPlainCap(out);
    EXPECT_FALSE(out.IsValid());
}

TEST_F(CapListTest, IdleOnlyWhenEveryPlacedTokenRestsActive)
{
    CRefPtr<CCap> cap = Placed(0, 0, 0);
    // The single placed token is active and resting, so the list counts as idle.
    EXPECT_TRUE(list.IsIdle());
    cap->active = 0;
    EXPECT_FALSE(list.IsIdle());
    cap->active = 1;
    cap->state = CCap::kMoving;
    EXPECT_FALSE(list.IsIdle());
    cap->placement = CCap::kNew;  // tokens not yet in a cell do not count
    EXPECT_TRUE(list.IsIdle());
}

TEST_F(CapListTest, ColoursLooksAndTheirArgb)
{
    // Colours 5, 98, 100 and 7 all map to white.
    const std::pair<int32_t, uint32_t> argb[] = {
        {0, 0xFF40FF40u}, {1, 0xFFFFFF40u}, {2, 0xFFFF4040u}, {3, 0xFF4040FFu}, {4, 0xFFFFC040u},
        {5, 0xFFFFFFFFu}, {6, 0xFFFF40FFu}, {98, 0xFFFFFFFFu}, {100, 0xFFFFFFFFu}, {7, 0xFFFFFFFFu},
    };
    for (const auto& c : argb)
    {
        CCap cap;
        cap.colour = c.first;
        EXPECT_EQ(c.second, cap.GetColorArgb()) << c.first;
    }

    CRefPtr<CCap> marked;
    // A marked token's look value is 50 plus its colour, here 52. An unmarked token's look value
    // is its bare colour, as 6 shows below.
    list.CreateCap(marked, 2, 1, 0, 0, 0, 30.0f, 1, 0, 0, 0);
    EXPECT_EQ(52, marked->look->lookValue);
    // Colours outside 0..6 draw as special tokens, marked or not.
    CRefPtr<CCap> stray;
    list.CreateCap(stray, 23, 1, 0, 0, 0, 30.0f, 1, 0, 0, 0);
    // Colour 23, marked, still gets kSpecialLook.
    EXPECT_EQ(CCapsManager::kSpecialLook, stray->look->lookValue);

    // A new colour makes a new look that keeps the locks; the old look leaves.
    marked->SetLockCount(2);
    CRefPtr<CCapFrame> old = marked->look;
    list.SetColour(marked, 6);
    EXPECT_FALSE(marked->look.SameAs(old));
    EXPECT_EQ(56, marked->look->lookValue);
    EXPECT_EQ(2, marked->look->lockCount);
    // RemoveLook returns -1 because SetColour already took the old look out of the manager.
    EXPECT_EQ(-1, manager->RemoveLook(old));
    list.SetMarked(marked, 0);
    EXPECT_EQ(6, marked->look->lookValue);

    // The manager now holds only the two looks of the tokens made in this test.
    EXPECT_EQ(2u, manager->looks.size());
    // Removing a token with true also drops its look from the manager.
    list.Remove(stray, true);
    EXPECT_EQ(1u, manager->looks.size());
    EXPECT_EQ(1u, list.caps.size());
    list.Clear();
    EXPECT_TRUE(manager->looks.empty());
    EXPECT_TRUE(list.caps.empty());
}

TEST_F(CapListTest, TokensOfATagMoveWithTheirOrigin)
{
    CRefPtr<CCap> a = Placed(0, 0, 0);
    CRefPtr<CCap> b;
    list.CreateCap(b, 1, 0, 0, 0, 0, 30.0f, 2, 0, 0, 0);
    // Only tokens tagged 1 take the new offset. Token b was created with tag 2 and keeps offset 0.
    list.SetOriginByTag(7.0f, 8.0f, 9.0f, 1);
    EXPECT_FLOAT_EQ(7.0f, a->offset[0]);
    EXPECT_FLOAT_EQ(9.0f, a->offset[2]);
    EXPECT_FLOAT_EQ(0.0f, b->offset[0]);
    list.Update(0.0f, -999.0f, -999.0f);
    // The look moves only on the next Update: position 0 plus offset 8.
    EXPECT_FLOAT_EQ(8.0f, a->look->y);
}

TEST_F(CapListTest, LockedClicksAndLandingsPlayTheirSoundsPanned)
{
    // The recording backend logs each audio call instead of playing it. It is switched back to the
    // mixer at the end of the test, so later tests hear through the mixer.
    platform::audio::AudioRecorder& rec = platform::audio::UseRecordingBackend();
    const std::string folder = ::testing::TempDir() + "cap_list_sounds/";
    std::filesystem::create_directories(folder);
    for (const char* name : {"Drop.wav", "SelectSteel.wav"})
        std::ofstream(folder + name) << "RIFF";
    CRefPtr<CSoundBank> bank(new CSoundBank());
    ASSERT_FALSE(bank->Init(nullptr));
    bank->Drop = bank->LoadSound(folder.c_str(), "Drop.wav", 6, 8, 0);
    bank->SelectSteel = bank->LoadSound(folder.c_str(), "SelectSteel.wav", 6, 8, 0);
    ASSERT_TRUE(bank->Drop && bank->SelectSteel);
    // With pan factor 1, bank->PanFor(1.0f, x) gives the pan each play call should carry.
    bank->Drop->panFactors[0] = bank->SelectSteel->panFactors[0] = 1.0f;
    list.soundBank = bank;
    rec.Clear();

    // A click on a locked token: the locked sound, panned at the click.
    CRefPtr<CCap> locked = Placed(0, 200.0f, 0.0f);
    locked->lockCount = 1;
    CRefPtr<CCap> out;
    // The locked token is drawn at (200 + 100, 50), right under the click. It is not returned, and
    // it plays SelectSteel panned at the click's x of 300.
    list.HitTest(out, 300.0f, 50.0f);
    EXPECT_FALSE(out.IsValid());
    auto plays = rec.Calls("BASS_SamplePlayEx");
    ASSERT_EQ(1u, plays.size());
    EXPECT_EQ(int64_t(bank->SelectSteel->samples[0]), plays[0].Arg(0));
    EXPECT_EQ(bank->PanFor(1.0f, 300.0f), plays[0].Arg(4));

    // Two tokens landing in one frame: one landing sound at their mean x.
    rec.Clear();
    // The pan is expected at the mean of the two tokens' positions, (-100 + 300) / 2 = 100, with
    // no board offset added.
    CRefPtr<CCap> a = Placed(1, -100.0f, 0.0f), b = Placed(2, 300.0f, 0.0f);
    for (auto* c : {&a, &b})
    {
        CCap::StartMove(*c, (*c)->position[0], -40.0f, 0.0f, 0.1f, 1, 1, 1, 1, 1, 1);
        (*c)->ArmMidpointEvent();
    }
    list.Update(0.1f, -999.0f, -999.0f);
    plays = rec.Calls("BASS_SamplePlayEx");
    ASSERT_EQ(1u, plays.size());
    EXPECT_EQ(int64_t(bank->Drop->samples[0]), plays[0].Arg(0));
    EXPECT_EQ(bank->PanFor(1.0f, 100.0f), plays[0].Arg(4));
    // A 0.01 s step is inside the sound gap, so there is still only one play call.
    list.Update(0.01f, -999.0f, -999.0f);
    EXPECT_EQ(1, rec.Count("BASS_SamplePlayEx"));

    list.soundBank.Reset();
    bank.Reset();
    platform::audio::UseMixerBackend();
}

} // namespace
