// Inside the GL backend: the OpenGL entry points, loaded through SDL once a context
// exists (works for GLX and EGL alike).
#pragma once

#include <SDL.h>
#include <SDL_opengl.h>

#include <type_traits>

namespace d3d8impl {

// Each entry is X(name, function type). This list is expanded once into a pointer field of GLFuncs
// and once in Load, which looks the name up as a string. Adding an entry point therefore takes one
// line here, and its field and its loading follow. Types are written either as a plain signature
// or as std::remove_pointer_t of the PFN...PROC typedef from SDL_opengl.h, because both expansions
// add the pointer back. This is the group Load reports on: if any one of these is missing, Load
// returns false.
#define ORB_GL_FUNCS(X)                                                                   \
    X(glGetString, const GLubyte*(GLenum))                                     \
    X(glGetError, GLenum())                                                    \
    X(glGetIntegerv, void(GLenum, GLint*))                                     \
    X(glEnable, void(GLenum))                                                  \
    X(glDisable, void(GLenum))                                                 \
    X(glDepthFunc, void(GLenum))                                               \
    X(glDepthMask, void(GLboolean))                                            \
    X(glDepthRange, void(GLclampd, GLclampd))                                  \
    X(glAlphaFunc, void(GLenum, GLclampf))                                     \
    X(glBlendFunc, void(GLenum, GLenum))                                       \
    X(glCullFace, void(GLenum))                                                \
    X(glFrontFace, void(GLenum))                                               \
    X(glShadeModel, void(GLenum))                                              \
    X(glViewport, void(GLint, GLint, GLsizei, GLsizei))                        \
    X(glScissor, void(GLint, GLint, GLsizei, GLsizei))                         \
    X(glClearColor, void(GLclampf, GLclampf, GLclampf, GLclampf))              \
    X(glClearDepth, void(GLclampd))                                            \
    X(glClearStencil, void(GLint))                                             \
    X(glClear, void(GLbitfield))                                               \
    X(glColorMask, void(GLboolean, GLboolean, GLboolean, GLboolean))           \
    X(glMatrixMode, void(GLenum))                                              \
    X(glLoadMatrixf, void(const GLfloat*))                                     \
    X(glMultMatrixf, void(const GLfloat*))                                     \
    X(glGenTextures, void(GLsizei, GLuint*))                                   \
    X(glDeleteTextures, void(GLsizei, const GLuint*))                          \
    X(glBindTexture, void(GLenum, GLuint))                                     \
    X(glTexImage2D, void(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)) \
    X(glGetTexImage, void(GLenum, GLint, GLenum, GLenum, void*))                \
    X(glTexSubImage2D, void(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)) \
    X(glTexParameteri, void(GLenum, GLenum, GLint))                            \
    X(glTexEnvi, void(GLenum, GLenum, GLint))                                  \
    X(glPixelStorei, void(GLenum, GLint))                                      \
    X(glEnableClientState, void(GLenum))                                       \
    X(glDisableClientState, void(GLenum))                                      \
    X(glVertexPointer, void(GLint, GLenum, GLsizei, const void*))              \
    X(glColorPointer, void(GLint, GLenum, GLsizei, const void*))               \
    X(glTexCoordPointer, void(GLint, GLenum, GLsizei, const void*))            \
    X(glReadPixels, void(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)) \
    X(glReadBuffer, void(GLenum))                                              \
    X(glFinish, void())                                                        \
    X(glFlush, void())                                                         \
    X(glActiveTexture, void(GLenum))                                            \
    X(glClientActiveTexture, void(GLenum))                                \
    X(glDrawRangeElements, std::remove_pointer_t<PFNGLDRAWRANGEELEMENTSPROC>)                                    \
    X(glGenerateMipmap, std::remove_pointer_t<PFNGLGENERATEMIPMAPPROC>)

// The shader entry points: only the layered draws and the still pictures put back in
// pieces use them, which fall back to fixed-function draws without them.
#define ORB_GL_SHADER_FUNCS(X)                                                            \
    X(glCreateShader, std::remove_pointer_t<PFNGLCREATESHADERPROC>)                        \
    X(glShaderSource, std::remove_pointer_t<PFNGLSHADERSOURCEPROC>)                        \
    X(glCompileShader, std::remove_pointer_t<PFNGLCOMPILESHADERPROC>)                      \
    X(glGetShaderiv, std::remove_pointer_t<PFNGLGETSHADERIVPROC>)                          \
    X(glDeleteShader, std::remove_pointer_t<PFNGLDELETESHADERPROC>)                        \
    X(glCreateProgram, std::remove_pointer_t<PFNGLCREATEPROGRAMPROC>)                      \
    X(glAttachShader, std::remove_pointer_t<PFNGLATTACHSHADERPROC>)                        \
    X(glBindAttribLocation, std::remove_pointer_t<PFNGLBINDATTRIBLOCATIONPROC>)            \
    X(glLinkProgram, std::remove_pointer_t<PFNGLLINKPROGRAMPROC>)                          \
    X(glGetProgramiv, std::remove_pointer_t<PFNGLGETPROGRAMIVPROC>)                        \
    X(glDeleteProgram, std::remove_pointer_t<PFNGLDELETEPROGRAMPROC>)                      \
    X(glUseProgram, std::remove_pointer_t<PFNGLUSEPROGRAMPROC>)                            \
    X(glGetUniformLocation, std::remove_pointer_t<PFNGLGETUNIFORMLOCATIONPROC>)            \
    X(glUniform1i, std::remove_pointer_t<PFNGLUNIFORM1IPROC>)                              \
    X(glUniform4f, std::remove_pointer_t<PFNGLUNIFORM4FPROC>)                              \
    X(glEnableVertexAttribArray, std::remove_pointer_t<PFNGLENABLEVERTEXATTRIBARRAYPROC>)  \
    X(glDisableVertexAttribArray, std::remove_pointer_t<PFNGLDISABLEVERTEXATTRIBARRAYPROC>) \
    X(glVertexAttribPointer, std::remove_pointer_t<PFNGLVERTEXATTRIBPOINTERPROC>)          \
    X(glDrawArrays, void(GLenum, GLint, GLsizei))

// The framebuffer-object entry points: only the copy of a backdrop kept from frame to
// frame uses them, which is not made without them.
#define ORB_GL_FRAMEBUFFER_FUNCS(X)                                                        \
    X(glGenFramebuffers, std::remove_pointer_t<PFNGLGENFRAMEBUFFERSPROC>)                  \
    X(glDeleteFramebuffers, std::remove_pointer_t<PFNGLDELETEFRAMEBUFFERSPROC>)            \
    X(glBindFramebuffer, std::remove_pointer_t<PFNGLBINDFRAMEBUFFERPROC>)                  \
    X(glFramebufferTexture2D, std::remove_pointer_t<PFNGLFRAMEBUFFERTEXTURE2DPROC>)        \
    X(glCheckFramebufferStatus, std::remove_pointer_t<PFNGLCHECKFRAMEBUFFERSTATUSPROC>)    \
    X(glBlitFramebuffer, std::remove_pointer_t<PFNGLBLITFRAMEBUFFERPROC>)

// Entry points used when the driver has them, and skipped when not.
#define ORB_GL_OPTIONAL_FUNCS(X)                                                          \
    X(glReleaseShaderCompiler, std::remove_pointer_t<PFNGLRELEASESHADERCOMPILERPROC>)     \
    X(glBlendFuncSeparate, std::remove_pointer_t<PFNGLBLENDFUNCSEPARATEPROC>)

// Holds one function pointer per entry point in the four lists, plus two flags for the groups that
// may be absent. Code using the shader or framebuffer entry points checks the matching flag first
// (StillKey checks framebuffers). An optional entry point is to be tested against nullptr before
// it is called.
struct GLFuncs
{
// Every pointer starts as nullptr. Load assigns each one whatever SDL_GL_GetProcAddress returns,
// including nullptr, so calling Load again for another context replaces every field and drops the
// earlier pointers.
#define ORB_GL_FIELD(name, type) std::add_pointer_t<type> name = nullptr;
    // Fields are declared for all four groups alike. Only the grouping inside Load decides which
    // missing entry points fail it and which only clear a flag.
    ORB_GL_FUNCS(ORB_GL_FIELD)
    ORB_GL_SHADER_FUNCS(ORB_GL_FIELD)
    ORB_GL_FRAMEBUFFER_FUNCS(ORB_GL_FIELD)
    ORB_GL_OPTIONAL_FUNCS(ORB_GL_FIELD)
#undef ORB_GL_FIELD
    bool shaders = false;      // every shader entry point was found
    // framebuffers reflects only its own group, since Load resets its flag before loading them.
    // shaders, above, is also false when a core entry point is missing, because Load reads the
    // same flag after both groups.
    bool framebuffers = false; // every framebuffer-object entry point was found

    // Loads every entry point of the current context; false when one the fixed-function
    // drawing needs is missing.
    bool Load();
};

// The single instance, defined in gl_funcs.cpp, which the whole backend calls through as
// gl.glName(...). Its pointers stay null and both flags stay false until Load has run. The loading
// goes through SDL_GL_GetProcAddress, so Load is meant to run once an SDL GL context exists.
extern GLFuncs gl;

} // namespace d3d8impl
