#pragma once
// The hidden window the drawing benchmarks measure in, with the headless screen's pixels.

#include <memory>
#include <string>

#include "render/window.h"

namespace tg::bench {

inline std::unique_ptr<render::Window> openBenchWindow(std::string& error) {
  render::WindowConfig wc;
  wc.hidden = true;
  wc.screenWidth = 1080;
  wc.screenHeight = 1920;
  wc.assetsDir = TG_ASSETS_DIR;
  return render::Window::open(wc, error);
}

}  // namespace tg::bench
