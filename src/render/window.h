#pragma once
// The phone-shaped SDL2 window with its OpenGL 3.3 context, the screen and audio it gives a
// launch, and the mouse and keys it turns into the runtime's input.

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/screen.h"
#include "platform/text_input.h"
#include "render/camera_surfaces.h"
#include "render/event_times.h"
#include "render/on_demand_files.h"
#include "render/pinch_tracker.h"
#include "render/quality_levels.h"
#include "render/renderer.h"

namespace tg::render {

struct WindowConfig {
  // Window size in portrait; the screen turns it.
  int width = 540;
  int height = 960;
  // The screen's width in pixels as the controllers see it at the window's first size (0:
  // the window's); a script uses the headless screen's so its results match a headless run.
  // The screen keeps that many pixels per window point when the window is resized.
  int screenWidth = 0;
  // Its height at that size; the screen keeps the window's shape, so only a width and height
  // of the window's own aspect make sense together.
  int screenHeight = 0;
  std::filesystem::path assetsDir;
  std::filesystem::path fontFile;  // empty: found at run time
  bool hidden = false;
};

// The screen the controllers see: the window's size in screen pixels (a script's window shows
// two screen pixels per window point, so it sees the headless screen's 1080x1920). Resizing
// the window resizes the screen; turning the screen swaps the window's sides and keeps the
// whole window on the display.
class WindowScreen final : public Screen {
 public:
  // A fixed screen (a script's) keeps its exact size on a turn, so the script's results match
  // a headless run even where the display is too small for the turned window.
  WindowScreen(SDL_Window* window, float pixelsPerPoint, bool fixed)
      : window_(window), ratio_(pixelsPerPoint), fixed_(fixed) {
    refresh();
  }
  void bind(Trace* trace);
  int width() const override { return w_; }
  int height() const override { return h_; }
  Orientation orientation() const override { return orientation_; }
  void setOrientation(Orientation o) override;
  // Reads the window's size again (after the window system resized it).
  void refresh();
  // Screen pixels per window point.
  float pixelsPerPoint() const { return ratio_; }

 private:
  static bool portrait(Orientation o) {
    return o == Orientation::Portrait || o == Orientation::PortraitUpsideDown;
  }
  void turnWindow(bool toPortrait);
  SDL_Window* window_;
  float ratio_;
  bool fixed_;
  Trace* trace_ = nullptr;
  int w_ = 1, h_ = 1;
  Orientation orientation_ = Orientation::Portrait;
};

// The desktop's input method, open while an input field has the focus.
class WindowTextInput final : public TextInput {
 public:
  void begin() override;
  void end() override;
  bool active() const override;
};

// Sounds through SDL_mixer; without a sound device the dummy driver keeps their timing. A sound
// is decoded off the frame when first played (its header checked against the clip limits of
// formats/sound_clip.h first) and starts once it is ready; a clip refused or undecodable is
// logged once and the talk goes on silent with its subtitles.
class WindowAudio final : public Audio {
 public:
  explicit WindowAudio(std::filesystem::path assetsDir) : assetsDir_(std::move(assetsDir)) {}
  ~WindowAudio() override;
  // Starts opening the device (or the dummy one) beside the first frames: finding that a
  // machine has no sound card takes SDL a tenth of a second. The note goes to the log once,
  // from the thread that drives the window.
  void open(Log& log);
  void bind(Trace* trace, Log* log) {
    trace_ = trace;
    log_ = log;
  }
  void play(std::string_view clip) override;
  // Once a frame: takes the opened device once it is ready, without waiting for it, and starts
  // the waiting sounds whose files arrived.
  void poll();
  // The driver in use, once the device is open (waits for it).
  const std::string& driver();
  // Where sound files missing from the assets come from (the web app's voices): a play waits
  // for its file a short while, then goes on silent while the file still comes for next time.
  void setOnDemand(OnDemandFiles* files) { onDemand_ = files; }

 private:
  // Opens the sound device (SDL and the mixer), or the silent one where there is none.
  void openDevice();
  // Waits for the opening to end and takes its result.
  void settle();
  void start(std::string_view clip);
  OnDemandFiles* onDemand_ = nullptr;
  struct Waiting {
    std::string clip;
    Uint64 asked;
  };
  std::vector<Waiting> waiting_;
  std::filesystem::path assetsDir_;
  Trace* trace_ = nullptr;
  Log* log_ = nullptr;
  // A sound being decoded: started when ready, if it was asked for no longer ago than a voice
  // may start late.
  struct Decoded {
    Mix_Chunk* chunk = nullptr;
    std::string problem;
  };
  struct Decoding {
    std::string clip;
    std::filesystem::path file;
    std::future<Decoded> result;
    Uint64 asked;
  };
  static Decoded decode(const std::filesystem::path& file);
  // Takes the decodes that have ended (with waitForAll, every one, starting none).
  void takeDecoded(bool waitForAll);
  std::vector<Decoding> decoding_;
  // Only the opener touches SDL's audio until it is joined.
  std::thread opener_;
  std::atomic<bool> opened_{false};
  std::string note_;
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
  WindowTextInput& textInput() { return textInput_; }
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
  // Whether what the window shows may differ from the last frame drawn: a 3D view (its
  // scene moves in ways no list records), anything the draw list shows (rectangles, pictures,
  // texts, camera frames, the spinner), the quality level, or the window itself (resized,
  // exposed). A screen where nothing changes is not drawn again.
  bool changedSinceLastDraw();
  void present() { SDL_GL_SwapWindow(window_); }
  // Reads the back buffer just drawn into a PNG.
  bool screenshot(const std::filesystem::path& file, std::string& error);
  // Handles waiting window events; input goes to the attached runtime's input state when
  // forward is set. False once the window was closed.
  bool pumpEvents(bool forward);
  void pixelSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }
  // Where a screen pixel (origin lower-left, y up) lies in window points (origin top-left),
  // as a person's pointer or an X event gives it.
  void toWindow(Vec2 screenPixel, int& x, int& y) const;

 private:
  Window() = default;
  // time: when it happened, on the input clock (PointerTimes).
  void pointer(detail::InputEvent::Type type, int x, int y, double time, float notches = 0);
  void key(const SDL_KeyboardEvent& e);
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  std::unique_ptr<WindowScreen> screen_;
  WindowTextInput textInput_;
  std::unique_ptr<WindowAudio> audio_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<WindowQuality> quality_;
  std::unique_ptr<CameraSurfaces> cameraSurfaces_;
  detail::Engine* engine_ = nullptr;
  bool held_ = false;
  // What the last frame drawn showed (see changedSinceLastDraw).
  std::uint64_t shown_ = 0;
  int shownQuality_ = -1;
  bool damaged_ = true;
  bool downThisPump_ = false;
  bool upPending_ = false;
  int pendingX_ = 0, pendingY_ = 0;
  double pendingTime_ = 0;
  PointerTimes pointerTimes_;
  PinchTracker pinch_;
};

}  // namespace tg::render
