/*
 * Compiles and links shader programs, and keeps linked binaries on disk so that a later launch can
 * skip the compiling. ProgramCache::build() names a file after a hash of the driver and both
 * sources, loads it if its checks pass and the driver accepts it, and otherwise links from source
 * and stores the result. Trouble with a cache file costs only a compile. Shader errors are logged
 * rather than thrown, so a returned program may have failed to link. Two small helpers make a
 * white texture and a unit square.
 */
#include "render/gl_program.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/shader_dialect.h"

namespace tg::render {

namespace {

// Needs a current context, whose GLSL version picks the dialect the source is turned into. A
// shader that fails is logged and still returned; the link status then tells the caller.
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

GlProgram linkProgram(const char* vertexSource, const char* fragmentSource, const char* what,
                      bool retrievable);

GlProgram buildProgram(const char* vertexSource, const char* fragmentSource, const char* what) {
  return linkProgram(vertexSource, fragmentSource, what, false);
}

GlProgram linkProgram(const char* vertexSource, const char* fragmentSource, const char* what,
                      bool retrievable) {
  GlProgram program(glCreateProgram());
#ifndef __EMSCRIPTEN__
  // The hint takes effect at the next link, so it has to come before glLinkProgram.
  if (retrievable) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#else
  (void)retrievable;
#endif
  const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, what);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, what);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked here; OpenGL frees them once the program goes.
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

namespace {

// FNV-1a, 64 bits: the cache's key and each file's check.
std::uint64_t fnv(const void* data, std::size_t size, std::uint64_t h = 14695981039346656037ull) {
  const auto* b = static_cast<const unsigned char*>(data);
  // The product wraps at 64 bits by design. Changing the order or the constants would orphan every
  // stored file.
  for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

[[maybe_unused]] std::string glText(GLenum name) {
  const auto* s = reinterpret_cast<const char*>(glGetString(name));
  return s ? s : "";
}

// A cache file: this header, then the binary.
struct Header {
  // Written and read as raw memory, 24 bytes in the machine's byte order, so the field layout is
  // the file format. build() compares the magic with its own literal; change both together.
  char magic[4] = {'T', 'G', 'P', 'B'};
  std::uint32_t format = 0;
  std::uint64_t size = 0;
  std::uint64_t check = 0;  // of the binary
};

}  // namespace

ProgramCache::ProgramCache(std::filesystem::path dir) : dir_(std::move(dir)) {
#ifndef __EMSCRIPTEN__
  // Stays 0 without a directory or the needed OpenGL support, and a driver may itself offer no
  // formats; build() then always compiles.
  GLint formats = 0;
  if (!dir_.empty() &&
      (epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_get_program_binary")))
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  usable_ = formats > 0;
  // Part of the key, so a different driver looks for a different file.
  driver_ = glText(GL_VENDOR) + "\n" + glText(GL_RENDERER) + "\n" + glText(GL_VERSION) + "\n";
#endif
}

GlProgram ProgramCache::build(const char* vertexSource, const char* fragmentSource,
                              const char* what) {
  if (!usable_) return buildProgram(vertexSource, fragmentSource, what);
  const std::string key = driver_ + vertexSource + "\n" + fragmentSource;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.bin",
                static_cast<unsigned long long>(fnv(key.data(), key.size())));
  const std::filesystem::path file = dir_ / "gl-programs" / name;
  std::error_code ec;
  {
    // The inner scope closes the file before the rename below may replace it.
    std::ifstream in(file, std::ios::binary);
    Header h;
    std::vector<char> binary;
    // The size limit, 64 MiB, keeps a damaged header from causing a huge allocation.
    if (in.read(reinterpret_cast<char*>(&h), sizeof h) && std::memcmp(h.magic, "TGPB", 4) == 0 &&
        h.size > 0 && h.size < (64u << 20)) {
      binary.resize(static_cast<std::size_t>(h.size));
      // A short or altered file empties the buffer, which leads to a fresh compile.
      if (!in.read(binary.data(), static_cast<std::streamsize>(binary.size())) ||
          fnv(binary.data(), binary.size()) != h.check)
        binary.clear();
    }
    if (!binary.empty()) {
      GlProgram program(glCreateProgram());
      glProgramBinary(program, h.format, binary.data(), static_cast<GLsizei>(binary.size()));
      GLint ok = 0;
      glGetProgramiv(program, GL_LINK_STATUS, &ok);
      if (ok) {
        ++loaded_;
        return program;
      }
      // Refused (a driver update the version did not tell): compiled again below.
    }
  }
  // A refused binary can leave an OpenGL error behind; it is drained so that later checks don't
  // pick it up.
  while (glGetError() != GL_NO_ERROR) {
  }
  GlProgram program = linkProgram(vertexSource, fragmentSource, what, true);
  GLint ok = 0, size = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &size);
  // A failed link is never stored.
  if (!ok || size <= 0) return program;
  std::vector<char> binary(static_cast<std::size_t>(size));
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, size, &written, &format, binary.data());
  if (written <= 0) return program;
  // The driver may write less than it announced; size and check cover just the bytes kept.
  binary.resize(static_cast<std::size_t>(written));
  Header h;
  h.format = format;
  h.size = binary.size();
  h.check = fnv(binary.data(), binary.size());
  // Written under another name first: another launch never reads half a file.
  std::filesystem::create_directories(file.parent_path(), ec);
  const std::filesystem::path part = file.string() + ".part";
  {
    // This scope ends before the rename, so the data is flushed and the file closed by then.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(binary.data(), static_cast<std::streamsize>(binary.size()));
    if (!out) {
      out.close();
      std::filesystem::remove(part, ec);
      return program;
    }
  }
  // A failed rename goes into ec: the file isn't counted as stored, but the program is still
  // returned.
  std::filesystem::rename(part, file, ec);
  if (!ec) ++stored_;
  return program;
}

GlTexture makeWhiteTexture() {
  const std::uint32_t white = 0xffffffffu;
  GlTexture id = newTexture();
  glBindTexture(GL_TEXTURE_2D, id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
  // The default minifying filter expects mipmaps, and without them this single-level texture would
  // be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return id;
}

void makeUnitSquare(GlVertexArray& vao, GlBuffer& vbo) {
  // Corners run from 0 to 1 in triangle-strip order.
  const float unit[] = {0, 0, 1, 0, 0, 1, 1, 1};
  // Assigning deletes whatever the holders had before. The new array is still bound on return.
  vao = newVertexArray();
  glBindVertexArray(vao);
  vbo = newBuffer();
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof unit, unit, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

}  // namespace tg::render
