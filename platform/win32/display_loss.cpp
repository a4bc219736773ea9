// The display going away under the running game. Xlib's own handlers of a broken
// connection and of a refused request call exit(), which would run the game's static
// destructors in the middle of an Xlib call with the graphics gone; ours hand the game
// its chance to save and then end the process at once.
#include <SDL.h>

#include <pthread.h>
#include <signal.h>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

#include "platform/crt.h"
#include "platform/win32.h"
#include "platform/win32/box_child.h"
#include "platform/win32/window_internal.h"

namespace {

void (*g_displayLost)() = nullptr;
// The process that set the handlers below. Xlib's handlers are the whole process's, and a
// process forked from the game keeps them: SDL shows its box in a fork of the game, whose
// own connection meets the display's loss too. Only the game saves and ends for it.
pid_t g_game = 0;
// A forked process's end when its display is gone, as Xlib's own handler would end it.
const int kForkDisplayLostStatus = 1;

// The save given up: the game's lock and socket go all the same.
void EndNow(int)
{
    platform::LetGoOfMutexes();
    _exit(0);
}

void IgnoreBrokenWrite(int) {}

// From here on nothing but the save stands between the game and its end: a stop request
// (the terminal or the session going away with the display sends SIGHUP or SIGTERM)
// cannot cut the save short or end the process by a signal, and a save that cannot
// finish (a library waiting on a lock its thread held when the display went, a service
// gone with the display) is given up after a few seconds. The saves replace their files
// whole, so a save given up keeps the files as they were.
void GuardTheEnd()
{
    const int stops[] = {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE};
    for (int stop : stops)
        signal(stop, SIG_IGN);
    signal(SIGALRM, &EndNow);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    alarm(platform::kDisplayLossSaveSeconds);
}

int OnDisplayIoError(void*)
{
    // Xlib ends the process if this returns: a fork ends at once, without the game's work.
    if (getpid() != g_game)
        _exit(kForkDisplayLostStatus);
    platform::EndForLostDisplay();
    return 0;
}

// A request the X server refused. SDL and the GL driver catch the refusals they expect
// with handlers of their own around those calls; what reaches this one is a request on
// the game's window after another client destroyed it (a desktop's "destroy", a script).
// Xlib's own handler prints it and calls exit() at once, before any save; with the
// window gone nothing can be shown again, so the game saves and ends as when the
// display goes.
int OnDisplayRequestError(void*, void*)
{
    // A fork's refused request is on its own connection, not the game's window.
    if (getpid() != g_game)
        return 0;
    platform::LogToSink("The X server refused a request on the game's window (taken away?)\n");
    platform::EndForLostDisplay();
    return 0;
}

} // namespace

namespace platform {

void SetDisplayLostHandler(void (*handler)())
{
    g_displayLost = handler;
}

void EndForLostDisplay()
{
    static bool ending = false;
    if (!ending)
    {
        ending = true;
        GuardTheEnd();
        HoldBackBoxes();
        LogToSink("The display was lost: the game ends\n");
        if (g_displayLost)
            g_displayLost();
        crt::FinishLaterWrites();
    }
    // Last, once the saves are on disk: a copy started then reads what this one left.
    platform::LetGoOfMutexes();
    _exit(0);
}

void SurviveBrokenWrites()
{
    // A handler of our own rather than SIG_IGN: a program the game starts (the browser
    // for a link) gets the default back with its new image.
    struct sigaction action{};
    action.sa_handler = &IgnoreBrokenWrite;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

void WatchDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return;
    // SDL has loaded the X library already: take its handler setter from there.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11)
        return;
    g_game = getpid();
    using IoErrorHandler = int (*)(void*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler")))
        set(&OnDisplayIoError);
    // This replaces SDL's own net, which puts back a video mode it changed before it calls
    // Xlib's handler: the game's full screen keeps the desktop's mode.
    using ErrorHandler = int (*)(void*, void*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler")))
        set(&OnDisplayRequestError);
    dlclose(x11);
}

} // namespace platform
