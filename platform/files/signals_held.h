// A scope in which the calling thread holds back every signal: a thread started inside it
// takes none (threads start with their maker's mask), so that the stop signals and the end
// of a box's process are heard by the game's own thread, which waits for the box.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace crt {

class SignalsHeldBack
{
public:
    SignalsHeldBack()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
    }
    ~SignalsHeldBack() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

private:
    sigset_t before{};
};

}  // namespace crt
