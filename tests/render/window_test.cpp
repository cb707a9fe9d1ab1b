// The window as a launch sees it: steady frames do no work twice, missing pictures are
// reported once, the mouse and keys reach the pointer path, the screen turns.

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "content/button_route_info.h"
#include "content/info_panel_manager.h"
#include "platform/ui.h"
#include "platform/ui_extra.h"
#include "render/jpeg_codec.h"
#include "sound_files.h"
#include "temp_dir.h"
#include "window_rig.h"

namespace tg::rendertest {
namespace {

// Sound files that arrive when the test says so, as the web app's voices are fetched.
struct ArrivingFiles final : render::OnDemandFiles {
  std::map<std::string, State> states;
  int asks = 0;
  State want(const std::filesystem::path& file, std::string& error) override {
    ++asks;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return State::Here;
    // By file name, else by name without extension.
    const std::string name =
        states.count(file.filename().string()) ? file.filename().string() : file.stem().string();
    const State s = states.count(name) ? states[name] : State::Coming;
    if (s == State::Failed) error = "HTTP 404";
    return s;
  }
  std::string unavailableNotice() const override { return "offline"; }
};

// Polls as frames do until that many sounds play (a sound is decoded off the frame).
bool pollUntilPlaying(render::WindowAudio& audio, int playing) {
  for (int i = 0; i < 2000 && Mix_Playing(-1) != playing; ++i) {
    audio.poll();
    SDL_Delay(1);
  }
  return Mix_Playing(-1) == playing;
}

TEST(WindowAudio, ASoundFetchedOnDemandStartsWhenItArrivesAndAFailedOneIsMissing) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testsupport::TempDir assets("tg-audio");
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  ArrivingFiles files;
  files.states["voice_gone"] = render::OnDemandFiles::State::Failed;
  {
    render::WindowAudio audio(assets.path);
    audio.open(log);
    audio.bind(&trace, &log);
    audio.setOnDemand(&files);
    audio.play("voice_late");
    audio.play("voice_late");  // asked again while it comes: still one start
    audio.poll();
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_GT(files.asks, 0);
    // Three seconds of silence arrive: long enough to be still playing when looked at.
    std::ofstream(assets.path / "voice_late.wav", std::ios::binary)
        << testsupport::wavHeader({.rate = 8000, .bits = 8, .dataBytes = 24000})
        << std::string(24000, '\x80');
    // It is decoded off the frame and starts once it is ready.
    EXPECT_TRUE(pollUntilPlaying(audio, 1));
    audio.poll();
    EXPECT_EQ(Mix_Playing(-1), 1);

    // One that cannot be fetched (offline) is named once; the next talk asks for it again and
    // plays it once a fetch works.
    audio.play("voice_gone");
    audio.play("voice_gone");
    const std::string missing =
        "Missing sound: " + (assets.path / "voice_gone.wav").string() + " (HTTP 404)";
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), missing), 1);
    files.states.erase("voice_gone");
    std::filesystem::copy_file(std::filesystem::path(TG_ASSETS_DIR) / "click.wav",
                               assets.path / "voice_gone.wav");
    Mix_HaltChannel(-1);
    audio.play("voice_gone");
    EXPECT_TRUE(pollUntilPlaying(audio, 1));
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Clips whose headers say they are too large or too long are refused before the decoder reads
// them (a broken header is told as a clip that cannot be decoded): one log line each, no
// sound, and the voices that are fine still play.
TEST(WindowAudio, ClipsBeyondTheLimitsAreRefusedWithOneLineAndOthersStillPlay) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testsupport::TempDir assets("tg-audio-limits");
  struct Case {
    const char* clip;
    std::string header;
    std::uint64_t fileBytes;
    const char* reason;
  };
  const Case cases[] = {
      {"voice_huge", testsupport::wavHeader({.dataBytes = (260u << 20) - 44}), 260u << 20,
       "is 260 MiB, over the limit of 16 MiB"},
      {"voice_long", testsupport::wavHeader({.rate = 8000, .bits = 8, .dataBytes = 8000 * 60 * 20}),
       44 + 8000 * 60 * 20, "lasts 20 min, over the limit of 10 min"},
  };
  for (const auto& c : cases) {
    const auto file = assets.path / (std::string(c.clip) + ".wav");
    std::ofstream(file, std::ios::binary) << c.header;
    std::filesystem::resize_file(file, c.fileBytes);  // sparse past the header
  }
  // Three seconds of silence: still playing when the refusals have been looked at.
  {
    std::ofstream fine(assets.path / "voice_fine.wav", std::ios::binary);
    fine << testsupport::wavHeader({.rate = 8000, .bits = 8, .dataBytes = 24000})
         << std::string(24000, '\x80');
  }
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  {
    render::WindowAudio audio(assets.path);
    audio.open(log);
    audio.bind(&trace, &log);
    for (const auto& c : cases) {
      audio.play(c.clip);
      audio.play(c.clip);
    }
    audio.play("voice_fine");
    std::vector<std::string> lines;
    for (const auto& c : cases)
      lines.push_back("Sound refused: " + (assets.path / (std::string(c.clip) + ".wav")).string() +
                      ": " + c.reason + "; the talk goes on with its subtitles");
    const auto logged = [&](const std::string& line) {
      return std::count(log.lines().begin(), log.lines().end(), line);
    };
    // Decoding is off the frame: polled as frames do until every clip has been looked at.
    const auto until = SDL_GetTicks64() + 20'000;
    while (SDL_GetTicks64() < until &&
           (Mix_Playing(-1) == 0 ||
            !std::all_of(lines.begin(), lines.end(), [&](const auto& l) { return logged(l); }))) {
      audio.poll();
      SDL_Delay(1);
    }
    for (int i = 0; i < 10; ++i) audio.poll();
    EXPECT_EQ(Mix_Playing(-1), 1);
    for (const auto& line : lines) EXPECT_EQ(logged(line), 1) << line;
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Finds the first label whose whole text equals content, or null, so callers check the result
// before they use it.
Text* textShowing(app::Session& s, const std::string& content) {
  for (Component* c : s.engine().world().components())
    if (auto* t = dynamic_cast<Text*>(c); t && t->text == content) return t;
  return nullptr;
}

TEST_F(WindowRig, SteadyMenuFrameUploadsAndShapesNothing) {
  openWindow();
  launchMenu("EN");
  ASSERT_EQ(session_->engine().currentIndex(), 1);
  const render::RenderCounters before = render::counters();
  frames(30);
  EXPECT_EQ(render::counters().uploads, before.uploads);
  EXPECT_EQ(render::counters().shaping, before.shaping);

  // One changed label is shaped and uploaded again; the rest stay as they were.
  Text* routes = textShowing(*session_, "Routes");
  ASSERT_TRUE(routes);
  routes->text = "Routes and trails";
  frames(1);
  EXPECT_EQ(render::counters().uploads, before.uploads + 1);
  EXPECT_GT(render::counters().shaping, before.shaping);
  const render::RenderCounters after = render::counters();
  frames(5);
  EXPECT_EQ(render::counters().uploads, after.uploads);
  EXPECT_EQ(render::counters().shaping, after.shaping);

  // A fade draws the same letters; a new colour draws them again.
  routes->color.a = 0.5f;
  frames(2);
  EXPECT_EQ(render::counters().uploads, after.uploads);
  routes->color.r = routes->color.r > 0.5f ? 0 : 1;
  frames(2);
  EXPECT_EQ(render::counters().uploads, after.uploads + 1);
}

// A camera's picture: 4x4 grey pixels, a new frame when told.
class FakeFeed final : public DynamicTexture {
 public:
  int width() const override { return 4; }
  int height() const override { return 4; }
  std::uint64_t frameNumber() const override { return frame; }
  std::span<const std::uint8_t> pixels() override { return pixels_; }
  // Raising this number is the sole sign of a new picture. The pixels stay the same, so the
  // uploads counted in the test follow the number and not the content.
  std::uint64_t frame = 1;

 private:
  // 4 x 4 pixels of four bytes each make 64 bytes; the value 200 fills the alpha byte too.
  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(64, 200);
};

TEST_F(WindowRig, CameraPicturesAreUploadedOncePerNewFrame) {
  openWindow();
  launchMenu("EN");
  detail::Engine& engine = session_->engine();
  // The holder goes under the main canvas so that it is part of what the frames draw.
  const GameObject holder = engine.create("Feed", engine.findWithTag("MainCanvas"));
  auto* raw = dynamic_cast<RawImage*>(engine.addComponent(holder, "RawImage"));
  ASSERT_TRUE(raw);
  auto feed = std::make_shared<FakeFeed>();
  raw->texture = feed;
  const auto start = render::counters().uploads;
  frames(3);
  // Three frames with frame number 1 cost one upload; the three after the change to 2 cost one
  // more.
  EXPECT_EQ(render::counters().uploads, start + 1);
  feed->frame = 2;
  frames(3);
  EXPECT_EQ(render::counters().uploads, start + 2);
}

TEST_F(WindowRig, APictureFetchedOnDemandShowsWhenItArrivesAndAFailedOneIsNamedOnce) {
  const auto assets = emptyAssets();
  openWindow(assets);
  launch();
  ArrivingFiles files;
  files.states["photo_gone"] = render::OnDemandFiles::State::Failed;
  render::Renderer& r = window_->renderer();
  r.setOnDemand(&files);
  // Drawn as nothing while it comes, not as the missing-picture pattern.
  const render::GpuTexture& coming = r.sprite("photo_late");
  EXPECT_FALSE(r.isPlaceholder(coming));
  EXPECT_TRUE(r.picturesComing());
  // While it comes the screen is drawn again even though nothing else changed.
  window_->changedSinceLastDraw();
  EXPECT_TRUE(window_->changedSinceLastDraw());
  std::filesystem::copy_file(std::filesystem::path(TG_ASSETS_DIR) / "button.png",
                             assets / "photo_late.png");
  const render::GpuTexture& arrived = r.sprite("photo_late");
  EXPECT_FALSE(r.isPlaceholder(arrived));
  EXPECT_NE(arrived.id, coming.id);

  // One that cannot be fetched (offline) is the placeholder, named once, and asked for again
  // while it is drawn: once a fetch works it shows.
  EXPECT_TRUE(r.isPlaceholder(r.sprite("photo_gone")));
  EXPECT_TRUE(r.isPlaceholder(r.sprite("photo_gone")));
  EXPECT_EQ(count(log_.lines(),
                  "Missing picture: " + (assets / "photo_gone.png").string() + " (HTTP 404)"),
            1);
  files.states.erase("photo_gone");
  std::filesystem::copy_file(std::filesystem::path(TG_ASSETS_DIR) / "button.png",
                             assets / "photo_gone.png");
  EXPECT_FALSE(r.isPlaceholder(r.sprite("photo_gone")));

  // A pack's own photo is a JPEG: asked for once there is no PNG of its name, and shown.
  files.states["photo_camera.png"] = render::OnDemandFiles::State::Failed;
  EXPECT_FALSE(r.isPlaceholder(r.sprite("photo_camera")));
  EXPECT_TRUE(r.picturesComing());
  const std::vector<std::uint8_t> grey(8 * 8 * 4, 128);
  std::string error;
  const auto jpeg = render::encodeJpeg(grey.data(), 8, 8, 8 * 4, 90, error);
  ASSERT_FALSE(jpeg.empty()) << error;
  std::ofstream(assets / "photo_camera.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  const render::GpuTexture& photo = r.sprite("photo_camera");
  EXPECT_FALSE(r.isPlaceholder(photo));
  EXPECT_EQ(photo.width, 8);
}

TEST_F(WindowRig, MissingPicturesAreNamedOnceAndTheSceneStillWorks) {
  const auto empty = emptyAssets();
  openWindow(empty);
  launch();
  frames(20);
  // Twenty frames have drawn the scene by now, so a message written on each draw would be counted
  // many times.
  EXPECT_EQ(count(log_.lines(), "Missing picture: " + (empty / "tutorial_1.png").string()), 1);
  // The visitor can still go on.
  for (Component* c : session_->engine().world().components())
    if (auto* b = dynamic_cast<Button*>(c);
        b && b->onClick.handler && b->onClick.handler->name == "OnButtonSkip")
      b->click();
  frames(2);
  EXPECT_EQ(session_->engine().currentIndex(), 1);
}

TEST_F(WindowRig, MouseIsOneTouchThroughThePointerPath) {
  openWindow();
  launch();
  frames(2);
  // The Skip button sits low on the left: find it on the window, which is y-down.
  GameObject skip;
  for (Component* c : session_->engine().world().components())
    if (auto* b = dynamic_cast<Button*>(c);
        b && b->onClick.handler && b->onClick.handler->name == "OnButtonSkip")
      skip = b->gameObject();
  const auto rect = session_->engine().layout().screenRect(skip);
  ASSERT_TRUE(rect);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_->sdl(), &ww, &wh);
  // Window pixels per layout unit, with the layout 1080 units wide. In a window 540 pixels wide it
  // is 0.5, so a centre at x 200 is clicked at pixel 100.
  const float k = static_cast<float>(ww) / 1080.0f;
  const int x = static_cast<int>(rect->centre().x * k);
  // Layout y grows upwards and SDL's downwards, hence the subtraction: in a window 960 high at
  // scale 0.5, a centre at y 300 becomes 960 - 150 = 810.
  const int y = wh - static_cast<int>(rect->centre().y * k);
  // Press and release are both queued before the window is pumped, as in a click quicker than one
  // frame.
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  ASSERT_TRUE(window_->pumpEvents(true));
  EXPECT_TRUE(session_->engine().input().hasQueued());
  frames(1);
  // The quick click's finger lifts in a frame of its own, so its touch began in the one before.
  EXPECT_EQ(session_->engine().input().touch(0).phase, TouchPhase::Began);
  // This pump and the frames after it let the release through. The finished click leaves the
  // tutorial for scene 1 and stores that it was seen.
  ASSERT_TRUE(window_->pumpEvents(true));
  frames(2);
  EXPECT_EQ(session_->engine().currentIndex(), 1);
  EXPECT_EQ(session_->store().getInt("Tutorial"), 1);
}

TEST_F(WindowRig, TheMouseWheelScrollsTheViewUnderThePointer) {
  openWindow();
  launchMenu("EN");
  ButtonRouteInfo* entry = nullptr;
  InfoPanelManager* panel = nullptr;
  for (Component* c : session_->engine().world().components()) {
    // The first route button is kept, and the last panel if there are several.
    if (auto* b = dynamic_cast<ButtonRouteInfo*>(c); b && !entry) entry = b;
    if (auto* p = dynamic_cast<InfoPanelManager*>(c)) panel = p;
  }
  ASSERT_TRUE(entry && panel);
  // Opening without the animation lets two frames be enough before the bar is read.
  entry->OnButtonInfoWithoutAnimation();
  frames(2);
  ScrollBar* bar = panel->scrollbarInfo.get();
  ASSERT_NE(bar, nullptr);
  // A value of 1 is the top of the text, so scrolling down lowers it.
  ASSERT_FLOAT_EQ(bar->value(), 1);
  // A failed ASSERT in here ends the lambda and not the test, which then goes on to its own
  // checks.
  auto wheelAt = [this](GameObject over, float notches) {
    const auto rect = session_->engine().layout().screenRect(over);
    ASSERT_TRUE(rect);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_->sdl(), &ww, &wh);
    const float k = static_cast<float>(ww) / 1080.0f;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // The wheel event carries both a whole and a fractional step, and both are filled in alike, as
    // SDL does for a plain wheel.
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    // The pointer's place travels in the event itself, so no mouse motion has to be sent first.
    e.wheel.mouseX = static_cast<int>(rect->centre().x * k);
    e.wheel.mouseY = wh - static_cast<int>(rect->centre().y * k);
    SDL_PushEvent(&e);
    ASSERT_TRUE(window_->pumpEvents(true));
    frames(1);
  };
  // Towards the user over the text: the pages move up and the bar down from the top.
  wheelAt(panel->contentInfo.parent(), -1);
  const float scrolled = bar->value();
  EXPECT_LT(scrolled, 1);
  // Over the slideshow, the text stays where it is.
  wheelAt(panel->contentImage.parent(), -1);
  EXPECT_FLOAT_EQ(bar->value(), scrolled);
}

TEST_F(WindowRig, EscapeAndBackspaceAreTheBackKeyAndClosingEndsTheLoop) {
  openWindow();
  launch();
  // A key release alone is sent, without a press, because the back key is read on release. Each
  // key gets a frame of its own so that the second check cannot pass on the first key's release.
  for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_BACKSPACE}) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    ASSERT_TRUE(window_->pumpEvents(true));
    frames(1);
    EXPECT_TRUE(session_->engine().input().backKeyReleased()) << SDL_GetKeyName(key);
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // False is the signal to leave the main loop; the pumps before it returned true.
  EXPECT_FALSE(window_->pumpEvents(true));
}

TEST_F(WindowRig, TurningTheScreenSwapsTheWindowAndBack) {
  openWindow();
  launch();
  Screen& screen = session_->engine().context().screen;
  screen.setOrientation(Orientation::LandscapeLeft);
  EXPECT_EQ(screen.width(), 1920);
  EXPECT_EQ(screen.height(), 1080);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_->sdl(), &w, &h);
  // Only the shape is compared, since the real window may be scaled down from 1080 x 1920, while
  // the Screen reports the full size exactly.
  EXPECT_GT(w, h);
  EXPECT_EQ(count(trace_.events(), "orientation landscape-left"), 1);
  screen.setOrientation(Orientation::Portrait);
  SDL_GetWindowSize(window_->sdl(), &w, &h);
  EXPECT_LT(w, h);
  EXPECT_EQ(screen.width(), 1080);
}

}  // namespace
}  // namespace tg::rendertest
