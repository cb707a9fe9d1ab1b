#pragma once
// The phone-shaped SDL2 window with its OpenGL 3.3 context, the screen and audio it gives a
// launch, and the mouse and keys it turns into the runtime's input.

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/engine.h"
#include "platform/audio.h"
#include "platform/input_field.h"
#include "platform/screen.h"
#include "render/camera_surfaces.h"
#include "render/pinch_tracker.h"
#include "render/quality_levels.h"
#include "render/renderer.h"

namespace tg::render {

struct WindowConfig {
  // Window size in portrait; the screen turns it.
  int width = 540;
  int height = 960;
  // The screen's pixels as the controllers see them (0: the window's); a script uses the
  // headless screen's so its results match a headless run.
  int screenWidth = 0;
  int screenHeight = 0;
  std::filesystem::path assetsDir;
  std::filesystem::path fontFile;  // empty: found at run time
  bool hidden = false;
};

// Controllers see the screen size they asked for; turning it swaps the window's sides.
class WindowScreen final : public Screen {
 public:
  WindowScreen(SDL_Window* window, int width, int height, int windowW, int windowH)
      : window_(window), w_(width), h_(height), winW_(windowW), winH_(windowH) {}
  void bind(Trace* trace) {
    trace_ = trace;
    orientation_ = Orientation::Portrait;
    fitWindow();
  }
  int width() const override { return portrait() ? w_ : h_; }
  int height() const override { return portrait() ? h_ : w_; }
  Orientation orientation() const override { return orientation_; }
  void setOrientation(Orientation o) override;

 private:
  bool portrait() const {
    return orientation_ == Orientation::Portrait || orientation_ == Orientation::PortraitUpsideDown;
  }
  void fitWindow();
  SDL_Window* window_;
  Trace* trace_ = nullptr;
  int w_, h_, winW_, winH_;
  Orientation orientation_ = Orientation::Portrait;
};

// Sounds through SDL_mixer; without a sound device the dummy driver keeps their timing.
class WindowAudio final : public Audio {
 public:
  explicit WindowAudio(std::filesystem::path assetsDir) : assetsDir_(std::move(assetsDir)) {}
  ~WindowAudio() override;
  // Opens the device (or the dummy one); the note goes to the log once.
  void open(Log& log);
  void bind(Trace* trace, Log* log) {
    trace_ = trace;
    log_ = log;
  }
  void play(std::string_view clip) override;
  const std::string& driver() const { return driver_; }

 private:
  std::filesystem::path assetsDir_;
  Trace* trace_ = nullptr;
  Log* log_ = nullptr;
  bool open_ = false;
  std::string driver_;
  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
  std::set<std::string, std::less<>> reported_;
};

class Window {
 public:
  // Null with the reason when no display can be opened.
  static std::unique_ptr<Window> open(const WindowConfig& config, std::string& error);
  ~Window();

  WindowScreen& screen() { return *screen_; }
  WindowAudio& audio() { return *audio_; }
  Renderer& renderer() { return *renderer_; }
  // The quality levels a launch in this window sets.
  WindowQuality& quality() { return *quality_; }
  CameraSurfaces& cameraSurfaces() { return *cameraSurfaces_; }
  SDL_Window* sdl() const { return window_; }

  // Draws the launch's frames from now on (or stops, with null).
  void attach(detail::Engine* engine, Log* log, Trace* trace);
  // Draws the current state into the back buffer.
  void draw();
  void present() { SDL_GL_SwapWindow(window_); }
  // Reads the back buffer just drawn into a PNG.
  bool screenshot(const std::filesystem::path& file, std::string& error);
  // Handles waiting window events; input goes to the attached runtime when forward is set.
  // False once the window was closed.
  bool pumpEvents(bool forward);
  void pixelSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

 private:
  Window() = default;
  void pointer(detail::InputEvent::Type type, int x, int y);
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  std::unique_ptr<WindowScreen> screen_;
  std::unique_ptr<WindowAudio> audio_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<WindowQuality> quality_;
  std::unique_ptr<CameraSurfaces> cameraSurfaces_;
  detail::Engine* engine_ = nullptr;
  bool held_ = false;
  PinchTracker pinch_;
  // The input field that takes typed text (a click on it focuses it, a click elsewhere ends).
  Ref<InputField> focused_;
  void focusAt(int x, int y);
};

}  // namespace tg::render
