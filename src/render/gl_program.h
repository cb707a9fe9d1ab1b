#pragma once
// Shader programs of the window's drawing passes.

#include <epoxy/gl.h>

#include "render/gl_objects.h"

namespace tg::render {

// Compiles and links a vertex and a fragment shader; problems go to SDL's log under `what`
// (the pass still gets a program id, which simply draws nothing).
GlProgram buildProgram(const char* vertexSource, const char* fragmentSource, const char* what);

// A 1x1 opaque white texture, for flat colours drawn through a textured shader.
GlTexture makeWhiteTexture();

// A vertex array holding the unit square (0,0)..(1,1) as a triangle strip in attribute 0, so a
// quad is placed by uniforms alone and a steady frame sends no vertex data.
void makeUnitSquare(GlVertexArray& vao, GlBuffer& vbo);

}  // namespace tg::render
