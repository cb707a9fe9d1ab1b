#include "render/gl_program.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "render/shader_dialect.h"

namespace tg::render {

namespace {

GLuint compile(GLenum kind, const char* written, const char* what) {
  const auto version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
  const std::string text = shaderSource(written, dialectOf(version));
  const char* source = text.c_str();
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    SDL_Log("%s shader: %s", what, log);
  }
  return s;
}

}  // namespace

GlProgram buildProgram(const char* vertexSource, const char* fragmentSource, const char* what) {
  GlProgram program(glCreateProgram());
  const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, what);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, what);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    SDL_Log("%s program: %s", what, log);
  }
  return program;
}

GlTexture makeWhiteTexture() {
  const std::uint32_t white = 0xffffffffu;
  GlTexture id = newTexture();
  glBindTexture(GL_TEXTURE_2D, id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return id;
}

void makeUnitSquare(GlVertexArray& vao, GlBuffer& vbo) {
  const float unit[] = {0, 0, 1, 0, 0, 1, 1, 1};
  vao = newVertexArray();
  glBindVertexArray(vao);
  vbo = newBuffer();
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof unit, unit, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

}  // namespace tg::render
