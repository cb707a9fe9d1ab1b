// The renderer's OpenGL entry points in a browser: WebGL2 is OpenGL ES 3.0, whose header
// declares every function and constant the renderer uses; there is nothing to load at run time.
#pragma once

#include <GLES3/gl3.h>

// An ES 3.0 context, as the window asks for in this build.
inline int epoxy_gl_version() {
  return 30;
}
inline bool epoxy_is_desktop_gl() {
  return false;
}
