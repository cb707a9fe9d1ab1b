// Screens of the real window, photographed by a script and compared by structure: which
// regions must differ, and that Thai text leaves ink. Drivers differ, so no golden images.

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Shot {
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s{nullptr, SDL_FreeSurface};
  // How much redder than grey a pixel is (0 for grey, white or black).
  float redness(int x, int y) const {
    const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return (p[0] - (p[1] + p[2]) / 2.0f) / 255.0f;
  }
  float luminance(int x, int y) const {
    const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
  }
};

// A region in the 540x960 window, from the centre of a box given in the scene's 1080x1920
// canvas units (x right, y up from the middle), as the scene files place them.
struct Region {
  int x0, y0, x1, y1;
  static Region box(float cx, float cy, float w, float h) {
    const float k = 0.5f;
    return {static_cast<int>((540 + cx - w / 2) * k), static_cast<int>((960 - cy - h / 2) * k),
            static_cast<int>((540 + cx + w / 2) * k), static_cast<int>((960 - cy + h / 2) * k)};
  }
};

int ink(const Shot& s, Region r) {
  int n = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) n += s.luminance(x, y) < 0.35f;
  return n;
}

float meanLuminance(const Shot& s, Region r) {
  double sum = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) sum += s.luminance(x, y);
  return static_cast<float>(sum / ((r.x1 - r.x0) * (r.y1 - r.y0)));
}

float meanRedness(const Shot& s, Region r) {
  double sum = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) sum += s.redness(x, y);
  return static_cast<float>(sum / ((r.x1 - r.x0) * (r.y1 - r.y0)));
}

float difference(const Shot& a, const Shot& b, Region r) {
  double sum = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) sum += std::fabs(a.luminance(x, y) - b.luminance(x, y));
  return static_cast<float>(sum / ((r.x1 - r.x0) * (r.y1 - r.y0)));
}

class Screenshots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    dir_ = fs::temp_directory_path() / ("tg-screens-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string command = "cd '" + dir_.string() + "' && '" TG_TOURGUIDE "' --script '" +
                                TG_E2E_DIR
                                "/window_screens.script' --data-dir data >out.txt "
                                "2>err.txt";
    status_ = std::system(command.c_str());
    std::ifstream err(dir_ / "err.txt");
    std::stringstream text;
    text << err.rdbuf();
    error_ = text.str();
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    if (status_ != 0 && error_.find("cannot open a window") != std::string::npos)
      GTEST_SKIP() << "no display opens here";
    ASSERT_EQ(status_, 0) << error_;
  }

  static Shot load(const char* name) {
    Shot s;
    if (SDL_Surface* raw = IMG_Load((dir_ / name).c_str())) {
      s.s.reset(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
      SDL_FreeSurface(raw);
    }
    EXPECT_TRUE(s.s) << name << ": " << IMG_GetError();
    if (s.s) {
      EXPECT_EQ(s.s->w, 540);
      EXPECT_EQ(s.s->h, 960);
    }
    return s;
  }

  static inline fs::path dir_;
  static inline int status_ = -1;
  static inline std::string error_;
};

const Region kMenuTitle = Region::box(0, 700, 900, 160);
const Region kRouteLabel = Region::box(0, 250, 700, 100);
const Region kLanguagePanel = Region::box(0, 0, 900, 700);

TEST_F(Screenshots, FirstLaunchShowsTheTutorialPageWithThaiText) {
  const Shot page = load("tutorial.png");
  ASSERT_TRUE(page.s);
  // The Thai title and the English title under it both leave ink; the page is not blank.
  EXPECT_GT(ink(page, Region::box(0, 520, 960, 160)), 300);
  EXPECT_GT(ink(page, Region::box(0, 400, 960, 120)), 150);
  EXPECT_GT(meanLuminance(page, Region::box(0, 0, 1080, 1920)), 0.2f);
}

TEST_F(Screenshots, LanguagePopupCoversTheMenuUntilChosen) {
  const Shot popup = load("menu_language.png");
  const Shot thai = load("menu_th.png");
  ASSERT_TRUE(popup.s && thai.s);
  // The popup's white panel in the middle, its buttons labelled.
  EXPECT_GT(meanLuminance(popup, Region::box(0, 300, 800, 60)), 0.8f);
  EXPECT_GT(ink(popup, Region::box(0, 20, 600, 160)), 100);
  // Gone once a language is picked: the middle looks different, the corners are no longer
  // dimmed by the veil.
  EXPECT_GT(difference(popup, thai, kLanguagePanel), 0.08f);
  const Region corner = Region::box(-450, -800, 100, 100);
  EXPECT_GT(meanLuminance(thai, corner), meanLuminance(popup, corner) + 0.1f);
}

TEST_F(Screenshots, ThaiAndEnglishMenusDrawTheirOwnTexts) {
  const Shot thai = load("menu_th.png");
  const Shot english = load("menu_en.png");
  ASSERT_TRUE(thai.s && english.s);
  for (const Region& r : {kMenuTitle, kRouteLabel}) {
    EXPECT_GT(ink(thai, r), 150) << "Thai glyphs drew nothing";
    EXPECT_GT(ink(english, r), 150);
    EXPECT_GT(difference(thai, english, r), 0.01f);
  }
  // Away from the texts the two menus are the same picture.
  EXPECT_LT(difference(thai, english, Region::box(0, -800, 1000, 200)), 0.01f);
}

// The information popup's close button (red, with a white cross) and its slideshow frame.
const Region kCloseButton = Region::box(420, 850, 140, 140);
const Region kSlideshow = Region::box(0, -420, 900, 500);

TEST_F(Screenshots, ScrolledCardsStayInsideTheirViewAndNeverCoverTheCloseButton) {
  const Shot shot = load("popup_scrolled.png");
  ASSERT_TRUE(shot.s);
  // Scrolled to the end, the first cards lie above the view, where the header and the close
  // button are: the button stays red with its cross, the header band stays the popup's white.
  EXPECT_GT(meanRedness(shot, kCloseButton), 0.3f);
  EXPECT_GT(meanLuminance(shot, Region::box(420, 850, 16, 16)), 0.9f) << "the cross";
  EXPECT_GT(meanLuminance(shot, Region::box(-300, 795, 300, 20)), 0.95f);
  // The text still shows inside the view.
  EXPECT_GT(ink(shot, Region::box(0, 320, 1000, 880)), 300);
}

TEST_F(Screenshots, ASlideshowDragSettlesOnAWholePicture) {
  const Shot dragged = load("slide_dragged.png");
  const Shot stepped = load("slide_next.png");
  ASSERT_TRUE(dragged.s && stepped.s);
  // Left a little past half way, it ends where one tap on next puts it: the second picture
  // alone in the frame, its neighbours cut off at the frame's edges.
  EXPECT_LT(difference(dragged, stepped, kSlideshow), 0.01f);
  const Region leftOfFrame = Region::box(-475, -420, 40, 300);
  EXPECT_LT(difference(dragged, stepped, leftOfFrame), 0.01f);
}

}  // namespace
