// The pictures the build draws say what the site's texts say: the generator run on small
// catalogues, its PNGs read back.

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/photo.h"

namespace tg::pack::test {
namespace {

using nlohmann::json;

class DrawnPictures : public PackFixture {
 protected:
  // Draws the catalogue into root/out; the generator's messages are kept.
  void draw(const json& catalogue) {
    std::ofstream(root_ / "catalogue.json") << catalogue.dump();
    const std::string cmd = std::string(TG_ASSET_GENERATOR) + " '" +
                            (root_ / "catalogue.json").string() + "' '" + (root_ / "out").string() +
                            "' 2>'" + (root_ / "messages").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read(root_ / "messages");
  }
  Rgb picture(const std::string& name) {
    Rgb p;
    std::string error;
    EXPECT_TRUE(readPhoto(root_ / "out" / (name + ".png"), p, error)) << error;
    return p;
  }
  static const std::uint8_t* at(const Rgb& p, int x, int y) {
    return &p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 3];
  }
};

TEST_F(DrawnPictures, AWaterfallShowsAsManyTiersAsItsTextGives) {
  json catalogue = json::object();
  for (int tiers : {2, 4, 7})
    catalogue["falls_" + std::to_string(tiers)] = {
        {"size", {450, 250}},   {"kind", "photo"}, {"subject", "falls"},
        {"scene", "waterfall"}, {"tiers", tiers},  {"colours", {{0.35, 0.62, 0.75}}}};
  draw(catalogue);
  for (int tiers : {2, 4, 7}) {
    SCOPED_TRACE(tiers);
    const Rgb p = picture("falls_" + std::to_string(tiers));
    ASSERT_EQ(p.width, 450);
    // Down the middle of the cliff, above the caption: each tier is a run of bright water,
    // each ledge a run of rock between.
    int runs = 0;
    bool inWater = false;
    for (int y = 0; y < p.height * 0.84; ++y) {
      const std::uint8_t* c = at(p, p.width / 2, y);
      const bool water = c[2] > 200 && c[0] > 150;
      if (water && !inWater) ++runs;
      inWater = water;
    }
    EXPECT_EQ(runs, tiers);
  }
}

TEST_F(DrawnPictures, ThaiAndEnglishPhotosShowTheSamePlaceUnderTheirCaptions) {
  const json hall{{"size", {450, 250}}, {"kind", "photo"}, {"scene", "museum_hall"}};
  json th = hall, en = hall;
  th["subject"] = "พิพิธภัณฑ์: ห้องโครงกระดูก";
  en["subject"] = "Museum: skeleton hall";
  draw({{"photo_5_0_th", th}, {"photo_5_0_en", en}});
  const Rgb a = picture("photo_5_0_th"), b = picture("photo_5_0_en");
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  const std::size_t captionTop = static_cast<std::size_t>(a.height * 0.84) * a.width * 3;
  EXPECT_TRUE(std::equal(a.pixels.begin(), a.pixels.begin() + captionTop, b.pixels.begin()));
  EXPECT_FALSE(std::equal(a.pixels.begin(), a.pixels.end(), b.pixels.begin()));
}

TEST_F(DrawnPictures, AnUnknownSceneIsDrawnAsALandscapeAndSaidSo) {
  draw({{"photo_0_0_en",
         {{"size", {200, 120}}, {"kind", "photo"}, {"subject", "x"}, {"scene", "cave_hal"}}}});
  EXPECT_NE(read(root_ / "messages").find("photo_0_0_en: scene \"cave_hal\" is not one the"),
            std::string::npos);
  EXPECT_EQ(picture("photo_0_0_en").width, 200);
}

}  // namespace
}  // namespace tg::pack::test
