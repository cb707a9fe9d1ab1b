#pragma once
// Shader programs of the window's drawing passes.

#include <epoxy/gl.h>

#include <filesystem>
#include <string>

#include "render/gl_objects.h"

namespace tg::render {

// Compiles and links a vertex and a fragment shader; problems go to SDL's log under `what`
// (the pass still gets a program id, which simply draws nothing).
GlProgram buildProgram(const char* vertexSource, const char* fragmentSource, const char* what);

// Linked programs kept between launches in a folder of the visitor's data directory, as the
// driver's own binaries (GL_ARB_get_program_binary): a launch after the first loads them
// instead of compiling. A binary is keyed by the driver (vendor, renderer, version) and both
// sources, so another driver or a changed shader compiles afresh; a file that is damaged, or
// that the driver refuses, is ignored and written again. Without a folder, or on a driver
// that keeps no binaries (WebGL), every program is compiled.
class ProgramCache {
 public:
  explicit ProgramCache(std::filesystem::path dir = {});
  GlProgram build(const char* vertexSource, const char* fragmentSource, const char* what);
  // How many programs this cache loaded from its folder, and wrote into it.
  int loaded() const { return loaded_; }
  int stored() const { return stored_; }

 private:
  std::filesystem::path dir_;
  std::string driver_;  // what the key holds of the driver
  bool usable_ = false;
  int loaded_ = 0;
  int stored_ = 0;
};

// A 1x1 opaque white texture, for flat colours drawn through a textured shader.
GlTexture makeWhiteTexture();

// A vertex array holding the unit square (0,0)..(1,1) as a triangle strip in attribute 0, so a
// quad is placed by uniforms alone and a steady frame sends no vertex data.
void makeUnitSquare(GlVertexArray& vao, GlBuffer& vbo);

}  // namespace tg::render
