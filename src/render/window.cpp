#include "render/window.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <vector>

#include "render/map_renderer.h"
#include "render/stereo.h"
#include "render/world_canvas.h"

namespace tg::render {

void WindowScreen::setOrientation(Orientation o) {
  orientation_ = o;
  if (trace_) trace_->record("orientation " + std::string(orientationName(o)));
  fitWindow();
}

void WindowScreen::fitWindow() {
  if (window_) SDL_SetWindowSize(window_, portrait() ? winW_ : winH_, portrait() ? winH_ : winW_);
}

WindowAudio::~WindowAudio() {
  for (auto& [name, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  if (open_) Mix_CloseAudio();
}

void WindowAudio::open(Log& log) {
  if (open_) return;
  auto tryOpen = [] {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  };
  if (!tryOpen()) {
    // Machines without a sound card run silent, with the real timing of every sound.
    log.write("No audio device (" + std::string(SDL_GetError()) + "); sounds play silently");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!tryOpen()) return;
  }
  open_ = true;
  if (const char* d = SDL_GetCurrentAudioDriver()) driver_ = d;
}

void WindowAudio::play(std::string_view clip) {
  if (trace_) trace_->record("sound " + std::string(clip));
  if (!open_ || clip.empty()) return;
  auto it = chunks_.find(clip);
  if (it == chunks_.end()) {
    const auto file = assetsDir_ / (std::string(clip) + ".wav");
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    // Once per file: the timeline goes on silent, its subtitles still run.
    std::error_code ec;
    if (!chunk && log_ && reported_.insert(file.string()).second)
      log_->write(std::filesystem::exists(file, ec)
                      ? "Sound cannot be decoded: " + file.string() + " (" + Mix_GetError() + ")"
                      : "Missing sound: " + file.string());
    it = chunks_.emplace(std::string(clip), chunk).first;
  }
  if (it->second) Mix_PlayChannel(-1, it->second, 0);
}

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string& error) {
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
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  const Uint32 flags = SDL_WINDOW_OPENGL | (config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  w->window_ = SDL_CreateWindow("Phu Phanawan tour guide", SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
  if (!w->window_) {
    error = SDL_GetError();
    return nullptr;
  }
  w->gl_ = SDL_GL_CreateContext(w->window_);
  if (!w->gl_) {
    error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->gl_);
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is not available";
    return nullptr;
  }
  SDL_GL_SetSwapInterval(1);
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  TTF_Init();
  const int sw = config.screenWidth > 0 ? config.screenWidth : config.width;
  const int sh = config.screenHeight > 0 ? config.screenHeight : config.height;
  w->screen_ = std::make_unique<WindowScreen>(w->window_, sw, sh, config.width, config.height);
  w->audio_ = std::make_unique<WindowAudio>(config.assetsDir);
  w->renderer_ = std::make_unique<Renderer>(config.assetsDir, findThaiFont(config.fontFile));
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

void Window::pointer(detail::InputEvent::Type type, int x, int y) {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const float sx = static_cast<float>(screen_->width()) / static_cast<float>(std::max(ww, 1));
  const float sy = static_cast<float>(screen_->height()) / static_cast<float>(std::max(wh, 1));
  // Screen pixels have their origin lower-left with y up.
  const Vec2 p{static_cast<float>(x) * sx, static_cast<float>(wh - y) * sy};
  const bool touch = engine_->context().app.platformKind() == PlatformKind::Mobile;
  engine_->input().push({type, p, touch});
}

void Window::focusAt(int x, int y) {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const Vec2 p{
      static_cast<float>(x) * static_cast<float>(screen_->width()) / std::max(ww, 1),
      static_cast<float>(wh - y) * static_cast<float>(screen_->height()) / std::max(wh, 1)};
  InputField* field = nullptr;
  for (GameObject o = engine_->layout().hitTest(p); o && !field; o = o.parent())
    field = o.get<InputField>();
  focused_ = field && field->interactable ? Ref<InputField>(field) : Ref<InputField>();
  // Text input (with the desktop's input method, so Thai can be typed) only while a field
  // has focus; otherwise the keyboard keeps its keys.
  if (focused_) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

bool Window::pumpEvents(bool forward) {
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      open = false;
      continue;
    }
    if (!forward || !engine_) continue;
    using T = detail::InputEvent::Type;
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          focusAt(e.button.x, e.button.y);
          held_ = true;
          pointer(T::PointerDown, e.button.x, e.button.y);
        }
        break;
      case SDL_MOUSEMOTION:
        // A finger only moves while it touches; a mouse moves freely.
        if (held_ || engine_->context().app.platformKind() != PlatformKind::Mobile)
          pointer(T::PointerMove, e.motion.x, e.motion.y);
        // Right-drag turns the simulated phone: a quarter degree per pixel.
        if (e.motion.state & SDL_BUTTON_RMASK)
          turnSimulatedGyroscope(*engine_, static_cast<float>(e.motion.xrel) * 0.25f,
                                 static_cast<float>(-e.motion.yrel) * 0.25f);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && held_) {
          held_ = false;
          pointer(T::PointerUp, e.button.x, e.button.y);
        }
        break;
      case SDL_TEXTINPUT:
        if (InputField* field = focused_.get()) field->insert(e.text.text);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // While a field has focus, Backspace edits it and Enter or Escape end the typing.
        if (InputField* field = focused_.get()) {
          const SDL_Keycode sym = e.key.keysym.sym;
          if (sym == SDLK_BACKSPACE || sym == SDLK_RETURN || sym == SDLK_KP_ENTER ||
              sym == SDLK_ESCAPE) {
            if (e.type == SDL_KEYDOWN && sym == SDLK_BACKSPACE) field->backspace();
            if (e.type == SDL_KEYUP && sym != SDLK_BACKSPACE) {
              focused_ = {};
              SDL_StopTextInput();
            }
            break;
          }
          if (e.type == SDL_KEYDOWN) break;  // typed keys arrive as text
        }
        // W/A/S/D by position, whatever the keyboard layout; the arrows stay the viewer's.
        using K = detail::InputEvent::Key;
        const SDL_Scancode code = e.key.keysym.scancode;
        const K key = code == SDL_SCANCODE_A   ? K::Left
                      : code == SDL_SCANCODE_D ? K::Right
                      : code == SDL_SCANCODE_W ? K::Up
                      : code == SDL_SCANCODE_S ? K::Down
                                               : K::None;
        if (key != K::None && !e.key.repeat) {
          detail::InputEvent k{T::Key, {}, false};
          k.key = key;
          k.down = e.type == SDL_KEYDOWN;
          engine_->input().push(k);
        }
        // The arrows turn the simulated phone, 5 degrees a press (held keys repeat).
        if (e.type == SDL_KEYDOWN) {
          const SDL_Keycode sym = e.key.keysym.sym;
          const float yaw = sym == SDLK_LEFT ? -5.0f : sym == SDLK_RIGHT ? 5.0f : 0.0f;
          const float pitch = sym == SDLK_UP ? 5.0f : sym == SDLK_DOWN ? -5.0f : 0.0f;
          if (yaw != 0 || pitch != 0) turnSimulatedGyroscope(*engine_, yaw, pitch);
        }
        if (e.type == SDL_KEYUP &&
            (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
             e.key.keysym.sym == SDLK_AC_BACK))
          engine_->input().push({T::Back, {}, false});
        break;
      }
      default:
        break;
    }
  }
  return open;
}

}  // namespace tg::render
