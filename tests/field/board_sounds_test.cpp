// The sounds the board plays for bonuses and totems: one per activation of
// its kind, the bonus events' sounds, and the merged blue strike sound, heard
// through the recording audio backend by file name.
#include "board_play_fixture.h"

#include "audio/SoundBank.h"
#include "bonuses/Bonus.h"
#include "bonuses/BonusManager.h"
#include "platform/audio/recording.h"
#include "tests/support/recording_sounds.h"
#include "tests/totems/totems_manager_test_state.h"

#include <filesystem>
#include <fstream>

namespace
{

using board_play::BoardPlay;
using Slot = test_support::RecordingSounds::Slot;

using board_play::kQuiet;

// Each test starts on a quiet board with a recording sound bank attached, then reads back the file
// names the board asked to play since the recorder was last cleared.
class BoardSounds : public BoardPlay
{
protected:
    void SetUp() override
    {
        BoardPlay::SetUp();
        // Each Slot pairs a file name with a CSoundBank member, so only these thirteen sounds can
        // be heard. Load reports anything it could not set up, and the test stops unless that
        // report is empty.
        const std::string missing = sounds.Load(::testing::TempDir() + "board_sounds/",
            {Slot{"GemOut", &CSoundBank::GemOut}, Slot{"GemBar", &CSoundBank::GemBar}, Slot{"TNT", &CSoundBank::TNT},
             Slot{"Flash", &CSoundBank::Flash}, Slot{"Clock", &CSoundBank::Clock},
             Slot{"AdviserGet", &CSoundBank::AdviserGet}, Slot{"AdviserAct", &CSoundBank::AdviserAct},
             Slot{"Multiplier", &CSoundBank::Multiplier}, Slot{"Solidarity", &CSoundBank::Solidarity},
             Slot{"SolidarityRedir", &CSoundBank::SolidarityRedir}, Slot{"BonusDrop", &CSoundBank::BonusDrop},
             Slot{"TotemBlue2", &CSoundBank::TotemBlue2}, Slot{"TotemRed2", &CSoundBank::TotemRed2}});
        ASSERT_EQ("", missing);
        rec = sounds.rec;
        bank = sounds.bank;
        field->SetSoundBank(bank);
        bonuses = CRefPtr<CBonusManager>(new CBonusManager());
        field->SetBonusManager(bonuses);
        // The recorder is cleared only after the fill and the quiet board are in place, so no
        // setup sound reaches Heard().
        field->RequestFill(CPlayField::kFillRandom);
        SetBoard(kQuiet);
        rec->Clear();
    }

    void TearDown() override
    {
        // The field is handed an empty bank before the fixture drops its own reference, so the
        // bank's lifetime does not depend on the field between tests.
        field->SetSoundBank(CRefPtr<CSoundBank>());
        bank.Reset();
    }

    std::vector<std::string> Heard() const { return sounds.Heard(); }

    test_support::RecordingSounds sounds;
    platform::audio::AudioRecorder* rec = nullptr;
    CRefPtr<CSoundBank> bank;
    CRefPtr<CBonusManager> bonuses;
};

// Every case activates a fresh bonus directly on the board and expects exactly one file. The
// adviser plays AdviserGet here, while its arrival event plays AdviserAct.
TEST_F(BoardSounds, EachBonusKindSoundsOnceWhenItGoesOff)
{
    struct Case
    {
        int32_t kind;
        const char* sound;
    };
    for (const Case& k : {Case{kBonusGem, "GemOut.wav"}, Case{kBonusTNT, "TNT.wav"}, Case{kBonusFlash, "Flash.wav"},
                          Case{kBonusTime, "Clock.wav"}, Case{kBonusAdviser, "AdviserGet.wav"},
                          Case{kBonusScore, "Multiplier.wav"}, Case{kBonusSolidarity, "Solidarity.wav"}})
    {
        SCOPED_TRACE(k.sound);
        // Clearing per case keeps each case's list to its own activation.
        rec->Clear();
        CRefPtr<CBonus> b(new CBonus());
        b->kind = k.kind;
        b->colour = 9;  // no token of its colour: a solidarity bonus takes none
        field->ActivateBonus(b);
        EXPECT_EQ(std::vector<std::string>{k.sound}, Heard());
    }
}

TEST_F(BoardSounds, BonusEventsSoundTheirOwn)
{
    CRefPtr<CBonus> gem;
    bonuses->CreateGem(gem, 2, 1);
    std::vector<std::string> board = kQuiet;
    board[7] = "22324563";  // a move for the adviser to show
    SetBoard(board);
    // The board set above may play sounds of its own, so the list starts after it.
    rec->Clear();
    // The gem's arrival needs its bonus object attached as well.
    bonuses->events.push_back(BonusEvent(kBonusEventGemArrived, 2));
    bonuses->events.back().object = gem;
    bonuses->events.push_back(BonusEvent(kBonusEventAdviserArrived, 1));
    bonuses->events.push_back(BonusEvent(kBonusEventSolidarityRedirect, 0, 0, 0, 5.0f));
    bonuses->events.push_back(BonusEvent(kBonusEventPlaced, 0, 0, 0, 5.0f));
    // Five events but four sounds: a time arrival plays nothing, and the rest are heard in event
    // order.
    bonuses->events.push_back(BonusEvent(kBonusEventTimeArrived, 1));
    field->HandleBonusEvents();
    EXPECT_EQ((std::vector<std::string>{"GemBar.wav", "AdviserAct.wav", "SolidarityRedir.wav", "BonusDrop.wav"}),
              Heard());
}

// Two cell records of the same kind in row 4, at columns 1 and 6, strike in one ApplyTotemEffects
// call yet are heard as a single TotemBlue2.
TEST_F(BoardSounds, BlueStrikesOfAFrameSoundOnce)
{
    TotemCellRecord a, b;
    a.kind = b.kind = 3;
    a.column = 1;
    b.column = 6;
    a.row = b.row = 4;
    CTotemsManagerTestState(field->Totems()).SetCellRecords({a, b});
    field->ApplyTotemEffects();
    EXPECT_EQ(std::vector<std::string>{"TotemBlue2.wav"}, Heard());
}

} // namespace
