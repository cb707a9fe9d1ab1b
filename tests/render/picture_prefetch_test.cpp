// Pictures decoded ahead on worker threads: handed over once, let go when nobody wants them.

#include "render/picture_prefetch.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include "temp_dir.h"

namespace tg::render {
namespace {

class PicturePrefetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 3x2 paletted PNG: what comes out is RGBA32 whatever the file held.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 8, SDL_PIXELFORMAT_INDEX8);
    ASSERT_TRUE(s);
    SDL_Color red{255, 0, 0, 255};
    SDL_SetPaletteColors(s->format->palette, &red, 0, 1);
    SDL_FillRect(s, nullptr, 0);
    ASSERT_EQ(IMG_SavePNG(s, (dir_.path / "red.png").c_str()), 0);
    SDL_FreeSurface(s);
    dir_.write("broken.png", "not a picture");
  }
  testsupport::TempDir dir_{"tg-prefetch"};
};

TEST_F(PicturePrefetchTest, AWantedPictureIsHandedOverOnceAsRgba) {
  PicturePrefetch prefetch(dir_.path);
  prefetch.want("red");
  prefetch.want("red");
  SDL_Surface* s = prefetch.take("red");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->format->format, SDL_PIXELFORMAT_RGBA32);
  EXPECT_EQ(s->w, 3);
  EXPECT_EQ(s->h, 2);
  EXPECT_EQ(static_cast<const Uint8*>(s->pixels)[0], 255);
  SDL_FreeSurface(s);
  EXPECT_EQ(prefetch.take("red"), nullptr);
}

TEST_F(PicturePrefetchTest, NothingForWhatWasNotWantedOrDoesNotDecode) {
  PicturePrefetch prefetch(dir_.path);
  EXPECT_EQ(prefetch.take("red"), nullptr);
  prefetch.want("broken");
  prefetch.want("missing");
  EXPECT_EQ(prefetch.take("broken"), nullptr);
  EXPECT_EQ(prefetch.take("missing"), nullptr);
}

TEST_F(PicturePrefetchTest, APictureNotWantedAgainByTheNextFrameIsLetGo) {
  PicturePrefetch prefetch(dir_.path);
  prefetch.want("red");
  // Wanted in this frame: kept through its end.
  prefetch.endFrame();
  SDL_Surface* kept = prefetch.take("red");
  EXPECT_TRUE(kept);
  SDL_FreeSurface(kept);

  prefetch.want("red");
  prefetch.endFrame();
  prefetch.endFrame();  // not wanted in this one
  EXPECT_EQ(prefetch.take("red"), nullptr);
}

}  // namespace
}  // namespace tg::render
