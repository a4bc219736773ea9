/*
 * Plays the game through the harness as a scripted player. Run installs Tick as the harness's
 * per-tick predicate, and Tick first clears trophy screens and tutorial message boxes, then asks
 * the current step whether it is ready, runs its action, schedules its picture and moves on. Play
 * steps call MoveTick, which makes each move as two clicks a couple of ticks apart, follows
 * tutorial tips, and otherwise takes a random legal move or the one MoveWorth rates highest. The
 * member waitUntil is shared by Tick and MoveTick and spaces out every action. The free functions
 * write a player's save and options before a run.
 */
#include "quest_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "challenges/AccuracyChallenge.h"
#include "challenges/MemoryChallenge.h"
#include "challenges/ReactionChallenge.h"
#include "field/PlayField.h"
#include "totems/TotemsManager.h"
#include "game/Game.h"
#include "saves/Profiles.h"
#include "saves/QuestSave.h"
#include "saves/Trophies.h"
#include "screens/Interface.h"
#include "hud/TokenSelector.h"
#include "render/SpriteShape.h"
#include "screens/Shop.h"
#include "tests/game/play_screen_test_state.h"
#include "ui/CommandIds.h"

namespace {

// Game units onto the window's client pixels: the 1024 by 768 picture fills the height
// of the window (640 x 480 unless the options file asks for another size), centred.
POINT ClientPoint(GameHarness& h, float x, float y)
{
    // Used when GetClientRect fails or reports a zero or negative height, so the scale below never
    // divides into nothing.
    RECT client{0, 0, 640, 480};
    if (!GetClientRect(h.Window(), &client) || client.bottom <= client.top)
        client = RECT{0, 0, 640, 480};
    const float width = float(client.right - client.left), height = float(client.bottom - client.top);
    // Only the height sets the scale, and game y grows upward. For example, in 640 x 480, scale is
    // 0.625, so game (100, 100) lands at (383, 178) after lround rounds 382.5 and 177.5 away from
    // zero.
    const float scale = height / 768.0f;
    return POINT{static_cast<LONG>(std::lround(width / 2 + x * scale)),
                 static_cast<LONG>(std::lround(height / 2 - y * scale))};
}
// Frames a settled board is looked at before the next move.
const int kThinkTicks = 8;

using Cell = std::pair<int, int>;  // column, row
using ValueGrid = std::vector<std::vector<int32_t>>;

// Off-grid cells read as 0 and signs are dropped, so a token's value compares equal whatever the
// sign of its cell.
int ValueAt(const ValueGrid& grid, int column, int row)
{
    return row < 0 || column < 0 || row >= int(grid.size()) || column >= int(grid[0].size())
               ? 0
               : std::abs(grid[size_t(row)][size_t(column)]);
}

// The cells of the lines the picked token (the first of the move) makes in its own
// colour where it lands, the swapped cells among them; empty when it makes none.
std::vector<Cell> PickedLines(ValueGrid grid, const CSwapMove& m)
{
    // The grid is a copy, so the swap is only a trial and the board is untouched.
    std::swap(grid[size_t(m.row1)][size_t(m.column1)], grid[size_t(m.row2)][size_t(m.column2)]);
    // After the swap, the token from the first cell sits in the second cell.
    const int picked = ValueAt(grid, m.column2, m.row2);
    // Seeded with the picked token's origin cell, so the result has more than one cell only when a
    // line was added.
    std::vector<Cell> cells{{m.column1, m.row1}};
    for (const Cell& d : {Cell{1, 0}, Cell{0, 1}})
    {
        // Runs horizontally, then vertically, counting the landing cell and extending both ways
        // while the value matches.
        std::vector<Cell> line{{m.column2, m.row2}};
        for (int sign : {-1, 1})
            for (int k = 1; ValueAt(grid, m.column2 + sign * k * d.first, m.row2 + sign * k * d.second) == picked; ++k)
                line.emplace_back(m.column2 + sign * k * d.first, m.row2 + sign * k * d.second);
        // For example, a landing cell with two equal cells to its left gives a line of three,
        // which is kept.
        if (line.size() >= 3)
            cells.insert(cells.end(), line.begin(), line.end());
    }
    return cells.size() > 1 ? cells : std::vector<Cell>();
}

// Whether a line stays to be made after another has been: clearing cells only lets
// the tokens above them fall.
bool Untouched(const std::vector<Cell>& cleared, const std::vector<Cell>& later)
{
    // A later cell fails when it shares a column with a cleared cell at the same or a smaller row
    // index. For example, with (2,5) cleared, (2,3) fails, while (2,6) and (3,0) are kept.
    for (const Cell& q : later)
        for (const Cell& p : cleared)
            if (q.first == p.first && q.second <= p.second)
                return false;
    return true;
}

}  // namespace

// The folder is read once here, so a later change of working directory does not move the pictures.
QuestScript::QuestScript(GameHarness& h) : harness(h), shotFolder(std::filesystem::current_path().string()) {}

void QuestScript::ClickGame(GameHarness& h, float x, float y)
{
    const POINT p = ClientPoint(h, x, y);
    const int px = static_cast<int>(p.x), py = static_cast<int>(p.y);
    h.Click(px, py);
}

void QuestScript::PressGame(GameHarness& h, float x, float y, bool down)
{
    const POINT p = ClientPoint(h, x, y);
    const int px = static_cast<int>(p.x), py = static_cast<int>(p.y);
    // The cursor is moved first so that the posted press arrives where the mouse is.
    h.MoveMouse(px, py);
    // Mouse messages carry y in the high word and x in the low word, so (383,178) packs as (178 <<
    // 16) | 383.
    const LPARAM at = static_cast<LPARAM>((py << 16) | (px & 0xFFFF));
    h.Post(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0, at);
}

CRefPtr<CKMWindow> QuestScript::FindWidget(CGame& game, const char* form, int id)
{
    CRefPtr<CKMForm> f = FormNamed(game.Ui().Get(), form);
    if (!f)
        return CRefPtr<CKMWindow>();
    // Depth-first search through an explicit stack: the last children are searched first, and null
    // is returned when the form or a visible match is missing.
    std::vector<CRefPtr<CKMWindow>> open(f->children.begin(), f->children.end());
    while (!open.empty())
    {
        CRefPtr<CKMWindow> w = open.back();
        open.pop_back();
        // Forms may hold several buttons of one id (message-box layouts): the shown one.
        if (w->id == id && w->visible)
            return w;
        open.insert(open.end(), w->children.begin(), w->children.end());
    }
    return CRefPtr<CKMWindow>();
}

bool QuestScript::ClickWidget(GameHarness& h, const char* form, int id)
{
    CRefPtr<CKMWindow> w = FindWidget(*h.Game(), form, id);
    if (!w)
        return false;
    ClickGame(h, w->worldPosition.x, w->worldPosition.y);
    return true;
}

bool QuestScript::FormShown(CGame& game, const char* form)
{
    CRefPtr<CKMForm> f = FormNamed(game.Ui().Get(), form);
    // A form still fading in (alpha below 0.99) or inactive counts as not shown.
    return f && f->visible && f->enabled && f->active && f->alpha >= 0.99f;
}

void QuestScript::Wait(std::string name, std::function<bool(CGame&)> until, std::string screenshot)
{
    Add(Step{std::move(name), std::move(until), [](GameHarness&) {}, std::move(screenshot)});
}

void QuestScript::Play(std::string name, std::function<bool(CGame&)> until, std::string screenshot, int shotAfterMoves)
{
    // A step that is ready once the level is over; until then each tick may move.
    Step step;
    step.name = name;
    // The lambda keeps `this`, so the step must not be run after the script is gone.
    step.ready = [this, until, screenshot, shotAfterMoves](CGame& game) {
        if (until(game))
            return true;
        // The counter is shared by every Play step of the script, so the picture is taken only if
        // this step makes the move with that number.
        if (MoveTick(game) && moves == shotAfterMoves && !screenshot.empty())
            harness.SaveFrameAt(harness.Tick() + 8, Shot(screenshot));
        return false;
    };
    step.act = [](GameHarness&) {};
    Add(step);
}

bool QuestScript::MoveTick(CGame& game)
{
    CPlayField* board = game.Board().Get();
    // Moves wait for normal play with open, unlocked input and for the pause set after the last
    // click.
    if (!board || game.flow.State() != kStatePlaying || game.flow.SubState() != kSubStateNormalPlay || !board->InputOpen() ||
        board->InputLocked() || harness.Tick() < waitUntil)
        return false;
    // The second half of a move: the partner cell is clicked, the move is counted, and the only
    // true result is returned.
    if (moveStage == 1)
    {
        const Vec3 at = board->CellToScreen(moveCells[2], moveCells[3], true);
        ClickGame(harness, at.x, at.y);
        moveStage = 0;
        ++moves;
        waitUntil = harness.Tick() + 2;
        return true;
    }
    // A tip that points at its swap is followed: (tip, page) -> picked cell, partner.
    static const int kTipMoves[][6] = {
        {int(TutorialTip::Base), 0, 4, 4, 3, 4}, {int(TutorialTip::Bonus), 0, 2, 5, 1, 5}, {int(TutorialTip::Bonus), 4, 6, 4, 5, 4},
        {int(TutorialTip::Totem), 2, 2, 6, 1, 6}, {int(TutorialTip::Totem), 6, 6, 4, 5, 4},
    };
    // Rows read {tip, page, column1, row1, column2, row2}. A matching tip is answered only on an
    // idle board, and the partner is clicked on a later tick.
    for (const auto& tip : kTipMoves)
        if (static_cast<int>(board->TutorialStep()) == tip[0] && board->TutorialDetail() == tip[1])
        {
            if (board->IsIdle(true))
                PickFirst(*board, CSwapMove{tip[2], tip[3], tip[4], tip[5]});
            return false;
        }
    // Other tips close with the next pick, once they have been up a moment.
    if (CGame::IsDelayedTutorialKind(board->TutorialStep()) && board->TutorialTimer() < game.Folders().TutorialDelay())
        return false;
    // Any motion on the board restarts the thinking count.
    if (!board->IsIdle(true))
    {
        idleTicks = 0;
        return false;
    }
    // A player looks at a settled board for a moment before moving.
    if (++idleTicks < kThinkTicks)
        return false;
    idleTicks = 0;
    board->RebuildValueGrid();
    std::vector<CSwapMove> found;
    board->MatchGrid().CollectMoves(found, 3, false);
    if (found.empty())
        return false;
    // Reversed moves are added only in chosen-move mode, so either token of a swap may be picked.
    if (wantedColour >= 0 && !random)
        AimAtTheWantedColour(*board, found);
    // The move list is known to be non-empty here, so the range 0..size-1 is valid.
    if (random)
        PickFirst(*board, found[std::uniform_int_distribution<size_t>(0, found.size() - 1)(*random)]);
    else
        PickFirst(*board, *std::max_element(found.begin(), found.end(), [this, board](const CSwapMove& a, const CSwapMove& b) {
            return MoveWorth(*board, a) < MoveWorth(*board, b);
        }));
    // Only the first click has been made, so no move is reported yet.
    return false;
}

void QuestScript::PickFirst(CPlayField& board, const CSwapMove& move)
{
    // Both cells are stored because the partner click happens on a later tick from moveCells[2]
    // and moveCells[3].
    moveCells[0] = move.column1;
    moveCells[1] = move.row1;
    moveCells[2] = move.column2;
    moveCells[3] = move.row2;
    const Vec3 at = board.CellToScreen(move.column1, move.row1, true);
    ClickGame(harness, at.x, at.y);
    moveStage = 1;
    waitUntil = harness.Tick() + 2;
}

// A player after a colour may pick either token of a swap: the one picked is the one
// whose colour the totems hear. A totem called with no second line of its colour in
// sight flies back at the next move, so the call that leaves a second line alone is
// the better one.
void QuestScript::AimAtTheWantedColour(CPlayField& board, std::vector<CSwapMove>& found)
{
    // n is fixed before the loop, so the appended reversals are not reversed again and the list
    // exactly doubles.
    for (size_t i = 0, n = found.size(); i < n; ++i)
        found.push_back(CSwapMove{found[i].column2, found[i].row2, found[i].column1, found[i].row1});
    const ValueGrid grid = board.MatchGrid().Rows();
    std::vector<std::pair<CSwapMove, std::vector<Cell>>> calls;
    // The comparison with wantedColour + 1 means colour c is held in the grid as c + 1.
    for (const CSwapMove& m : found)
        if (ValueAt(grid, m.column1, m.row1) == wantedColour + 1)
        {
            std::vector<Cell> line = PickedLines(grid, m);
            if (!line.empty())
                calls.emplace_back(m, std::move(line));
        }
    // Rebuilt for each chosen move, so it describes only the current board.
    followedCalls.clear();
    // A call pairs with itself as touched, since its own cells share column and row. It is kept
    // only when a different call's line survives its clearing.
    for (const auto& first : calls)
        for (const auto& second : calls)
            if (Untouched(first.second, second.second))
            {
                followedCalls.push_back(first.first);
                break;
            }
}

// A player's eye goes to lines that take a gem, then to the bottom of the board.
int QuestScript::MoveWorth(CPlayField& board, const CSwapMove& m) const
{
    // A copy with the swap applied, used to read which values end up in each cell.
    std::vector<std::vector<int32_t>> grid = board.MatchGrid().Rows();
    std::swap(grid[size_t(m.row1)][size_t(m.column1)], grid[size_t(m.row2)][size_t(m.column2)]);
    auto value = [&grid](int r, int c) {
        return r < 0 || c < 0 || r >= int(grid.size()) || c >= int(grid[0].size()) ? 0 : std::abs(grid[size_t(r)][size_t(c)]);
    };
    // The base score is the larger row index, so two moves otherwise equal on rows 6 and 7 score 6
    // and 7.
    int score = std::max(m.row1, m.row2);
    // The picked token lands in a line of its own colour: that colour's totem is called.
    if (wantedColour >= 0 && !random)
    {
        const int picked = value(m.row2, m.column2);
        // The unswapped rows are passed because PickedLines applies the swap itself.
        const bool calls = !PickedLines(board.MatchGrid().Rows(), m).empty();
        // For example, a move reaching rows 5 and 6 that calls the wanted colour and is in
        // followedCalls, with one marked token in its line, scores 6 + 1200 + 20 = 1226.
        if (calls && picked == wantedColour + 1)
            score += std::find(followedCalls.begin(), followedCalls.end(), m) != followedCalls.end() ? 1200 : 1000;
        // Nor is another totem called on the way.
        else if (calls && picked >= 1 && picked <= kTotemColourCount && board.Totems().Owns(picked - 1))
            score -= 100;
    }
    // For each swapped cell, every horizontal or vertical run of three or more in the trial grid
    // adds 20 per marked token in it.
    for (const auto& cell : {std::make_pair(m.column1, m.row1), std::make_pair(m.column2, m.row2)})
    {
        const int v = value(cell.second, cell.first);
        for (const auto& d : {std::make_pair(1, 0), std::make_pair(0, 1)})
        {
            std::vector<std::pair<int, int>> line{cell};
            for (int sign : {-1, 1})
                for (int k = 1; value(cell.second + sign * k * d.second, cell.first + sign * k * d.first) == v; ++k)
                    line.emplace_back(cell.first + sign * k * d.first, cell.second + sign * k * d.second);
            if (line.size() < 3)
                continue;
            for (auto at : line)
            {
                // The two swapped cells hold each other's tokens.
                if (at == std::make_pair(m.column1, m.row1))
                    at = std::make_pair(m.column2, m.row2);
                else if (at == std::make_pair(m.column2, m.row2))
                    at = std::make_pair(m.column1, m.row1);
                // CellAt reads the real board, which is why swapped positions were mapped back
                // above.
                const CRefPtr<CCap>* token = board.CellAt(at.first, at.second);
                if (token && *token && (*token)->marked)
                    score += 20;
            }
        }
    }
    return score;
}

CAccuracyStar* QuestScript::StarInReach(CAccuracyChallenge& challenge)
{
    // Stars are taken in list order, and the pointer stays owned by the challenge.
    for (const CRefPtr<CAccuracyStar>& star : challenge.stars)
        if (star->state == CAccuracyStar::kFlying && star->shape->position.x < 420.0f)
            return star.Get();
    return nullptr;
}

std::function<bool(CGame&)> QuestScript::CatchStars(GameHarness& h, std::string runningShot)
{
    struct Player
    {
        int nextClick = 0;
        bool shotTaken = false;
    };
    // Shared state keeps the click timer and the one-time shot flag across copies of the returned
    // function.
    auto player = std::make_shared<Player>();
    // The harness is held by reference and must outlive the step that uses this predicate.
    return [&h, player, runningShot](CGame& g) {
        // Relies on the phase ordering: any phase from Lost on ends the wait.
        if (g.flow.Phase().As<ChallengePhase>() >= ChallengePhase::Lost)
            return true;
        CAccuracyChallenge* challenge = g.Board()->AccuracyChallenge().Get();
        if (!challenge || h.Tick() < player->nextClick)
            return false;
        if (CAccuracyStar* star = StarInReach(*challenge))
        {
            ClickGame(h, star->shape->position.x, star->shape->position.y);
            player->nextClick = h.Tick() + 3;
            // The picture is taken at the first click made with at least eight stars caught, then
            // never again.
            if (challenge->caughtCount >= 8 && !player->shotTaken)
            {
                player->shotTaken = true;
                h.SaveFrameAt(h.Tick() + 2, runningShot);
            }
        }
        return false;
    };
}

const CCapSprite* QuestScript::PlateToPick(const CMemoryChallenge& m)
{
    // When nothing is picked yet, first is null and any plate not yet found qualifies. Otherwise
    // only another plate with the same cardValue does, scanned row by row.
    const CCapSprite* first = m.PlateAt(m.firstPick[0], m.firstPick[1]);
    for (int32_t r = 0; r < m.rows; ++r)
        for (int32_t c = 0; c < m.columns; ++c)
        {
            const CCapSprite* plate = m.PlateAt(c, r);
            if (plate && plate != first && !m.found[size_t(r)][size_t(c)] &&
                (!first || plate->cardValue == first->cardValue))
                return plate;
        }
    return nullptr;
}

const CCapSprite* QuestScript::ClickNextPlate(GameHarness& h, const CMemoryChallenge& m, int& nextClick)
{
    // Nothing happens unless the challenge waits for a pick and three ticks have passed since the
    // last click.
    if (m.state != CMemoryChallenge::kWaiting || h.Tick() < nextClick)
        return nullptr;
    const CCapSprite* plate = PlateToPick(m);
    if (!plate)
        return nullptr;
    ClickGame(h, plate->x, plate->y);
    nextClick = h.Tick() + 3;
    return plate;
}

bool QuestScript::TokenShows(const CReactionChallenge& r)
{
    // The currentPlate check comes before indexing plates, so a negative index is never used.
    if (r.state != CReactionChallenge::kTurning || r.subState != CReactionChallenge::kTurningOpen || r.currentPlate < 0)
        return false;
    const CCapSprite& plate = *r.plates[size_t(r.currentPlate)];
    return plate.cardValue < CReactionChallenge::kEmptyLook && plate.state == CCapSprite::kResting;
}

std::string QuestScript::Shot(const std::string& name) const
{
    // The program runs in the game folder: pictures go where the test was started.
    return (std::filesystem::path(shotFolder) / name).string();
}

bool QuestScript::Tick(GameHarness& h)
{
    CGame* game = h.Game();
    // Every path returns false. Work happens only while steps remain and the pause has passed.
    if (!game || next >= steps.size() || h.Tick() < waitUntil)
        return false;
    // A trophy earned on the way opens its screen: watch the award, then close it.
    if (closeTrophies && FormShown(*game, "Trophies") && game->Trophies() && game->Trophies()->pending.empty())
    {
        if (!trophyShot.empty())
            h.SaveFrameAt(h.Tick() + 1, Shot(trophyShot));
        trophyShot.clear();
        ClickWidget(h, "Trophies", kIdTrophiesClose);
        waitUntil = h.Tick() + 10;
        return false;
    }
    // A tip in the message box (the shop's) is read and closed.
    if (game->Ui() && FormShown(*game, "MsgBox") && game->Ui()->MessageCode() == kMessageTutorial)
    {
        ClickWidget(h, "MsgBox", kIdMessageOk);
        waitUntil = h.Tick() + 10;
        return false;
    }
    Step& step = steps[next];
    if (!step.ready(*game))
    {
        // Built on every unready tick and kept in `last` for Stuck(). snprintf cuts the text at
        // the buffer size.
        char text[200];
        std::snprintf(text, sizeof(text), "state %d sub %d phase %d timer %.2f clock %.1f lives %d gems %d moves %d tip %d/%d",
                      game->flow.State(), game->flow.SubState(), game->flow.Phase().Number(), double(game->flow.StateTimer()), double(game->PlayScreen().RemainingTime()),
                      game->Keeper().Lives(), game->Board() ? game->Board()->GemsToCollect() : -1, moves,
                      game->Board() ? static_cast<int>(game->Board()->TutorialStep()) : -1, game->Board() ? game->Board()->TutorialDetail() : -1);
        last = text;
        if (game->Board())
        {
            char more[200];
            std::snprintf(more, sizeof(more), " quiet %d idle %d running %d locked %d loaded %d refresh %.2f", game->IsPlayQuiet(),
                          game->Board()->IsIdle(true), game->Board()->InputOpen(), game->Board()->InputLocked(), game->PlayScreen().RecordRefreshHeld(),
                          double(PlayScreenTestState::RecordRefreshTimer(game->PlayScreen())));
            last += more;
        }
        for (const char* name : {"Shop", "MsgBox", "Map", "Statistics", "Trophies", "Background", "MainMenu", "StartQuest", "Intro",
                                 "Quest", "GameMenu", "Profiles", "NewProfile"})
            if (game->Ui())
            if (CRefPtr<CKMForm> f = FormNamed(game->Ui().Get(), name))
                if (f->visible)
                {
                    char more[120];
                    std::snprintf(more, sizeof(more), " %s(en %d act %d a %.2f)", name, f->enabled, f->active, double(f->alpha));
                    last += more;
                }
        return false;
    }
    step.act(h);
    // Steps whose name contains "play" take no picture here, and a shotDelay below 1 is treated as
    // 1.
    if (!step.screenshot.empty() && step.name.find("play") == std::string::npos)
        h.SaveFrameAt(h.Tick() + std::max(step.shotDelay, 1), Shot(step.screenshot));
    done.push_back(step.name);
    // Setting ORB_SCRIPT_TRACE prints each completed step with its tick.
    if (std::getenv("ORB_SCRIPT_TRACE"))
        std::fprintf(stderr, "[%6d] %s\n", h.Tick(), step.name.c_str());
    ++next;
    // The next step waits for this one's picture to be taken.
    waitUntil = h.Tick() + (step.screenshot.empty() ? 2 : std::max(step.shotDelay, 1) + 2);
    return false;
}

int QuestScript::Run(int maxTicks)
{
    // Installed only for this run and removed afterwards, so the lambda holding `this` is not left
    // with the harness.
    harness.CloseWhen([this](GameHarness& g) { return Tick(g); });
    const int code = harness.Run(maxTicks);
    harness.ClearCloseWhen();
    return code;
}

void SaveQuestInShop(GameHarness& h, const std::string& name, int level, int32_t shopLevel,
                     std::function<void(CQuestSave&)> edit)
{
    const std::filesystem::path folder = std::filesystem::path(h.GameUserFolder()) / "Players" / name;
    std::filesystem::create_directories(folder);
    CQuestSave record;
    record.level = level;
    record.resumePoint = CQuestSave::kResumeShop;
    record.lives = 2;
    record.remainingTime = 240.0f;
    // Gems scale with the level: level 4 gives 20.
    record.gemsToCollect = record.gemsToPlace = 5 * level;
    record.stars = 1;
    record.shopValues.fill(shopLevel);
    // The fill is overridden: items unlocked by the next level get 0 and the rest get -1.
    if (shopLevel == kShopAsPlayed)
    {
        CShopItemTable items;
        items.UnlockForLevel(level + 1);
        for (size_t i = 0; i < record.shopValues.size(); ++i)
            record.shopValues[i] = items.limits[i] >= 0 ? 0 : -1;
    }
    // The gem upgrade is left open for the star the continue script spends on it.
    record.shopValues[kShopItemGemCount] = 0;
    // edit runs after every default, including the gem item, so it can override any of them.
    if (edit)
        edit(record);
    // The same record goes to both files. A failed save ends the function through ASSERT_TRUE
    // before MakeVeteran runs.
    for (const char* file : {"Quest.sav", "QuestAS1.sav"})
        ASSERT_TRUE(record.Save((folder / file).string().c_str()));
    MakeVeteran(h, name);
}

void MakeVeteran(GameHarness& h, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(h.GameUserFolder()) / "Players" / name;
    std::filesystem::create_directories(folder);
    CPlayerSettings settings(name);
    settings.veteran = 1;
    settings.questTutorial = 0;
    // Every tip is marked seen, so no tip waits for the player.
    for (int32_t& seen : settings.tipsSeen)
        seen = 1;
    settings.Save(folder.string());
    std::filesystem::create_directories(std::filesystem::path(h.GameUserFolder()) / "Data" / "Config");
    // The stream truncates the file, leaving Options.ini with only the profile line.
    std::ofstream options(std::filesystem::path(h.GameUserFolder()) / "Data" / "Config" / "Options.ini");
    options << "[Game]\nProfile=" << name << "\n";
}
