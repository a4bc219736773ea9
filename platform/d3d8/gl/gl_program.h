// Inside the GL backend: the shader programs the device builds for itself (the layered
// passes, the kept backdrop's copy), compiled and linked from their GLSL sources.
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

} // namespace d3d8impl
