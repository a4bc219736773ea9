// Preloaded into the real program by the box test: every fork() fails as on a system out of
// processes, so that the game can start no process for its box and SDL shows the box in
// the game's own process, having none of its own either.
#include <cerrno>

#include <sys/types.h>

extern "C" pid_t fork()
{
    errno = EAGAIN;
    return -1;
}
