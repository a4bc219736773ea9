// The start of the tests that draw with the real OpenGL backend, checked: the graphics
// library, the test window and the library's Direct3D object (GLTestWindow).
#pragma once

#include <gtest/gtest.h>

#include "tests/support/gl_test_device.h"

namespace test_support {

// Skips the test where there is no OpenGL at all and fails it where the window or the
// object could not be made: the caller returns when the test is skipped or failed.
inline void CheckGLStarted(const GLTestWindow& host)
{
    if (!host.library)
        GTEST_SKIP() << "no OpenGL video driver";
    ASSERT_NE(nullptr, host.window);
    ASSERT_NE(nullptr, host.d3d);
}

} // namespace test_support
