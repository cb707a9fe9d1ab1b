#pragma once
// A hidden window with a launch of the demo province attached, for tests that draw.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "app/window_backend.h"
#include "log_guard.h"
#include "scene_queries.h"
#include "temp_dir.h"

namespace tg::rendertest {

class WindowRig : public ::testing::Test {
 protected:
  // The window's portrait size: the script screen (1080x1920) at two pixels a point.
  static constexpr int kWindowW = 540;
  static constexpr int kWindowH = 960;

  // Draws the current state and reads the whole back buffer as RGBA, rows bottom first as
  // OpenGL reads them; w and h are the window's pixels.
  std::vector<std::uint8_t> drawnPixels(int& w, int& h) {
    window_->draw();
    window_->pixelSize(w, h);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  // The same, for a window that must be w x h pixels; only those pixels are kept.
  std::vector<std::uint8_t> drawnPixelsOf(int w, int h) {
    int drawnW = 0, drawnH = 0;
    auto px = drawnPixels(drawnW, drawnH);
    EXPECT_EQ(drawnW, w);
    EXPECT_EQ(drawnH, h);
    px.resize(static_cast<std::size_t>(w) * h * 4);
    return px;
  }
  void openWindow(const std::filesystem::path& assets = TG_ASSETS_DIR) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    render::WindowConfig wc;
    wc.hidden = false;  // on the private X server the tests run on, like a person's window
    wc.screenWidth = 1080;
    wc.screenHeight = 1920;
    wc.assetsDir = assets;
    std::string error;
    window_ = render::Window::open(wc, error);
    if (!window_) GTEST_SKIP() << "no display opens here: " << error;
    display_ = std::make_unique<app::WindowBackend>(*window_, true);
    app::registerAllTypes(types_);
    data_.emplace("tg-render");
    dataDir_ = data_->path;
  }
  // A scratch assets directory with the demo's files but `file` (none when empty), which holds
  // `bytes` instead; removed with the rig.
  const std::filesystem::path& demoAssetsWith(const std::string& file, std::string_view bytes) {
    assets_.emplace("tg-render-assets");
    for (const auto& e : std::filesystem::directory_iterator(TG_ASSETS_DIR))
      if (e.path().filename() != file)
        std::filesystem::create_symlink(e.path(), assets_->path / e.path().filename());
    if (!file.empty()) assets_->write(file, bytes);
    return assets_->path;
  }
  // A scratch assets directory with nothing in it.
  const std::filesystem::path& emptyAssets() {
    assets_.emplace("tg-render-no-assets");
    return assets_->path;
  }

  void TearDown() override {
    session_.reset();
    display_.reset();
    window_.reset();
  }
  app::Session& launch() {
    session_.reset();
    app::SessionConfig c;
    c.backend = display_.get();
    c.contentDir = TG_CONTENT_DIR;
    c.dataDir = dataDir_;
    c.mapPackDir = mapPackDir_;
    std::vector<std::string> errors;
    session_ = app::Session::launch(c, types_, log_, trace_, errors);
    EXPECT_TRUE(session_) << (errors.empty() ? "" : errors.front());
    return *session_;
  }
  // A launch that opens straight on the main menu in the given language.
  app::Session& launchMenu(const char* language) {
    launch();
    session_->store().setInt("Tutorial", 1);
    session_->store().setString("language", language);
    session_->exitNormally();
    launch();
    frames(10);
    return *session_;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) session_->frame(1.0 / 60);
  }
  void seconds(double s) { frames(testsupport::framesIn(s, 1.0 / 60)); }
  // Frames that move the scene on without drawing it, for tests that look only now and then:
  // the next draw shows the state they reached.
  void framesUndrawn(int n) {
    auto render = std::exchange(session_->engine().onRender, nullptr);
    frames(n);
    session_->engine().onRender = std::move(render);
  }
  GameObject at(std::string_view path) { return testsupport::at(session_->engine(), path); }
  template <class T>
  T& first() {
    return testsupport::first<T>(session_->engine());
  }
  int count(const std::vector<std::string>& lines, const std::string& part) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }

  std::unique_ptr<render::Window> window_;
  std::unique_ptr<app::WindowBackend> display_;
  detail::TypeLibrary types_;
  detail::MemoryLog log_;
  detail::MemoryTrace trace_;
  testsupport::LogGuard guard_{log_};
  std::optional<testsupport::TempDir> data_;
  std::optional<testsupport::TempDir> assets_;
  std::filesystem::path dataDir_;
  // The offline map pack of the rig's launches (none: the map shows its grid).
  std::filesystem::path mapPackDir_;
  std::unique_ptr<app::Session> session_;
};

}  // namespace tg::rendertest
