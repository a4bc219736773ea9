// The game's side of a box's wait: the window's events pumped, the input meant for the
// game dropped but its releases.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/win32/box_child.h"

namespace {

void Push(Uint32 type)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP)
    {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    if (type == SDL_KEYDOWN || type == SDL_KEYUP)
    {
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// A box's wait while the player clicks and types at the game's window (a button and a key
// held as the box came, released under it): the presses, the motion and the text are
// dropped, the releases stay for the game, in their order.
TEST(Win32Box, AWaitDropsTheInputMeantForTheGameButItsReleases)
{
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // SDL stays up for the process, as in the other window tests.
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION, SDL_KEYDOWN, SDL_TEXTINPUT, SDL_MOUSEBUTTONUP,
                        SDL_KEYUP, SDL_MOUSEBUTTONDOWN})
        Push(type);

    // The box answers once the wait has gone through the game's events.
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    std::thread box([&ends] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (SDL_HasEvent(SDL_MOUSEMOTION) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const char answer = '1';
        (void)!write(ends[1], &answer, 1);
    });
    EXPECT_TRUE(platform::AwaitBoxAnswer(ends[0]));
    box.join();
    close(ends[0]);
    close(ends[1]);

    std::vector<Uint32> left;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_MULTIGESTURE) == 1)
        left.push_back(e.type);
    EXPECT_EQ(left, (std::vector<Uint32>{SDL_MOUSEBUTTONUP, SDL_KEYUP}));
}

}  // namespace
