// The device's own shader programs: the compiler is released after each link (its
// built-in library is megabytes on a software rasteriser), and the next program still
// compiles and links.
#include <string>

#include "platform/d3d8/gl/gl_funcs.h"
#include "platform/d3d8/gl/gl_program.h"
#include "tests/platform/d3d_gl_fixture.h"

namespace {

using d3d8impl::gl;

const std::string kVertex = "#version 120\n"
                            "void main() { gl_Position = gl_Vertex; }\n";

std::string FragmentOf(const std::string& colour)
{
    return "#version 120\nvoid main() { gl_FragColor = clamp(" + colour + ", 0.0, 1.0); }\n";
}

TEST_F(GLDeviceTest, ProgramsLinkOneAfterAnotherWithTheCompilerReleasedBetween)
{
    for (const std::string colour : {"vec4(1.0, 0.5, 0.25, 1.0)", "vec4(sin(0.5), 0.0, 1.0, 1.0)"})
    {
        const GLuint program = d3d8impl::LinkProgram(kVertex, FragmentOf(colour));
        ASSERT_NE(0u, program) << colour;
        GLint linked = 0;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(GL_TRUE, linked) << colour;
        gl.glDeleteProgram(program);
    }
    EXPECT_EQ(0u, d3d8impl::LinkProgram(kVertex, FragmentOf("nothing")));
}

} // namespace
