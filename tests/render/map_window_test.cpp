// The map and the guide in the real window: markers stand out from the ground, a mouse click on
// a marker goes through the window's input to the tap and opens the guide, whose subtitle draws,
// and the movement keys give the map's axes.

#include <epoxy/gl.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "location/go_drop_features.h"
#include "location/location_manager.h"
#include "platform/raycast.h"
#include "platform/ui.h"
#include "tests/render/window_rig.h"

namespace tg::rendertest {
namespace {

// The window is half the script screen's 1080x1920 pixels.
constexpr float kToWindow = 0.5f;
// The map ground's colour in the scene.
constexpr float kGround[3] = {0.82f, 0.88f, 0.78f};

class MapWindow : public WindowRig {
 protected:
  void SetUp() override {
    openWindow(assets());
    if (!window_) return;
    launchMenuOn(platform());
    session_->engine().context().scenes.load(2);
    frames(5);
    ASSERT_EQ(session_->engine().context().scenes.currentIndex(), 2);
    feed(14.090878, 99.304575);
    frames(150);
    drop_ = find<GODropFeatures>();
    ASSERT_NE(drop_, nullptr);
    ASSERT_NE(drop_->markerCollider(0), nullptr) << "no marker was placed";
  }

  virtual PlatformKind platform() const { return PlatformKind::Mobile; }
  virtual std::filesystem::path assets() { return TG_ASSETS_DIR; }
  // The rig's menu launch, on the given platform.
  void launchMenuOn(PlatformKind kind) {
    auto once = [&] {
      session_.reset();
      app::SessionConfig c;
      display_->setPlatform(kind);
      c.backend = display_.get();
      c.contentDir = TG_CONTENT_DIR;
      c.dataDir = dataDir_;
      std::vector<std::string> errors;
      session_ = app::Session::launch(c, types_, log_, trace_, errors);
      ASSERT_TRUE(session_) << (errors.empty() ? "" : errors.front());
    };
    once();
    session_->store().setInt("Tutorial", 1);
    session_->store().setString("language", "EN");
    session_->exitNormally();
    once();
    frames(10);
  }

  template <class T>
  T* find() {
    for (Component* c : session_->engine().world().components())
      if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  void feed(double lat, double lon) {
    LocationFix fix;
    fix.latitude = lat;
    fix.longitude = lon;
    fix.horizontalAccuracy = 5;
    session_->gps().feed(fix);
  }
  GameObject marker(std::size_t pin) { return drop_->markerCollider(pin)->gameObject(); }
  // The map camera moved to look at the marker from its usual height and distance.
  void lookAt(GameObject m) {
    const Vec3 p = m.worldPosition();
    session_->engine()
        .context()
        .scenes.findWithTag("MainCamera")
        .setWorldPosition({p.x, p.y + 400, p.z - 300});
    frames(1);
  }
  // Where a scene position shows in the window (pixels, lower-left origin).
  Vec2 onWindow(Vec3 p) {
    const Physics* physics = session_->engine().services().find<Physics>();
    EXPECT_NE(physics, nullptr);
    const auto at = physics ? physics->worldToScreenPoint(p) : std::nullopt;
    EXPECT_TRUE(at.has_value());
    return at ? Vec2{at->x * kToWindow, at->y * kToWindow} : Vec2{};
  }
  // The portrait window's pixels (kWindowW x kWindowH), rows bottom first.
  std::vector<std::uint8_t> drawn() { return drawnPixelsOf(kWindowW, kWindowH); }
  // Share of the pixels in a square of half-side r around c (lower-left origin) that pass.
  template <class F>
  static float share(const std::vector<std::uint8_t>& px, Vec2 c, int r, F&& pass) {
    int n = 0, all = 0;
    for (int y = static_cast<int>(c.y) - r; y <= static_cast<int>(c.y) + r; ++y)
      for (int x = static_cast<int>(c.x) - r; x <= static_cast<int>(c.x) + r; ++x) {
        if (x < 0 || y < 0 || x >= kWindowW || y >= kWindowH) continue;
        const std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * kWindowW + x) * 4;
        ++all;
        n += pass(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
      }
    return all ? static_cast<float>(n) / static_cast<float>(all) : 0;
  }
  static bool notGround(float r, float g, float b) {
    return std::fabs(r - kGround[0]) > 0.12f || std::fabs(g - kGround[1]) > 0.12f ||
           std::fabs(b - kGround[2]) > 0.12f;
  }
  // A left click at window pixels (lower-left origin) through the window's own event path.
  void click(Vec2 at) {
    auto button = [&](Uint32 type) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(at.x);
      e.button.y = kWindowH - static_cast<int>(at.y);
      e.button.windowID = SDL_GetWindowID(window_->sdl());
      SDL_PushEvent(&e);
      window_->pumpEvents(true);
    };
    button(SDL_MOUSEBUTTONDOWN);
    frames(1);
    button(SDL_MOUSEBUTTONUP);
    frames(1);
  }
  void key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.windowID = SDL_GetWindowID(window_->sdl());
    SDL_PushEvent(&e);
    window_->pumpEvents(true);
  }

  // Walks into pin 0, clicks its marker in the window and waits for the talk to start.
  void visitPinZero() {
    feed(14.0914690, 99.3058777);
    frames(20);
    ASSERT_TRUE(drop_->markerCollider(0)->enabled);
    const GameObject m = marker(0);
    lookAt(m);
    click(onWindow(m.worldPosition()));
    for (int i = 0; i < 120 && session_->engine().context().scenes.currentIndex() != 3; ++i)
      frames(1);
    ASSERT_EQ(session_->engine().context().scenes.currentIndex(), 3);
    // The talk starts after a second.
    frames(90);
    for (Component* c : session_->engine().world().components())
      if (auto* t = dynamic_cast<Text*>(c); t && t->gameObject().name() == "Subtitle")
        subtitle_ = t->gameObject();
    ASSERT_TRUE(subtitle_.valid());
  }
  // Bright pixels where the subtitle bar stands (y -520 of the 1920 canvas).
  float subtitleInk() {
    const Vec2 bar{kWindowW / 2.0f, kWindowH / 2.0f - 260};
    auto white = [](float r, float g, float b) { return r > 0.8f && g > 0.8f && b > 0.8f; };
    return share(drawn(), bar, 40, white);
  }

  GODropFeatures* drop_ = nullptr;
  GameObject subtitle_;
};

TEST_F(MapWindow, MarkerStandsOutFromTheGroundAndGoesWithIt) {
  const GameObject m = marker(0);
  lookAt(m);
  const Vec2 at = onWindow(m.worldPosition());
  // Just above the foot: the post and the figure.
  const Vec2 figure{at.x, at.y + 8};
  EXPECT_GT(share(drawn(), figure, 6, notGround), 0.4f);
  // Without the marker the same spot is ground, so the marker is what made the difference.
  m.setActive(false);
  EXPECT_LT(share(drawn(), figure, 6, notGround), 0.15f);
}

TEST_F(MapWindow, AMarkerWhoseFootIsOutOfViewStillShowsWhatReachesIn) {
  // Markers out of view are not drawn: what the view can see of one must be.
  const GameObject m = marker(0);
  lookAt(m);
  const Vec3 p = m.worldPosition();
  const GameObject camera = session_->engine().context().scenes.findWithTag("MainCamera");
  // The camera moves aside until the foot lies just past the window's right edge.
  float x = 0;
  for (float dx = 0; dx < 400; dx += 0.5f) {
    camera.setWorldPosition({p.x - dx, p.y + 400, p.z - 300});
    x = onWindow(p).x;
    if (x > kWindowW + 2) break;
  }
  ASSERT_GT(x, kWindowW + 2);
  ASSERT_LT(x, kWindowW + 12);
  // The strip along the edge where the ring and the figure reach in.
  const Vec2 edge{kWindowW - 1, onWindow(p).y + 15};
  EXPECT_GT(share(drawn(), edge, 15, notGround), 0.1f);
  m.setActive(false);
  EXPECT_LT(share(drawn(), edge, 15, notGround), 0.02f);
}

TEST_F(MapWindow, ClickOnMarkerOpensTheGuideWhichDrawsItsSubtitle) {
  visitPinZero();
  EXPECT_EQ(session_->store().getString("Pin0"), "null");
  ASSERT_FALSE(subtitle_.get<Text>()->text.empty());
  EXPECT_GT(subtitleInk(), 0.02f);
  EXPECT_EQ(count(log_.lines(), "Missing sound") + count(log_.lines(), "cannot be decoded"), 0);
  subtitle_.get<Text>()->text.clear();
  EXPECT_EQ(subtitleInk(), 0.0f);
}

// The generated assets, but with the first English voice broken.
class BrokenVoice : public MapWindow {
 protected:
  std::filesystem::path assets() override {
    dir_ = demoAssetsWith(kVoice, "RIFF not a sound at all");
    return dir_;
  }
  static constexpr const char* kVoice = "voice_guide_0_en.wav";
  std::filesystem::path dir_;
};

TEST_F(BrokenVoice, IsLoggedOnceAndTheSubtitlesRunOn) {
  visitPinZero();
  EXPECT_EQ(
      count(log_.lines(), std::string("Sound cannot be decoded: ") + (dir_ / kVoice).string()), 1);
  EXPECT_FALSE(subtitle_.get<Text>()->text.empty());
  EXPECT_GT(subtitleInk(), 0.02f);
}

// The generated assets, with the first English voice a recorded Ogg clip instead of the WAV.
class RecordedOggVoice : public BrokenVoice {
 protected:
  std::filesystem::path assets() override {
    const auto dir = BrokenVoice::assets();
    std::filesystem::remove(dir / kVoice);
    const std::string make = "sox -n -r 44100 '" + (dir / "voice_guide_0_en.ogg").string() +
                             "' synth 1.5 sine 330 2>/dev/null";
    EXPECT_EQ(std::system(make.c_str()), 0) << "sox cannot write Ogg";
    return dir;
  }
};

TEST_F(RecordedOggVoice, PlaysWithoutAnyProblem) {
  visitPinZero();
  EXPECT_EQ(count(trace_.events(), "sound voice_guide_0_en"), 1);
  EXPECT_EQ(count(log_.lines(), "Missing sound") + count(log_.lines(), "cannot be decoded"), 0);
}

TEST_F(MapWindow, ClickOnTheGroundLeavesARingThere) {
  const Vec2 at{kWindowW / 2.0f, kWindowH * 0.47f};
  auto red = [](float r, float g, float b) { return r > 0.7f && g < 0.5f && b < 0.5f; };
  EXPECT_EQ(share(drawn(), at, 10, red), 0.0f);
  click(at);
  frames(1);
  EXPECT_GT(share(drawn(), at, 10, red), 0.05f);
}

TEST_F(MapWindow, MovementKeysGiveTheMapAxes) {
  struct Case {
    SDL_Scancode code;
    float horizontal, vertical;
  };
  const Case cases[] = {{SDL_SCANCODE_D, 1, 0},
                        {SDL_SCANCODE_A, -1, 0},
                        {SDL_SCANCODE_W, 0, 1},
                        {SDL_SCANCODE_S, 0, -1},
                        // The arrows belong to the viewer's gyroscope.
                        {SDL_SCANCODE_RIGHT, 0, 0},
                        {SDL_SCANCODE_UP, 0, 0}};
  const Input& in = session_->engine().input();
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.code));
    key(c.code, true);
    frames(1);
    EXPECT_EQ(in.axis("Horizontal"), c.horizontal);
    EXPECT_EQ(in.axis("Vertical"), c.vertical);
    key(c.code, false);
    frames(1);
    EXPECT_EQ(in.axis("Horizontal"), 0);
    EXPECT_EQ(in.axis("Vertical"), 0);
  }
  // Opposite keys held together cancel out.
  key(SDL_SCANCODE_A, true);
  key(SDL_SCANCODE_D, true);
  frames(1);
  EXPECT_EQ(in.axis("Horizontal"), 0);
  key(SDL_SCANCODE_A, false);
  frames(1);
  EXPECT_EQ(in.axis("Horizontal"), 1);
  key(SDL_SCANCODE_D, false);
}

// Off the phone, with the location services off, the keys walk the visitor.
class MapWindowDesktop : public MapWindow {
 protected:
  PlatformKind platform() const override { return PlatformKind::Desktop; }
};

TEST_F(MapWindowDesktop, HeldKeyWalksTheVisitorOnTheMap) {
  auto* manager = find<LocationManager>();
  ASSERT_NE(manager, nullptr);
  manager->useLocationServices = false;
  frames(2);
  const Coordinates before = manager->currentLocation;
  key(SDL_SCANCODE_W, true);
  frames(60);
  key(SDL_SCANCODE_W, false);
  frames(1);
  // North: the latitude grows, the longitude stays.
  EXPECT_GT(manager->currentLocation.latitude, before.latitude);
  EXPECT_NEAR(manager->currentLocation.longitude, before.longitude, 1e-9);
}

}  // namespace
}  // namespace tg::rendertest
