#include "render/window.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <vector>

#include "formats/sound_clip.h"
#include "render/map_renderer.h"
#include "render/stereo.h"
#include "render/world_canvas.h"

namespace tg::render {

void WindowScreen::bind(Trace* trace) {
  trace_ = trace;
  if (!portrait(orientation_)) turnWindow(true);
  orientation_ = Orientation::Portrait;
  refresh();
}

void WindowScreen::refresh() {
  int w = 1, h = 1;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  w_ = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * ratio_)));
  h_ = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * ratio_)));
}

void WindowScreen::setOrientation(Orientation o) {
  const bool turned = portrait(o) != portrait(orientation_);
  orientation_ = o;
  if (trace_) trace_->record("orientation " + std::string(orientationName(o)));
  if (turned) turnWindow(portrait(o));
  refresh();
}

#ifdef __EMSCRIPTEN__
extern "C" void tg_web_lock_orientation(int portrait);
#endif

void WindowScreen::turnWindow(bool toPortrait) {
#ifdef __EMSCRIPTEN__
  // In a browser the page's shape is the phone's: the canvas follows it, never the reverse.
  // The browser is asked to turn the page (an installed web app or a full-screen page may).
  tg_web_lock_orientation(toPortrait ? 1 : 0);
  return;
#endif
  if (!window_) return;
  // A maximised or full-screen window keeps the shape the desktop gives it.
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP))
    return;
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  if ((h >= w) == toPortrait) return;
  std::swap(w, h);
  // The turned window stays whole on its display: shrunk to fit, keeping its shape, and
  // centred on it.
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  SDL_Rect usable{0, 0, w, h};
  if (!fixed_ && SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 &&
      usable.h > 0) {
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    const float fit = std::min({1.0f, static_cast<float>(usable.w - left - right) / w,
                                static_cast<float>(usable.h - top - bottom) / h});
    w = std::max(1, static_cast<int>(static_cast<float>(w) * fit));
    h = std::max(1, static_cast<int>(static_cast<float>(h) * fit));
  }
  SDL_SetWindowSize(window_, w, h);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                        SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

void WindowTextInput::begin() {
  SDL_StartTextInput();
}

void WindowTextInput::end() {
  SDL_StopTextInput();
}

bool WindowTextInput::active() const {
  return SDL_IsTextInputActive() == SDL_TRUE;
}

WindowAudio::~WindowAudio() {
  // The log the note was meant for may be gone by now.
  log_ = nullptr;
  settle();
  takeDecoded(true);
  for (auto& [name, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  if (open_) Mix_CloseAudio();
}

void WindowAudio::open(Log& log) {
  if (opener_.joinable() || open_) return;
  log_ = &log;
#ifdef __EMSCRIPTEN__
  // No threads in the browser, where opening is quick: Web Audio is always there.
  openDevice();
#else
  opener_ = std::thread([this] {
    openDevice();
    // SDL's error text of this thread, which SDL frees only for threads of its own.
    SDL_TLSCleanup();
  });
#endif
}

#ifndef __EMSCRIPTEN__
namespace {

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct CloseLibrary {
  void operator()(void* library) const { dlclose(library); }
};

// ALSA prints each step of a failed probe to stderr ("ALSA lib ...", eight lines on a machine
// without a sound card); SDL's error text says the same once, in the log. SDL loads ALSA by
// this name, so while this handle is open SDL's load finds the library quieted.
std::unique_ptr<void, CloseLibrary> quietAlsa() {
  std::unique_ptr<void, CloseLibrary> alsa(dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL));
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (alsa)
    if (auto set =
            reinterpret_cast<int (*)(Handler)>(dlsym(alsa.get(), "snd_lib_error_set_handler")))
      set(ignoreAlsaError);
  return alsa;
}

}  // namespace
#endif

void WindowAudio::openDevice() {
#ifndef __EMSCRIPTEN__
  const auto alsa = quietAlsa();
#endif
  auto tryOpen = [](const char* driver) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if ((!driver || SDL_AudioInit(driver) == 0) &&
        Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0)
      return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  };
  bool ok = tryOpen(nullptr);
  if (!ok) {
    // Machines without a sound card run silent, with the real timing of every sound.
    note_ = "No audio device (" + std::string(SDL_GetError()) + "); sounds play silently";
    ok = tryOpen("dummy");
  }
  if (ok)
    if (const char* d = SDL_GetCurrentAudioDriver()) driver_ = d;
  open_ = ok;
  opened_ = true;
}

void WindowAudio::settle() {
  if (opener_.joinable()) opener_.join();
  // Into the log of the launch that is attached now.
  if (!note_.empty() && log_) log_->write(note_);
  note_.clear();
}

const std::string& WindowAudio::driver() {
  settle();
  return driver_;
}

void WindowAudio::play(std::string_view clip) {
  if (trace_) trace_->record("sound " + std::string(clip));
  settle();
  if (!open_ || clip.empty()) return;
  start(clip);
}

namespace {
// Later than this, a voice would no longer match its subtitles.
constexpr Uint64 kLongestWait = 2000;

}  // namespace

// Checks a sound file against the clip limits, then decodes it; off the frame where there are
// threads.
WindowAudio::Decoded WindowAudio::decode(const std::filesystem::path& file) {
  Decoded d;
  const SoundClipCheck check = checkSoundClip(file);
  if (check.verdict == SoundClipCheck::Verdict::BeyondLimits) {
    d.problem = "Sound refused: " + file.string() + ": " + check.problem +
                "; the talk goes on with its subtitles";
    return d;
  }
  if (!check) {
    // What the decoder would have made of it, said before it tries.
    d.problem = "Sound cannot be decoded: " + file.string() + " (" + check.problem + ")";
    return d;
  }
  d.chunk = Mix_LoadWAV(file.c_str());
  if (!d.chunk)
    d.problem = "Sound cannot be decoded: " + file.string() + " (" + Mix_GetError() + ")";
#ifndef __EMSCRIPTEN__
  // SDL's error text of this thread, which SDL frees only for threads of its own.
  SDL_TLSCleanup();
#endif
  return d;
}

void WindowAudio::takeDecoded(bool waitForAll) {
  for (auto it = decoding_.begin(); it != decoding_.end();) {
    // A deferred decode (no threads) runs here, between frames.
    if (!waitForAll &&
        it->result.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) {
      ++it;
      continue;
    }
    Decoded d = it->result.get();
    if (!d.problem.empty() && log_ && reported_.insert(it->file.string()).second)
      log_->write(d.problem);
    chunks_[it->clip] = d.chunk;
    if (d.chunk && !waitForAll && SDL_GetTicks64() - it->asked <= kLongestWait)
      Mix_PlayChannel(-1, d.chunk, 0);
    it = decoding_.erase(it);
  }
}

void WindowAudio::poll() {
  if (opened_) settle();
  takeDecoded(false);
  std::vector<Waiting> due;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    std::string why;
    const auto file = assetsDir_ / (it->clip + ".wav");
    const auto state = onDemand_->want(file, why);
    if (state == OnDemandFiles::State::Coming && SDL_GetTicks64() - it->asked <= kLongestWait) {
      ++it;
      continue;
    }
    if (state != OnDemandFiles::State::Coming) due.push_back(std::move(*it));
    it = waiting_.erase(it);
  }
  for (const Waiting& w : due) start(w.clip);
}

void WindowAudio::start(std::string_view clip) {
  auto it = chunks_.find(clip);
  if (it == chunks_.end()) {
    // A recorded clip of the content may be Ogg; SDL_mixer decodes both.
    std::error_code ec;
    auto file = assetsDir_ / (std::string(clip) + ".wav");
    if (!std::filesystem::exists(file, ec) &&
        std::filesystem::exists(assetsDir_ / (std::string(clip) + ".ogg"), ec))
      file = assetsDir_ / (std::string(clip) + ".ogg");
    std::string why;
    const auto fetched = onDemand_ && !std::filesystem::exists(file, ec)
                             ? onDemand_->want(file, why)
                             : OnDemandFiles::State::Here;
    if (fetched == OnDemandFiles::State::Coming) {
      // Asked again while it comes: it starts once, timed from the latest ask.
      auto same = std::find_if(waiting_.begin(), waiting_.end(),
                               [clip](const Waiting& w) { return w.clip == clip; });
      if (same == waiting_.end()) same = waiting_.insert(waiting_.end(), {std::string(clip), 0});
      same->asked = SDL_GetTicks64();
      return;
    }
    if (fetched == OnDemandFiles::State::Failed) {
      // Not kept: the next talk asks for it again (back online). The talk goes on silent.
      if (log_ && reported_.insert(file.string()).second)
        log_->write("Missing sound: " + file.string() + " (" + why + ")");
      return;
    }
    if (!std::filesystem::exists(file, ec)) {
      // Once per file: the timeline goes on silent, its subtitles still run.
      if (log_ && reported_.insert(file.string()).second)
        log_->write("Missing sound: " + file.string());
      chunks_.emplace(std::string(clip), nullptr);
      return;
    }
    // Asked again while it decodes: it starts once, timed from the latest ask.
    auto same = std::find_if(decoding_.begin(), decoding_.end(),
                             [clip](const Decoding& d) { return d.clip == clip; });
    if (same != decoding_.end()) {
      same->asked = SDL_GetTicks64();
      return;
    }
#ifdef __EMSCRIPTEN__
    constexpr auto kPolicy = std::launch::deferred;
#else
    constexpr auto kPolicy = std::launch::async;
#endif
    decoding_.push_back(
        {std::string(clip), file, std::async(kPolicy, decode, file), SDL_GetTicks64()});
    return;
  }
  if (it->second) Mix_PlayChannel(-1, it->second, 0);
}

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string& error) {
  // Asking fontconfig runs a process: it runs while the display and the context open.
#ifdef __EMSCRIPTEN__
  // No threads in the browser, and no process to run: the font is a file of the page's.
  auto font = std::async(std::launch::deferred, findThaiFont, config.fontFile);
#else
  auto font = std::async(std::launch::async, findThaiFont, config.fontFile);
#endif
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // SDL falls back to drawing offscreen when no display answers; only a request for it counts.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string_view(driver) == "offscreen" &&
      !(asked && std::string_view(asked) == "offscreen")) {
    SDL_Quit();
    const char* display = std::getenv("DISPLAY");
    error = display && *display ? std::string("the display ") + display + " does not open"
                                : std::string("no display: no X server or Wayland answers");
    error += " (SDL_VIDEODRIVER=offscreen draws without one)";
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  PointerTimes::listen();
#ifdef __EMSCRIPTEN__
  // WebGL2 is OpenGL ES 3.0; the shaders are handed to it as GLSL ES 3.00.
  constexpr int kMajor = 3, kMinor = 0, kProfile = SDL_GL_CONTEXT_PROFILE_ES;
  constexpr const char* kWanted = "OpenGL ES 3.0 (WebGL2)";
#else
  constexpr int kMajor = 3, kMinor = 3, kProfile = SDL_GL_CONTEXT_PROFILE_CORE;
  constexpr const char* kWanted = "OpenGL 3.3";
#endif
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kMinor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kProfile);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  w->window_ = SDL_CreateWindow("Phu Phanawan tour guide", SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
  if (!w->window_) {
    error = SDL_GetError();
    return nullptr;
  }
  w->gl_ = SDL_GL_CreateContext(w->window_);
  if (!w->gl_) {
    error = std::string("no ") + kWanted + " context: " + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->gl_);
  if (epoxy_gl_version() < kMajor * 10 + kMinor) {
    error = std::string(kWanted) + " is not available";
    return nullptr;
  }
  SDL_GL_SetSwapInterval(1);
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  TTF_Init();
  // Small enough for any desktop; the canvases scale to whatever shape it is given.
  SDL_SetWindowMinimumSize(w->window_, 180, 180);
  // Typed text only while a field has the focus (SDL starts it at once on desktops).
  SDL_StopTextInput();
  const float ratio = config.screenWidth > 0 ? static_cast<float>(config.screenWidth) /
                                                   static_cast<float>(std::max(config.width, 1))
                                             : 1.0f;
  w->screen_ = std::make_unique<WindowScreen>(w->window_, ratio, config.screenWidth > 0);
  w->audio_ = std::make_unique<WindowAudio>(config.assetsDir);
  w->renderer_ = std::make_unique<Renderer>(config.assetsDir, font.get());
  w->quality_ = std::make_unique<WindowQuality>(*w->renderer_);
  w->cameraSurfaces_ = std::make_unique<CameraSurfaces>(*w->renderer_);
  w->renderer_->addRenderer3D(*w->cameraSurfaces_);
  w->renderer_->adoptRenderer3D(std::make_unique<MapRenderer>(*w->renderer_));
  w->renderer_->adoptRenderer3D(std::make_unique<WorldCanvasRenderer>(*w->renderer_));
  return w;
}

Window::~Window() {
  if (cameraSurfaces_ && renderer_) renderer_->removeRenderer3D(*cameraSurfaces_);
  cameraSurfaces_.reset();
  quality_.reset();
  renderer_.reset();
  audio_.reset();
  if (gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
}

void Window::attach(detail::Engine* engine, Log* log, Trace* trace) {
  engine_ = engine;
  damaged_ = true;
  held_ = false;
  if (log) audio_->open(*log);
  audio_->bind(trace, log);
  renderer_->setLog(log);
  screen_->bind(trace);
  quality_->bind(trace);
}

void Window::draw() {
  int w = 0, h = 0;
  pixelSize(w, h);
  if (engine_) {
    renderer_->draw(*engine_, w, h);
  } else {
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

namespace {

// FNV-1a over the values that decide a command's pixels.
struct Signature {
  std::uint64_t h = 14695981039346656037ull;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
  void text(std::string_view t) {
    value(t.size());
    bytes(t.data(), t.size());
  }
};

}  // namespace

bool Window::changedSinceLastDraw() {
  if (!engine_) return damaged_;
  Signature sig;
  bool threeD = false;
  for (const detail::DrawCommand& c : engine_->drawList().commands()) {
    if (c.kind == detail::DrawCommand::Kind::Pass3D) threeD = true;
    sig.value(c.kind);
    sig.value(c.rect);
    sig.value(c.clip);
    sig.value(c.colour);
    sig.text(c.sprite);
    sig.value(c.live ? c.live->frameNumber() : 0);
    sig.value(c.live.get());
    sig.value(c.grey);
    sig.value(c.text);
    if (c.text) sig.text(c.text->text);
    sig.value(c.pixelSize);
    sig.value(c.caret);
    sig.value(c.turn);
  }
  const int quality = quality_ ? quality_->level() : -1;
  const bool changed = damaged_ || threeD || sig.h != shown_ || quality != shownQuality_ ||
                       renderer_->picturesComing() || renderer_->noticeShown();
  shown_ = sig.h;
  shownQuality_ = quality;
  damaged_ = false;
  return changed;
}

bool Window::screenshot(const std::filesystem::path& file, std::string& error) {
  draw();
  int w = 0, h = 0;
  pixelSize(w, h);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    error = SDL_GetError();
    return false;
  }
  // OpenGL's rows run bottom up; a picture's run top down. The window is opaque.
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
    const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(h - 1 - y) * w * 4;
    for (int x = 0; x < w; ++x) {
      row[x * 4 + 0] = src[x * 4 + 0];
      row[x * 4 + 1] = src[x * 4 + 1];
      row[x * 4 + 2] = src[x * 4 + 2];
      row[x * 4 + 3] = 255;
    }
  }
  const bool ok = IMG_SavePNG(s, file.c_str()) == 0;
  if (!ok) error = SDL_GetError();
  SDL_FreeSurface(s);
  present();
  return ok;
}

void Window::toWindow(Vec2 p, int& x, int& y) const {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const float sx = static_cast<float>(std::max(ww, 1)) / static_cast<float>(screen_->width());
  const float sy = static_cast<float>(std::max(wh, 1)) / static_cast<float>(screen_->height());
  x = static_cast<int>(std::lround(p.x * sx));
  y = static_cast<int>(std::lround(static_cast<float>(wh) - p.y * sy));
}

void Window::pointer(detail::InputEvent::Type type, int x, int y, double time, float notches) {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const float sx = static_cast<float>(screen_->width()) / static_cast<float>(std::max(ww, 1));
  const float sy = static_cast<float>(screen_->height()) / static_cast<float>(std::max(wh, 1));
  // Screen pixels have their origin lower-left with y up.
  const Vec2 p{static_cast<float>(x) * sx, static_cast<float>(wh - y) * sy};
  const bool touch = engine_->context().app.platformKind() == PlatformKind::Mobile;
  detail::InputEvent e{type, p, touch};
  e.amount = notches;
  e.time = time;
  engine_->input().push(e);
}

void Window::key(const SDL_KeyboardEvent& e) {
  using K = detail::InputEvent::Key;
  const bool down = e.type == SDL_KEYDOWN;
  // The movement keys by position, whatever the keyboard layout; held keys do not repeat.
  const SDL_Scancode code = e.keysym.scancode;
  K k = code == SDL_SCANCODE_A   ? K::Left
        : code == SDL_SCANCODE_D ? K::Right
        : code == SDL_SCANCODE_W ? K::Up
        : code == SDL_SCANCODE_S ? K::Down
                                 : K::None;
  if (k != K::None) {
    if (!e.repeat) engine_->input().push(detail::InputEvent::keyEvent(k, down));
    return;
  }
  switch (e.keysym.sym) {
    case SDLK_LEFT:
      k = K::TurnLeft;
      break;
    case SDLK_RIGHT:
      k = K::TurnRight;
      break;
    case SDLK_UP:
      k = K::TurnUp;
      break;
    case SDLK_DOWN:
      k = K::TurnDown;
      break;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      k = K::Escape;
      break;
    case SDLK_BACKSPACE:
      k = K::Backspace;
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      k = K::Enter;
      break;
    case SDLK_F11:
      // Full screen on the desktop and back; the screen follows the window's new size.
      if (down && !e.repeat)
        SDL_SetWindowFullscreen(window_,
                                (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)
                                    ? 0
                                    : SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    default:
      return;
  }
  // The arrows and Backspace repeat while held: each repeat turns or deletes once more.
  engine_->input().push(detail::InputEvent::keyEvent(k, down));
}

bool Window::pumpEvents(bool forward) {
  bool open = true;
  audio_->poll();
  // A finger that went down in the last batch lifts now: a touch screen reports the touch
  // and its end in frames of their own, however quick the click that stands for it.
  downThisPump_ = false;
  if (upPending_ && engine_ && forward) {
    upPending_ = false;
    pointer(detail::InputEvent::Type::PointerUp, pendingX_, pendingY_, pendingTime_);
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      open = false;
      continue;
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      screen_->refresh();
      damaged_ = true;
      continue;
    }
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
         e.window.event == SDL_WINDOWEVENT_RESTORED)) {
      damaged_ = true;
      continue;
    }
    if (!forward || !engine_) continue;
    using T = detail::InputEvent::Type;
    switch (e.type) {
      case SDL_SYSWMEVENT:
        pointerTimes_.note(e);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          held_ = true;
          downThisPump_ = true;
          pointer(T::PointerDown, e.button.x, e.button.y, pointerTimes_.seconds(e));
        }
        break;
      case SDL_MOUSEMOTION:
        // A finger only moves while it touches; a mouse moves freely.
        if (held_ || engine_->context().app.platformKind() != PlatformKind::Mobile)
          pointer(T::PointerMove, e.motion.x, e.motion.y, pointerTimes_.seconds(e));
        // Right-drag turns the simulated phone: a quarter degree per point, right and up.
        if (e.motion.state & SDL_BUTTON_RMASK) {
          detail::InputEvent turn{T::Turn,
                                  {static_cast<float>(e.motion.xrel) * 0.25f,
                                   static_cast<float>(-e.motion.yrel) * 0.25f},
                                  false};
          engine_->input().push(turn);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && held_) {
          held_ = false;
          if (downThisPump_ && engine_->context().app.platformKind() == PlatformKind::Mobile) {
            upPending_ = true;
            pendingX_ = e.button.x;
            pendingY_ = e.button.y;
            // It lifts a frame later but keeps the time it really lifted at.
            pendingTime_ = pointerTimes_.seconds(e);
          } else {
            pointer(T::PointerUp, e.button.x, e.button.y, pointerTimes_.seconds(e));
          }
        }
        break;
      case SDL_MOUSEWHEEL: {
        // The wheel scrolls the view under the mouse.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        pointer(T::Wheel, e.wheel.mouseX, e.wheel.mouseY, pointerTimes_.seconds(e),
                e.wheel.preciseY * flip);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        // Two fingers moving apart or together pinch (the map zooms).
        if (const float scale = pinch_.handle(e.tfinger, e.type); scale > 0) {
          detail::InputEvent p{T::Pinch, {}, true};
          p.amount = scale;
          engine_->input().push(p);
        }
        break;
      case SDL_TEXTINPUT:
        engine_->input().push(detail::InputEvent::textEvent(e.text.text));
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        key(e.key);
        break;
      default:
        break;
    }
  }
  return open;
}

}  // namespace tg::render
