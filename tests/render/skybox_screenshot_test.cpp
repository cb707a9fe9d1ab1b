// The viewer's skybox in the real window: what is on screen must be the named panorama, seen
// through the camera and turned by its rotation. The reference is worked out here from the
// generated JPEG itself, pixel by pixel, so no golden image is kept.

#include <SDL2/SDL_image.h>
#include <epoxy/gl.h>
#include <turbojpeg.h>

#include <cmath>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>
#include <map>
#include <set>

#include "platform/camera.h"
#include "platform/quality.h"
#include "platform/skybox.h"
#include "render/panorama_loader.h"
#include "render/skybox_renderer.h"
#include "window_rig.h"

namespace tg::rendertest {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
  const std::uint8_t* at(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// The panorama as the generator wrote it, decoded with the accurate settings.
Rgb readJpeg(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  Rgb img;
  tjhandle tj = tjInitDecompress();
  int sub = 0, cs = 0;
  if (tjDecompressHeader3(tj, bytes.data(), bytes.size(), &img.width, &img.height, &sub, &cs) ==
      0) {
    img.pixels.resize(static_cast<std::size_t>(img.width) * img.height * 3);
    tjDecompress2(tj, bytes.data(), bytes.size(), img.pixels.data(), img.width, 0, img.height,
                  TJPF_RGB, 0);
  }
  tjDestroy(tj);
  return img;
}

class SkyboxWindow : public WindowRig {
 protected:
  // Launches straight into the viewer showing the named panorama, the overlays out of the way,
  // and waits for the panorama to be on screen; a quality level given is set before the viewer.
  void openViewer(const char* panorama, int qualityLevel = -1) {
    launch();
    auto& store = session_->store();
    store.setInt("Tutorial", 1);
    store.setString("language", "EN");
    store.setInt("First", 1);
    store.setString("NameImage", panorama);
    session_->exitNormally();
    launch();
    if (qualityLevel >= 0) session_->engine().services().find<Quality>()->setLevel(qualityLevel);
    frames(10);
    session_->engine().context().scenes.load(4);
    frames(3);
    waitForSky(panorama);
    // As the menu does before it loads the viewer; the whole landscape window is checked.
    session_->engine().context().screen.setOrientation(Orientation::LandscapeLeft);
    int w = 0, h = 0;
    window_->pixelSize(w, h);
    EXPECT_GT(w, h) << "the viewer draws in landscape";
    for (detail::Node* n : session_->engine().world().roots())
      if (n->name == "CanvasUI" || n->name == "CanvasTutorial" || n->name == "CanvasCover")
        session_->engine().world().handle(n).setActive(false);
    frames(2);
  }
  render::SkyboxRenderer& sky() { return window_->renderer().skybox(); }
  Material& material() { return session_->engine().context().services.find<Skybox>()->material(); }
  void waitForSky(const std::string& name) {
    for (int i = 0; i < 600 && (sky().shown() != name || sky().loading()); ++i) frames(1);
    ASSERT_EQ(sky().shown(), name);
  }

  // The window's pixels, rows bottom first; the frame is shown as well.
  std::vector<std::uint8_t> grab(int& w, int& h) {
    auto px = drawnPixels(w, h);
    window_->present();
    return px;
  }

  // Mean difference (0..1) between the screen and the panorama turned by rotation, seen
  // through the scene's enabled camera, over a grid of pixels.
  float differenceFrom(const Rgb& pano, float rotation) {
    int w = 0, h = 0;
    const auto px = grab(w, h);
    const Camera* cam = nullptr;
    for (Component* c : session_->engine().world().components())
      if (auto* k = dynamic_cast<const Camera*>(c);
          k && k->enabled && k->gameObject().activeInHierarchy())
        cam = k;
    EXPECT_TRUE(cam);
    if (!cam) return 1;
    const Quat q = cam->gameObject().worldRotation();
    const Vec3 f = q.rotate({0, 0, 1}), u = q.rotate({0, 1, 0});
    const glm::mat4 view =
        glm::lookAtLH(glm::vec3(0), glm::vec3(f.x, f.y, f.z), glm::vec3(u.x, u.y, u.z));
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(cam->fieldOfView),
                                                 static_cast<float>(w) / h, 0.1f, 5000.0f);
    const glm::mat4 inv = glm::inverse(proj * glm::mat4(glm::mat3(view)));
    double sum = 0;
    int n = 0;
    for (int gy = 1; gy < 40; ++gy)
      for (int gx = 1; gx < 24; ++gx) {
        const int x = gx * w / 24, y = gy * h / 40;  // y from the bottom, as OpenGL reads
        const glm::vec4 far = inv * glm::vec4((x + 0.5f) / w * 2 - 1, (y + 0.5f) / h * 2 - 1, 1, 1);
        const glm::vec3 d = glm::normalize(glm::vec3(far) / far.w);
        const double lon = std::atan2(d.x, d.z) - glm::radians(rotation);
        const double lat = std::asin(d.y);
        double uu = lon / (2 * M_PI) + 0.5;
        uu -= std::floor(uu);
        const int sx = std::min(pano.width - 1, static_cast<int>(uu * pano.width));
        const int sy =
            std::clamp(static_cast<int>((0.5 - lat / M_PI) * pano.height), 0, pano.height - 1);
        const std::uint8_t* want = pano.at(sx, sy);
        const std::uint8_t* got = px.data() + (static_cast<std::size_t>(y) * w + x) * 4;
        for (int c = 0; c < 3; ++c) sum += std::abs(int(want[c]) - int(got[c])) / 255.0;
        n += 3;
      }
    return static_cast<float>(sum / n);
  }
};

TEST_F(SkyboxWindow, ShowsTheNamedPanoramaTurnedByItsRotation) {
  openWindow();
  if (!window_) return;
  openViewer("pano_tham_phra_chan");
  ASSERT_FLOAT_EQ(material().getFloat("_Rotation"), 180);
  const Rgb pano = readJpeg(fs::path(TG_ASSETS_DIR) / "pano_tham_phra_chan.jpg");
  ASSERT_GT(pano.width, 0);
  const float right = differenceFrom(pano, 180);
  EXPECT_LT(right, 0.03f);
  // The same picture unturned, or turned the other way round, is clearly another view.
  EXPECT_GT(differenceFrom(pano, 0), 2 * right + 0.01f);
}

TEST_F(SkyboxWindow, FollowsTheMaterialsRotationAndTexture) {
  openWindow();
  if (!window_) return;
  openViewer("pano_tham_phra_chan");
  struct Case {
    const char* texture;
    float rotation;
  };
  // Quarter turns both ways, and a turn that puts the ±180° line across the view.
  for (const Case c : {Case{"pano_khao_mek_lom", 90}, Case{"pano_khao_mek_lom", 270},
                       Case{"pano_mother_shrine", 180 + 5}}) {
    SCOPED_TRACE(std::string(c.texture) + " " + std::to_string(c.rotation));
    material().setTexture("_Tex", Texture{c.texture});
    material().setFloat("_Rotation", c.rotation);
    waitForSky(c.texture);
    const Rgb pano = readJpeg(fs::path(TG_ASSETS_DIR) / (std::string(c.texture) + ".jpg"));
    const float right = differenceFrom(pano, c.rotation);
    EXPECT_LT(right, 0.03f);
    EXPECT_GT(differenceFrom(pano, c.rotation + 90), 2 * right + 0.01f);
  }
}

TEST_F(SkyboxWindow, ABrokenPanoramaLeavesTheSkyAsItWasAndIsLoggedOnce) {
  // The demo's pictures beside one that is not a picture at all.
  const fs::path assets = demoAssetsWith("pano_broken.jpg", "\xff\xd8\xff\xe0 not a picture");
  openWindow(assets);
  if (!window_) return;
  openViewer("pano_tham_phra_chan");
  const Rgb pano = readJpeg(fs::path(TG_ASSETS_DIR) / "pano_tham_phra_chan.jpg");
  material().setTexture("_Tex", Texture{"pano_broken"});
  material().setFloat("_Rotation", 90);
  // Frames go on while the loader thread tries the file.
  for (int i = 0;
       i < 600 && sky().loader().state("pano_broken") != render::PanoramaLoader::State::Failed; ++i)
    frames(1);
  EXPECT_EQ(sky().loader().state("pano_broken"), render::PanoramaLoader::State::Failed);
  EXPECT_EQ(sky().shown(), "pano_tham_phra_chan");
  EXPECT_LT(differenceFrom(pano, 180), 0.03f);
  frames(30);
  EXPECT_EQ(count(log_.lines(), "Broken panorama: " + (assets / "pano_broken.jpg").string()), 1);
  // Still usable: the next good panorama shows.
  material().setTexture("_Tex", Texture{"pano_khao_mek_lom"});
  waitForSky("pano_khao_mek_lom");
}

TEST_F(SkyboxWindow, APanoramaLargerThanTheQualityLimitIsShrunkNotRefused) {
  openWindow();
  if (!window_) return;
  // Level 1 limits pictures to 1024 pixels a side.
  openViewer("pano_tham_phra_chan", 1);
  const Rgb pano = readJpeg(fs::path(TG_ASSETS_DIR) / "pano_tham_phra_chan.jpg");
  const render::PanoramaTexture* t = sky().loader().texture("pano_tham_phra_chan");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 1024);
  EXPECT_EQ(t->height, 512);
  EXPECT_LT(differenceFrom(pano, 180), 0.05f);
}

}  // namespace
}  // namespace tg::rendertest

namespace tg::rendertest {
namespace {

// A picture whose every pixel tells where it came from: red by column, green by row.
std::vector<std::uint8_t> gradient(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      px[(static_cast<std::size_t>(y) * w + x) * 3 + 0] =
          static_cast<std::uint8_t>(x * 255 / (w - 1));
      px[(static_cast<std::size_t>(y) * w + x) * 3 + 1] =
          static_cast<std::uint8_t>(y * 255 / (h - 1));
      px[(static_cast<std::size_t>(y) * w + x) * 3 + 2] = 128;
    }
  return px;
}

std::filesystem::path writeJpeg(const std::string& name, int w, int h) {
  const auto px = gradient(w, h);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, px.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 95, 0);
  const auto file =
      std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()) + ".jpg");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(tj);
  return file;
}

TEST_F(SkyboxWindow, ATruncatedPanoramaShowsWhatDecodedAndIsLogged) {
  const fs::path assets = fs::temp_directory_path() / ("tg-sky-cut-" + std::to_string(::getpid()));
  fs::remove_all(assets);
  fs::create_directories(assets);
  for (const auto& e : fs::directory_iterator(TG_ASSETS_DIR))
    fs::create_symlink(e.path(), assets / e.path().filename());
  {
    std::ifstream in(fs::path(TG_ASSETS_DIR) / "pano_khao_mek_lom.jpg", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(assets / "pano_cut.jpg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  openWindow(assets);
  if (!window_) {
    fs::remove_all(assets);
    return;
  }
  openViewer("pano_tham_phra_chan");
  material().setTexture("_Tex", Texture{"pano_cut"});
  waitForSky("pano_cut");
  const std::string prefix = "Broken panorama: " + (assets / "pano_cut.jpg").string() + ": ";
  int logged = 0;
  for (const auto& line : log_.lines()) logged += line.starts_with(prefix) ? 1 : 0;
  EXPECT_EQ(logged, 1);
  fs::remove_all(assets);
}

TEST(PanoramaDecoding, JpegDecodesToRgbaAndShrinksToTheLimit) {
  const auto file = writeJpeg("tg-grad-", 512, 256);
  struct Case {
    int limit, width, height;
  };
  // No limit, a limit the decoder's own scaling meets, one it does not (area averaging after).
  for (const Case c : {Case{0, 512, 256}, Case{256, 256, 128}, Case{200, 200, 100}}) {
    SCOPED_TRACE(c.limit);
    std::string error;
    const render::RgbaImage img = render::decodePicture(file, c.limit, error);
    ASSERT_EQ(img.width, c.width) << error;
    ASSERT_EQ(img.height, c.height);
    ASSERT_EQ(img.pixels.size(), static_cast<std::size_t>(c.width) * c.height * 4);
    // Corners keep their colours and alpha is opaque: nothing flipped or swapped.
    const auto* last = img.pixels.data() + img.pixels.size() - 4;
    EXPECT_LT(img.pixels[0], 20);
    EXPECT_LT(img.pixels[1], 20);
    EXPECT_GT(last[0], 235);
    EXPECT_GT(last[1], 235);
    EXPECT_NEAR(last[2], 128, 10);
    EXPECT_EQ(last[3], 255);
  }
  std::filesystem::remove(file);
}

TEST(PanoramaDecoding, OtherFormatsAndBrokenFilesAreTold) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tg-pics-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
  ASSERT_EQ(IMG_SavePNG(s, (dir / "green.png").c_str()), 0);
  SDL_FreeSurface(s);
  std::ofstream(dir / "junk.jpg", std::ios::binary) << "\xff\xd8\xff\xe0 truncated";
  std::ofstream(dir / "empty.png", std::ios::binary);

  std::string error;
  const render::RgbaImage png = render::decodePicture(dir / "green.png", 16, error);
  ASSERT_EQ(png.width, 16) << error;
  EXPECT_EQ(png.height, 8);
  EXPECT_EQ(png.pixels[1], 200);
  for (const char* bad : {"junk.jpg", "empty.png", "missing.jpg"}) {
    std::string why;
    EXPECT_TRUE(render::decodePicture(dir / bad, 0, why).empty()) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
  std::filesystem::remove_all(dir);
}

TEST(PanoramaDecoding, ShrinkingAveragesAreas) {
  render::RgbaImage img{4, 2, {}};
  // Two columns of black, two of white: halved, each output pixel is one of them, not a blend.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 4; ++c) img.pixels.push_back(x < 2 ? 0 : 255);
  const render::RgbaImage half = render::fitInto(img, 2);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.pixels[0], 0);
  EXPECT_EQ(half.pixels[4], 255);
  // A limit above the picture leaves it alone.
  EXPECT_EQ(render::fitInto(img, 8).width, 4);
}

}  // namespace
}  // namespace tg::rendertest

namespace tg::rendertest {
namespace {

// Files fetched on demand, as the browser's are: a name here arrives after some asks, one
// listed as gone fails.
struct FakeFetch final : render::OnDemandFiles {
  std::map<std::string, int> asksUntilHere;
  std::set<std::string> gone;
  std::map<std::string, int> asked;
  State want(const fs::path& file, std::string& error) override {
    const std::string name = file.stem().string();
    ++asked[name];
    if (gone.count(name)) {
      error = "HTTP 404";
      return State::Failed;
    }
    return asked[name] > asksUntilHere[name] ? State::Here : State::Coming;
  }
  std::string unavailableNotice() const override { return "offline"; }
};

TEST_F(SkyboxWindow, WithoutThreadsAFetchedPanoramaDecodesAStripAFrameAndShows) {
  openWindow();
  if (!window_) return;
  FakeFetch fetch;
  fetch.asksUntilHere["pano_tham_phra_chan"] = 5;
  fetch.gone.insert("pano_gone");
  sky().loader().decodeInFrames();
  sky().loader().setOnDemand(&fetch);
  // No time to spare: one strip of restart intervals a frame.
  sky().loader().setUploadBudget(std::chrono::microseconds(0));
  openViewer("pano_tham_phra_chan");
  EXPECT_GT(fetch.asked["pano_tham_phra_chan"], 5);
  const Rgb pano = readJpeg(fs::path(TG_ASSETS_DIR) / "pano_tham_phra_chan.jpg");
  EXPECT_LT(differenceFrom(pano, 180), 0.03f);

  // Decoding takes many frames, each of which still runs; the sky stays as it was meanwhile.
  material().setTexture("_Tex", Texture{"pano_khao_mek_lom"});
  int loadingFrames = 0;
  for (; loadingFrames < 2000 && (sky().shown() != "pano_khao_mek_lom" || sky().loading());
       ++loadingFrames) {
    if (sky().shown() != "pano_tham_phra_chan" && sky().shown() != "pano_khao_mek_lom") break;
    frames(1);
  }
  EXPECT_EQ(sky().shown(), "pano_khao_mek_lom");
  EXPECT_GT(loadingFrames, 20);

  // A fetch that fails (offline) is logged once and the sky stays as it was; the file is asked
  // for again while it is wanted, and shows once a fetch works again.
  material().setTexture("_Tex", Texture{"pano_gone"});
  frames(30);
  EXPECT_EQ(sky().loader().state("pano_gone"), render::PanoramaLoader::State::Unfetched);
  EXPECT_TRUE(sky().unfetched());
  EXPECT_EQ(sky().shown(), "pano_khao_mek_lom");
  EXPECT_GT(fetch.asked["pano_gone"], 10);
  EXPECT_EQ(count(log_.lines(),
                  "Panorama not fetched: " + (fs::path(TG_ASSETS_DIR) / "pano_gone.jpg").string() +
                      ": HTTP 404"),
            1);
  fetch.gone.clear();
  fetch.asksUntilHere["pano_gone"] = 0;
  // Back online: the file is one of the assets under another name.
  material().setTexture("_Tex", Texture{"pano_tham_phra_chan"});
  for (int i = 0; i < 2000 && sky().shown() != "pano_tham_phra_chan"; ++i) frames(1);
  EXPECT_EQ(sky().shown(), "pano_tham_phra_chan");
  EXPECT_FALSE(sky().unfetched());
}

}  // namespace
}  // namespace tg::rendertest
