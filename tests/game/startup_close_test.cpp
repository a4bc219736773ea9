// A close asked for while Init loads (the close box, a SIGTERM turned into one) is seen
// between its steps: the loading stops there, leaves the close for the message loop, and
// the frame runs nothing of the half-made game meanwhile.
#include <gtest/gtest.h>

#include "game/Game.h"
#include "platform/win32.h"

namespace {

TEST(StartupClose, ACloseAskedForStopsTheLoadingBetweenItsSteps)
{
    CGame game{CRefPtr<CRenderer>()};
    PostMessage(nullptr, WM_CLOSE, 0, 0);
    EXPECT_TRUE(game.Init(nullptr, nullptr)) << "a close is no failure";
    EXPECT_TRUE(game.Startup().Stopped());
    EXPECT_EQ(LoadingStep::Options, game.Startup().NextStep()) << "no step ran once the close was there";
    EXPECT_EQ(kFrameGoOn, game.Frame(0.02f, 1, 0));
    MSG msg{};
    EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "the close is left for the loop";
    EXPECT_FALSE(CStartup::CloseAsked());
}

}  // namespace
