// Quality levels as the window draws them, and camera pictures in the camera scenes.

#include <SDL2/SDL_image.h>
#include <epoxy/gl.h>

#include <cmath>
#include <set>

#include "platform/quality.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "render/quality_levels.h"
#include "window_rig.h"

namespace tg::rendertest {
namespace {

// Draws scenes in a real window under chosen quality levels or cameras, then judges the result
// from live renderer state or from a screenshot loaded back as pixels. Each test opens the window
// first, launches a session in it, and then loads a scene or sets a level; frames must run before
// anything is measured, because the checks look at what was drawn. Surfaces returned by the
// screenshot helper belong to the test, which frees them.
class QualityWindow : public WindowRig {
 protected:
  app::Session& launchWith(std::vector<std::string> cameras) {
    // The old session goes first; assignment alone would destroy it only after the new one had
    // launched on the same display and data directory.
    session_.reset();
    app::SessionConfig c;
    c.backend = display_.get();
    c.contentDir = TG_CONTENT_DIR;
    c.dataDir = dataDir_;
    c.cameras = std::move(cameras);
    std::vector<std::string> errors;
    session_ = app::Session::launch(c, types_, log_, trace_, errors);
    EXPECT_TRUE(session_) << (errors.empty() ? "" : errors.front());
    return *session_;
  }
  Quality& quality() {
    Quality* q = session_->engine().services().find<Quality>();
    EXPECT_TRUE(q);
    return *q;
  }
  void openScene(std::string_view name) {
    session_->engine().context().scenes.load(name);
    frames(30);
  }
  // The window's picture as RGBA rows, top first.
  SDL_Surface* shot(const std::string& name) {
    const auto file = dataDir_ / (name + ".png");
    std::filesystem::create_directories(dataDir_);
    std::string error;
    EXPECT_TRUE(window_->screenshot(file, error)) << error;
    SDL_Surface* s = IMG_Load(file.c_str());
    EXPECT_TRUE(s);
    // Fixes the layout at four bytes a pixel in R, G, B, A order whatever the PNG held; the pixel
    // readers below count on it.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return rgba;
  }
  // Rows are stepped by pitch, not by width times four, since a surface may pad its rows.
  static const std::uint8_t* pixel(SDL_Surface* s, int x, int y) {
    return static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch +
           static_cast<std::size_t>(x) * 4;
  }
  // Distinct colours on a grid over the middle third of the picture, and whether any is lit.
  static std::set<std::uint32_t> middleColours(SDL_Surface* s) {
    std::set<std::uint32_t> colours;
    // A 540x960 picture gives rows 320 to 632 and columns 90 to 438, so 27 x 30 = 810 samples.
    for (int y = s->h / 3; y < 2 * s->h / 3; y += 12)
      for (int x = s->w / 6; x < 5 * s->w / 6; x += 12) {
        const std::uint8_t* p = pixel(s, x, y);
        // Alpha is left out, so black is 0 and white is 0xffffff, the values the tests compare
        // with.
        colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
      }
    return colours;
  }
  static GLint minFilterOf(const render::GpuTexture& t) {
    GLint filter = 0;
    // The filter can only be queried on the bound texture, and this one stays bound afterwards.
    glBindTexture(GL_TEXTURE_2D, t.id);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
  }
};

TEST_F(QualityWindow, EachLevelAppliesItsSettingsToWhatIsDrawnAfterIt) {
  openWindow();
  launchMenu("EN");
  // The map: its markers and ground have edges, so the level's samples are taken.
  session_->engine().context().scenes.load(2);
  frames(5);
  int windowW = 0, windowH = 0;
  window_->pixelSize(windowW, windowH);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  struct Case {
    int level;
    float scale;
    int samples;
    int panoramaWidth;  // of a 4096-wide picture
    GLint minFilter;
  };
  // Down from the best and back up: each change re-uploads what was uploaded before it.
  const Case cases[] = {
      {5, 1.0f, 8, 4096, GL_LINEAR_MIPMAP_LINEAR},
      {4, 1.0f, 4, 4096, GL_LINEAR_MIPMAP_LINEAR},
      {3, 1.0f, 2, 2048, GL_LINEAR_MIPMAP_LINEAR},
      {2, 1.0f, 0, 2048, GL_LINEAR},
      {1, 0.75f, 0, 1024, GL_LINEAR},
      {0, 0.5f, 0, 512, GL_NEAREST},
      {3, 1.0f, 2, 2048, GL_LINEAR_MIPMAP_LINEAR},
  };
  render::Renderer& r = window_->renderer();
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    quality().setLevel(c.level);
    EXPECT_EQ(quality().level(), c.level);
    EXPECT_EQ(trace_.events().back(), "quality " + std::to_string(c.level));
    // The level and its trace event are checked straight after the call, but the sizes and samples
    // only once a frame has been drawn with them.
    frames(1);
    // At level 1 a 540x960 window is expected to render at 405x720.
    EXPECT_EQ(r.renderWidth(), static_cast<int>(std::lround(windowW * c.scale)));
    EXPECT_EQ(r.renderHeight(), static_cast<int>(std::lround(windowH * c.scale)));
    // The driver may offer fewer samples than the level asks for: with a limit of 4, level 5 must
    // use 4, not 8.
    EXPECT_EQ(r.samplesInUse(), std::min(c.samples, maxSamples));
    const render::GpuTexture& pano = r.sprite("pano_doi_kham_saeng");
    // A placeholder has its own size and filter, so the checks below would say nothing about the
    // level.
    ASSERT_FALSE(r.isPlaceholder(pano));
    EXPECT_EQ(pano.width, c.panoramaWidth);
    EXPECT_EQ(pano.height, c.panoramaWidth / 2);
    EXPECT_EQ(minFilterOf(pano), c.minFilter);
  }
  // OpenGL keeps an error flag until it is read, so this one call covers the whole loop.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(QualityWindow, OutOfRangeLevelsAreClampedAndANewLaunchStartsAtTheUsualLevel) {
  openWindow();
  launchMenu("EN");
  quality().setLevel(-4);
  EXPECT_EQ(quality().level(), 0);
  EXPECT_EQ(trace_.events().back(), "quality 0");
  quality().setLevel(99);
  EXPECT_EQ(quality().level(), 5);
  // Level 5 is still set here, so a level carried over into the new session would show.
  launch();
  EXPECT_EQ(quality().level(), render::WindowQuality::kStartLevel);
}

// Horizontal contrast summed over the picture: a blurred edge spreads the same step thinly.
double edgeEnergy(SDL_Surface* s) {
  double sum = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 1; x < s->w; ++x) {
      const auto* a = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + (x - 1) * 4;
      const double d = (a[4] + a[5] + a[6]) - (a[0] + a[1] + a[2]);
      sum += d * d;
    }
  return sum;
}

TEST_F(QualityWindow, TheBestLevelDrawsSharperTextEdgesThanTheFastest) {
  openWindow();
  launchMenu("EN");
  quality().setLevel(0);
  frames(2);
  SDL_Surface* fast = shot("level0");
  quality().setLevel(5);
  frames(2);
  SDL_Surface* best = shot("level5");
  ASSERT_TRUE(fast && best);
  ASSERT_EQ(fast->w, best->w);
  // Level 0 renders at half the window's size, which softens the text edges once enlarged; the
  // factor asks for a clear gap.
  EXPECT_GT(edgeEnergy(best), 1.3 * edgeEnergy(fast));
  SDL_FreeSurface(fast);
  SDL_FreeSurface(best);
}

TEST_F(QualityWindow, TheTestCameraShowsAsTheArSceneBackground) {
  openWindow();
  launchWith({"none"});
  openScene("ARScene");
  SDL_Surface* without = shot("ar-none");
  ASSERT_TRUE(without);
  // No camera: the background stays the clear colour.
  EXPECT_EQ(middleColours(without), std::set<std::uint32_t>{0});
  SDL_FreeSurface(without);

  launchWith({"test"});
  openScene("ARScene");
  SDL_Surface* with = shot("ar-test");
  ASSERT_TRUE(with);
  const auto colours = middleColours(with);
  // A flat background would give a single colour, so three or more show that a picture was drawn.
  EXPECT_GE(colours.size(), 3u);
  EXPECT_FALSE(colours.count(0) && colours.size() == 1);
  SDL_FreeSurface(with);
}

TEST_F(QualityWindow, CameraPicturesOnAMaterialShowOnImagesAndPlanes) {
  openWindow();
  launchWith({"test"});
  openScene("CameraPlane");
  SDL_Surface* image = shot("camera-plane");
  ASSERT_TRUE(image);
  // The surface is a white image until the camera paints it.
  const auto onImage = middleColours(image);
  EXPECT_GE(onImage.size(), 3u);
  EXPECT_FALSE(onImage.count(0xffffff) && onImage.size() == 1);
  SDL_FreeSurface(image);

  // The same session moves on to this scene, so its camera setup is reused without a new launch.
  openScene("CameraTest");
  SDL_Surface* plane = shot("camera-test");
  ASSERT_TRUE(plane);
  EXPECT_EQ(window_->cameraSurfaces().drawn(), 1);
  EXPECT_GE(middleColours(plane).size(), 3u);
  SDL_FreeSurface(plane);
}

}  // namespace
}  // namespace tg::rendertest
