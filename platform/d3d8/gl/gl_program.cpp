#include "platform/d3d8/gl/gl_program.h"

namespace d3d8impl {
namespace {

GLuint Compile(GLenum kind, const std::string& source)
{
    const GLuint shader = gl.glCreateShader(kind);
    const char* text = source.c_str();
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource,
                   const std::vector<std::pair<GLuint, std::string>>& attributes)
{
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource), fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = 0;
    if (vs && fs)
    {
        program = gl.glCreateProgram();
        gl.glAttachShader(program, vs);
        gl.glAttachShader(program, fs);
        for (const auto& attribute : attributes)
            gl.glBindAttribLocation(program, attribute.first, attribute.second.c_str());
        gl.glLinkProgram(program);
        GLint ok = 0;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            gl.glDeleteProgram(program);
            program = 0;
        }
    }
    if (vs)
        gl.glDeleteShader(vs);
    if (fs)
        gl.glDeleteShader(fs);
    // The compiler keeps its library of built-in functions (megabytes on a software
    // rasteriser) from the first compile on; the device builds only a few programs, and
    // the next one brings the library back.
    if (gl.glReleaseShaderCompiler)
        gl.glReleaseShaderCompiler();
    return program;
}

bool MakeCopyTarget(GLsizei width, GLsizei height, GLuint& texture, GLuint& framebuffer, GLuint bindAfter)
{
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Unsized, so the driver stores it as the window's own BGRA: a blit between the two
    // is then a plain copy. Asking for RGBA8 made each blit convert every pixel (8 ms for
    // the main menu's kept picture at 640 x 480, against 0.1).
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, bindAfter);
    if (!complete)
        FreeCopyTarget(texture, framebuffer);
    return complete;
}

void FreeCopyTarget(GLuint& texture, GLuint& framebuffer)
{
    if (framebuffer)
        gl.glDeleteFramebuffers(1, &framebuffer);
    if (texture)
        gl.glDeleteTextures(1, &texture);
    framebuffer = texture = 0;
}

} // namespace d3d8impl
