// Shader programs kept between launches: a second window on the same folder loads every program
// the first one linked and draws the same picture; damaged files are ignored and written again.

#include <fstream>
#include <iterator>

#include "render/gl_program.h"
#include "window_rig.h"

namespace tg::rendertest {
namespace {

namespace fs = std::filesystem;

class ProgramCacheWindow : public WindowRig {
 protected:
  struct Drawn {
    int loaded = 0, stored = 0;
    std::vector<std::uint8_t> pixels;
  };
  // A window on the folder, launched onto the first screen (the tutorial's pictures and Thai
  // text): what its programs did and what it drew.
  Drawn openAndDraw(const fs::path& folder) {
    session_.reset();
    display_.reset();
    window_.reset();
    openWindow(TG_ASSETS_DIR, folder);
    Drawn d;
    if (!window_) return d;
    d.loaded = window_->renderer().programs().loaded();
    d.stored = window_->renderer().programs().stored();
    launch();
    frames(3);
    int w = 0, h = 0;
    d.pixels = drawnPixels(w, h);
    return d;
  }
};

TEST_F(ProgramCacheWindow, ALaunchAfterTheFirstLoadsItsProgramsAndIgnoresDamagedOnes) {
  testsupport::TempDir dir("tg-programs");
  const Drawn first = openAndDraw(dir.path);
  if (!window_) return;
  if (first.stored == 0) GTEST_SKIP() << "the driver keeps no program binaries";
  EXPECT_EQ(first.loaded, 0);

  const Drawn second = openAndDraw(dir.path);
  EXPECT_EQ(second.loaded, first.stored) << "every program linked before is loaded";
  EXPECT_EQ(second.stored, 0);
  EXPECT_TRUE(second.pixels == first.pixels) << "loaded programs draw as compiled ones do";

  // Cut short, or a byte changed: each file is ignored, its program compiled and kept again.
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir.path / "gl-programs")) {
    std::string bytes;
    {
      std::ifstream in(e.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (n++ % 2 == 0)
      bytes.resize(bytes.size() / 2);
    else
      bytes.back() = static_cast<char>(bytes.back() ^ 0x5a);
    std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << bytes;
  }
  const Drawn damaged = openAndDraw(dir.path);
  EXPECT_EQ(damaged.loaded, 0);
  EXPECT_EQ(damaged.stored, first.stored);
  EXPECT_TRUE(damaged.pixels == first.pixels);
}

}  // namespace
}  // namespace tg::rendertest
