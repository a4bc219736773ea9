// Runs the real program (WinMain, the message loop, the game object) offscreen with a
// fixed frame time and a script of window messages, and saves frames as PNG files.
//
//     GameHarness h;                      // game folder of the build, fresh user folders
//     h.At(10, [](GameHarness& g) { g.Key(VK_F5); });
//     h.SaveFrameAt(300, "menus.png");
//     h.CloseAt(320);
//     int code = h.Run();
//
// Every harness has its own per-user folder (profiles, options, log), kept across its
// runs, and every run its own instance lock, so harnesses never see each other. Scenarios of later features drive the same loop.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/RefPtr.h"
#include "platform/win32.h"
#include "ui/KMForm.h"

class CGame;
class CInterface;

// The scripts name forms as the form files spell them ("MainMenu" ...); empty when no
// form has that name or there is no interface yet.
CRefPtr<CKMForm> FormNamed(const CInterface* ui, const char* name);

class GameHarness
{
public:
    // gameFolder: the folder the game starts in; empty for the build's game folder.
    explicit GameHarness(std::string gameFolder = std::string());
    ~GameHarness();

    // Milliseconds each frame tick advances the clock (default 20).
    void SetStep(DWORD milliseconds) { step = milliseconds; }
    // One frame in `frames` is drawn (default 16), and every frame that may be saved: a
    // long run draws fewer of the frames nobody looks at.
    void DrawEvery(int frames) { drawEvery = frames > 0 ? frames : 1; }
    // Runs the action after the given tick (1 = after the first frame).
    void At(int tick, std::function<void(GameHarness&)> action);
    void SaveFrameAt(int tick, std::string pngPath);
    // Saves the first frame presented while the predicate holds (checked at each present,
    // so frames drawn inside Init, such as the loading screen, can be caught too, and
    // before each frame the run would not draw, which it draws when the predicate holds).
    void SaveFrameWhen(std::function<bool(CGame&)> predicate, std::string pngPath);
    // The clock jumps `milliseconds` as the first frame presented while the predicate
    // holds is shown: a slow frame, as a load on a busy machine makes one.
    void SlowFrameWhen(std::function<bool(CGame&)> predicate, DWORD milliseconds)
    {
        slowFrameWhen = std::move(predicate);
        slowFrameMilliseconds = milliseconds;
    }
    void CloseAt(int tick);
    // Closes the window once the predicate holds after a tick (checked every tick).
    void CloseWhen(std::function<bool(GameHarness&)> predicate);
    // Forgets the close predicates, so that a script living shorter than the harness
    // is not called by a later run.
    void ClearCloseWhen() { closeWhen.clear(); }

    // Starts the program; returns its exit code. Ticks run until the window closes;
    // a run that reaches maxTicks is closed then.
    int Run(int maxTicks = 5000);

    // Inside actions: the game and its window, and messages to post.
    CGame* Game() const;
    HWND Window() const;
    void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void Key(WPARAM key);
    // Moves the cursor the game polls each frame (client pixels), then clicks there.
    void MoveMouse(int x, int y);
    void Click(int x, int y);
    int Tick() const { return tick; }
    DWORD Now() const { return now; }

    // The log of the run (read after Run), and the per-user folder.
    std::string Log() const;
    std::string UserFolder() const { return userFolder; }
    // The game's own folder inside the per-user folder (log, Players, Data\Config).
    std::string GameUserFolder() const;

    // How $XDG_DATA_HOME spells the per-user folder: after it, as a player may set it
    // (a trailing "/"): the game keeps one spelling of every path below it.
    std::string dataHomeTail;

    // The first tick whose frame showed the start-up sequence (state 13), 0 if none.
    int firstStartupTick = 0;
    // PNG files written and the frames' size.
    std::vector<std::string> saved;
    // The pixels (ARGB, rows top down) of every frame saved, by its file's path.
    struct Frame
    {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
    };
    std::map<std::string, Frame> frames;
    // Every frame is traced, and the screens each saved frame's draws cover (pixels
    // covered over the screen's pixels) go to screensCovered, by its file's path.
    void TraceSavedFrames() { traceShots = true; }
    std::map<std::string, double> screensCovered;
    // The draws of each traced frame in their order: the pictures each drew with, the
    // share of the screen it covered and the pixels whose colour it changed.
    struct Draw
    {
        std::string pictures;
        double screens = 0.0;
        uint64_t changed = 0;
    };
    std::map<std::string, std::vector<Draw>> draws;

private:
    static DWORD Clock();
    static void Pause(DWORD milliseconds);
    static void AfterTick(int tick);
    static void BeforePresent(CGame& game);
    static bool SkipDrawing(CGame& game);
    void Capture(CGame& game, const std::string& path);
    void TakeTrace(CGame& game);

    std::string gameFolder;
    std::string userFolder;
    // The variables a run sets, as they were before the harness: put back at its end.
    std::vector<std::pair<std::string, std::optional<std::string>>> environmentBefore;
    std::string savedDirectory;
    DWORD step = 20;
    int drawEvery = 16;
    DWORD now = 1000;
    int tick = 0;
    int maxTicks = 0;
    std::multimap<int, std::function<void(GameHarness&)>> actions;
    std::map<int, std::string> captures;
    std::vector<std::pair<std::function<bool(CGame&)>, std::string>> conditionalCaptures;
    std::vector<std::function<bool(GameHarness&)>> closeWhen;
    bool closing = false;
    bool traceShots = false;
    bool Tracing() const { return traceShots || getenv("HARNESS_TRACE") != nullptr; }
    std::string tracedShot;  // saved, its trace taken after its present
    std::function<bool(CGame&)> slowFrameWhen;
    DWORD slowFrameMilliseconds = 0;
};
