// Loading the OpenGL entry points.
#include "platform/d3d8/gl/gl_funcs.h"

namespace d3d8impl {

GLFuncs gl;

bool GLFuncs::Load()
{
    bool ok = true;
#define ORB_GL_LOAD(name, type)                                                         \
    name = reinterpret_cast<std::add_pointer_t<type>>(SDL_GL_GetProcAddress(#name));                        \
    if (!name)                                                                          \
        ok = false;
    // ok starts true, so fixedFunction reflects only this core group; the shader flag set next is
    // also false when a core entry point is missing, because it reads the same flag.
    ORB_GL_FUNCS(ORB_GL_LOAD)
    const bool fixedFunction = ok;
    ORB_GL_SHADER_FUNCS(ORB_GL_LOAD)
    shaders = ok;
    // Reset here so framebuffers depends on its own group alone; the optional group loads after
    // framebuffers is set, so its misses change no result.
    ok = true;
    ORB_GL_FRAMEBUFFER_FUNCS(ORB_GL_LOAD)
    framebuffers = ok;
    ORB_GL_OPTIONAL_FUNCS(ORB_GL_LOAD)
#undef ORB_GL_LOAD
    return fixedFunction;
}

} // namespace d3d8impl
