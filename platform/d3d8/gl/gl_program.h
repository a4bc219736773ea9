// Inside the GL backend: the shader programs the device builds for itself (the layered
// passes, the kept backdrop's copy), compiled and linked from their GLSL sources, and the
// textures behind framebuffers that its kept copies are drawn into.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8/gl/gl_funcs.h"

namespace d3d8impl {

// The linked program, or 0 when a shader does not compile or the program does not link.
// `attributes` are bound to their slots before linking.
GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource,
                   const std::vector<std::pair<GLuint, std::string>>& attributes = {});

// A texture of `width` x `height` pixels (one level, sampled nearest) behind a new
// framebuffer object, `bindAfter` bound when done; false, and nothing left made, when
// the framebuffer is not complete.
bool MakeCopyTarget(GLsizei width, GLsizei height, GLuint& texture, GLuint& framebuffer, GLuint bindAfter);
// Deletes what MakeCopyTarget made (each name that is not 0) and sets both names to 0.
void FreeCopyTarget(GLuint& texture, GLuint& framebuffer);

} // namespace d3d8impl
