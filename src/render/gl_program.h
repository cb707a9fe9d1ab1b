#pragma once
// Shader programs of the window's drawing passes.

#include <epoxy/gl.h>

namespace tg::render {

// Compiles and links a vertex and a fragment shader; problems go to SDL's log under `what`
// (the pass still gets a program id, which simply draws nothing).
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, const char* what);

}  // namespace tg::render
