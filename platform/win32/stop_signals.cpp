// The stop signals close the game through its close path: a hang-up (the terminal the
// game was started from closed, `kill -HUP`), a quit (Ctrl-\), an interrupt (Ctrl-C) and
// a termination (`kill`, the session ending), so that the level in play is saved and the
// writes still queued are finished rather than lost with the process. The close they
// ask for is told from the one the player chose, which may stop to ask the player.
#include <signal.h>

#include <atomic>

#include "platform/win32/window_internal.h"

namespace {

std::atomic<bool> g_stopAsked{false};
std::atomic<bool> g_stopCame{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only set a lock-free flag");

// Nothing but the flag: the message pump, outside the signal, turns it into the close.
void AskToStop(int)
{
    g_stopCame.store(true);
    g_stopAsked.store(true);
}

void RouteToClose(int stop)
{
    struct sigaction action{};
    action.sa_handler = &AskToStop;
    sigemptyset(&action.sa_mask);
    // A signal in the middle of a save's write or a wait of the writer thread must not
    // make that call fail.
    action.sa_flags = SA_RESTART;
    sigaction(stop, &action, nullptr);
}

bool Ignored(int stop)
{
    struct sigaction current{};
    return sigaction(stop, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

namespace platform {

void RouteStopSignalsToClose()
{
    // A game started with nohup keeps its hang-up ignored: it was asked to outlive its
    // terminal. A quit inherited ignored is routed all the same: a program started in
    // the background of a script has it ignored (with Ctrl-C, which main() gives back).
    if (!Ignored(SIGHUP))
        RouteToClose(SIGHUP);
    RouteToClose(SIGQUIT);
    // SDL's own handlers of these make them an SDL_QUIT, which the last window's close
    // box makes too: ours keep them apart. main() has given both their default back.
    RouteToClose(SIGINT);
    RouteToClose(SIGTERM);
}

bool StopSignalCame()
{
    return g_stopCame.load();
}

void ForgetStopSignals()
{
    g_stopAsked.store(false);
    g_stopCame.store(false);
}

bool TakeStopRequest()
{
    return g_stopAsked.exchange(false);
}

}  // namespace platform
