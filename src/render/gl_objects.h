#pragma once
// OpenGL objects owned by the one C++ object that made them: a holder deletes its object when
// it goes or takes another, so a pass needs no teardown of its own. The context that made an
// object must be current when its holder goes (every pass goes before the window's context).

#include <epoxy/gl.h>

#include <utility>

namespace tg::render {

namespace gl_detail {
inline void deleteTexture(GLuint id) {
  glDeleteTextures(1, &id);
}
inline void deleteBuffer(GLuint id) {
  glDeleteBuffers(1, &id);
}
inline void deleteVertexArray(GLuint id) {
  glDeleteVertexArrays(1, &id);
}
inline void deleteProgram(GLuint id) {
  glDeleteProgram(id);
}
inline void deleteFramebuffer(GLuint id) {
  glDeleteFramebuffers(1, &id);
}
inline void deleteRenderbuffer(GLuint id) {
  glDeleteRenderbuffers(1, &id);
}
}  // namespace gl_detail

// A texture as a drawing sees it: its name and size. It owns nothing (see SizedTexture).
struct GpuTexture {
  GLuint id = 0;
  int width = 0;
  int height = 0;
};

// Moves, never copies; reads as the object's name wherever OpenGL takes one.
template <void (*Delete)(GLuint)>
class GlObject {
 public:
  GlObject() = default;
  explicit GlObject(GLuint id) : id_(id) {}
  ~GlObject() { reset(); }
  GlObject(GlObject&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  GlObject& operator=(GlObject&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  GlObject(const GlObject&) = delete;
  GlObject& operator=(const GlObject&) = delete;

  GLuint id() const { return id_; }
  operator GLuint() const { return id_; }  // NOLINT(google-explicit-constructor): a GL name
  explicit operator bool() const { return id_ != 0; }
  // Deletes the object; the holder is empty after.
  void reset() {
    if (id_ != 0) Delete(id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
};

using GlTexture = GlObject<gl_detail::deleteTexture>;
using GlBuffer = GlObject<gl_detail::deleteBuffer>;
using GlVertexArray = GlObject<gl_detail::deleteVertexArray>;
using GlProgram = GlObject<gl_detail::deleteProgram>;
using GlFramebuffer = GlObject<gl_detail::deleteFramebuffer>;
using GlRenderbuffer = GlObject<gl_detail::deleteRenderbuffer>;

// A texture owned with its size. Caches hand out references to `shown`, which stays put while
// the holder does; `shown` may also name a texture owned elsewhere (a stand-in) with `gl` empty.
struct SizedTexture {
  GlTexture gl;
  GpuTexture shown;
};

namespace gl_detail {
template <class Object, class Generate>
Object generated(Generate generate) {
  GLuint id = 0;
  generate(1, &id);
  return Object(id);
}
}  // namespace gl_detail

// New, empty objects of each kind.
inline GlTexture newTexture() {
  return gl_detail::generated<GlTexture>(glGenTextures);
}
inline GlBuffer newBuffer() {
  return gl_detail::generated<GlBuffer>(glGenBuffers);
}
inline GlVertexArray newVertexArray() {
  return gl_detail::generated<GlVertexArray>(glGenVertexArrays);
}
inline GlFramebuffer newFramebuffer() {
  return gl_detail::generated<GlFramebuffer>(glGenFramebuffers);
}
inline GlRenderbuffer newRenderbuffer() {
  return gl_detail::generated<GlRenderbuffer>(glGenRenderbuffers);
}

}  // namespace tg::render
