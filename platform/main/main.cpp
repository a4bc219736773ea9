// The process entry: starts SDL's event subsystem and runs the game's WinMain, whose
// result is the exit status.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <signal.h>

#include "platform/win32.h"
#include "platform/win32/box_child.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window_internal.h"

namespace {
int g_moduleTag;  // the instance handle points here

// A launcher may leave signals blocked as well as ignored, and a process keeps its blocked
// set across exec: a stop signal held back would never close the game, and the end of a
// box's process, never heard, would pass for a box nobody could be asked. Those the game
// routes or waits for are let through; the threads that must take none (the file writer,
// the watch over a box in this process) hold them back themselves when they start.
void LetThroughTheSignalsTheGameWaitsFor()
{
    const int awaited[] = {SIGCHLD, SIGTERM, SIGHUP, SIGINT, SIGQUIT};
    sigset_t through;
    sigemptyset(&through);
    for (int number : awaited)
        sigaddset(&through, number);
    sigprocmask(SIG_UNBLOCK, &through, nullptr);
}
}  // namespace

int main(int argc, char** argv)
{
    SDL_SetMainReady();
    // Started again by the game to show one of its boxes: that box alone.
    int boxStatus = 0;
    if (platform::ShowBoxWhenAsked(argc, argv, boxStatus))
        return boxStatus;
    // Before any thread starts, as they take this one's mask (the box's process needs
    // nothing of it: the game starts it with no signal blocked).
    LetThroughTheSignalsTheGameWaitsFor();
    // A game started in the background of a script inherits Ctrl-C ignored, and SDL keeps
    // an ignored signal ignored: both get their default back, and the game's routing
    // below, with a hang-up and a quit, once SDL has started.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // A launching shell's `trap '' CHLD` is inherited too: with SIGCHLD ignored the kernel
    // reaps the game's children itself, and the end of a box's process killed from outside
    // could never be waited for (its box would not come back).
    std::signal(SIGCHLD, SIG_DFL);
    platform::SurviveBrokenWrites();
    // Mesa's software rasteriser (the only OpenGL of a desktop without a graphics driver)
    // shares each frame among as many threads as there are cores, and waking and joining
    // them every frame costs more than it gains past two at 640 x 480 (a larger window's
    // busiest level may want three). A player's own choice stands; other drivers do not
    // read it.
    setenv("LP_NUM_THREADS", "2", 0);
    // Pictures come and go in blocks of up to 4 MiB (a file's decoded pixels, a level's
    // copy before it goes to the driver). glibc raises its mmap threshold past each block
    // freed, after which such blocks live in the heap and their pages stay with the
    // process once freed; a fixed threshold keeps every block over 128 KiB in a mapping
    // of its own, returned whole when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A fixed threshold also leaves the trim threshold at its 128 KiB, so that the small
    // blocks a frame allocates and frees gave their pages back and took them again every
    // frame (each return stops every thread of the rasteriser to flush its mappings). The
    // heap's top keeps up to 4 MiB; the device returns freed pictures' memory by itself.
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    if (SDL_Init(SDL_INIT_EVENTS) != 0)
    {
        std::fprintf(stderr, "Unable to start SDL: %s\n", SDL_GetError());
        return 1;
    }
    // The stop signals close the game from here on, before any box: one shown before the
    // game's window (no OpenGL) is left for a stop signal as the others are.
    platform::RouteStopSignalsToClose();
    char commandLine[] = "";
    int result = WinMain(reinterpret_cast<HINSTANCE>(&g_moduleTag), nullptr, commandLine,
                         SW_SHOWNORMAL);
    platform::DestroyAllWindows();
    SDL_Quit();
    return result;
}
