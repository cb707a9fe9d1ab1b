#include <nlohmann/json.hpp>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/build.h"
#include "tools/pack/voices.h"

namespace tg::pack::test {
namespace {

using nlohmann::json;

class PackBuild : public PackFixture {
 protected:
  std::string build() {
    Tools tools;
    tools.frames = TG_PACK_FRAMES;
    tools.generator = TG_ASSET_GENERATOR;
    std::ostringstream log;
    const int rc = buildPack(pack_, out(), tools, log);
    EXPECT_EQ(rc, 0) << log.str();
    return log.str();
  }
  fs::path out() const { return root_ / "out"; }
  json readJson(const fs::path& p) const { return json::parse(read(p)); }
  static const std::uint8_t* at(const Rgb& p, int x, int y) {
    return &p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 3];
  }
};

TEST_F(PackBuild, TheBuiltPackHasTheAppsLayoutAndTheOfficersOwnMedia) {
  makePack();
  const std::string log = build();
  EXPECT_NE(log.find("pin 0: falls, stamp falls (slot 0), marker ring"), std::string::npos) << log;
  for (const char* f : {"content/scenes/scenes.json", "content/scenes/main_menu.json",
                        "content/sprites/catalogue.json", "content/location/mainpoint.txt",
                        "content/location/envipoint.txt", "content/timelines/guide_0_th.json",
                        "assets/click.wav", "province.json"})
    EXPECT_TRUE(fs::exists(out() / f)) << f;
  const json province = readJson(out() / "province.json");
  EXPECT_EQ(province["id"], "test-province");
  EXPECT_EQ(province["name"]["en"], "Test Province");
  EXPECT_EQ(province["pointLists"]["mainpoint"], "content/location/mainpoint.txt");
  EXPECT_EQ(province["collectionServer"], "http://127.0.0.1:8080");
  EXPECT_EQ(read(out() / "content/location/mainpoint.txt"),
            "13.05;100.05;falls;13.02;100.02;0.05;temple;13.03;100.03;0.02");

  // The camera's photo: in the catalogue as the pack's own file, upright (red on top), in the
  // popup's frame without being stretched.
  const json catalogue = readJson(out() / "content/sprites/catalogue.json");
  EXPECT_EQ(catalogue["photo_0_0"]["file"], "photo_0_0.jpg");
  EXPECT_EQ(catalogue["photo_0_0"]["size"], json::array({900, 500}));
  EXPECT_FALSE(catalogue.contains("photo_0_0_th"));
  Rgb photo;
  std::string error;
  ASSERT_TRUE(readPhoto(out() / "assets/photo_0_0.jpg", photo, error)) << error;
  EXPECT_EQ(photo.width, 900);
  EXPECT_EQ(photo.height, 500);
  EXPECT_GT(at(photo, 450, 20)[0], 180);
  EXPECT_GT(at(photo, 450, 480)[2], 180);
  // The drawn photo of the other site is the generator's.
  EXPECT_TRUE(fs::exists(out() / "assets/photo_1_0_en.png"));
  // The panorama: the pack's file with restart markers added.
  const std::string pano = read(out() / "assets/pano_falls.jpg");
  EXPECT_NE(pano.find("\xFF\xDD"), std::string::npos);
  EXPECT_EQ(catalogue["pano_falls"]["file"], "pano_falls.jpg");

  // The recorded Thai clip replaces the voice and sets the talk's length.
  EXPECT_TRUE(fs::exists(out() / "content/voices/voice_guide_0_th.wav"));
  const json talk = readJson(out() / "content/timelines/guide_0_th.json");
  EXPECT_DOUBLE_EQ(talk["talkEnd"].get<double>(), talkEnd(1.5));
  bool plays = false;
  for (const auto& track : talk["tracks"])
    if (track["kind"] == "audio") plays = track["clips"][0]["clip"] == "voice_guide_0_th";
  EXPECT_TRUE(plays);
  // The general guide is the falls' talk, at 16.
  const json guide = readJson(out() / "content/scenes/guide.json");
  EXPECT_EQ(guide["objects"][0]["components"][0]["timelinesTH"][16], "guide_16_th");
  EXPECT_EQ(guide["objects"][0]["components"][0]["timelinesTH"][2], "guide_16_th");
}

TEST_F(PackBuild, ARebuildAfterOnePhotoChangesRedoesOnlyThatPhoto) {
  makePack();
  build();
  const std::string drawn = read(out() / "assets/photo_1_0_en.png");
  writeJpegWithOrientation(pack_ / "photos" / "falls.jpg", 800, 400, 1);
  const std::string log = build();
  EXPECT_NE(log.find("voices ... 6 talks, 0 made again"), std::string::npos) << log;
  EXPECT_NE(log.find("drawn, 0 drawn again"), std::string::npos) << log;
  EXPECT_NE(log.find("media ... 2 files, 1 made again"), std::string::npos) << log;
  EXPECT_EQ(read(out() / "assets/photo_1_0_en.png"), drawn);
  Rgb photo;
  std::string error;
  ASSERT_TRUE(readPhoto(out() / "assets/photo_0_0.jpg", photo, error)) << error;
  // Unturned now: red on the left, blue on the right.
  EXPECT_GT(at(photo, 20, 250)[0], 180);
  EXPECT_GT(at(photo, 880, 250)[2], 180);
}

TEST_F(PackBuild, ABrokenPackBuildsNothingAndAnOutThatIsNoPackIsLeftAlone) {
  makePack(std::string(kSmallManifest) + "\n[[sites]]\nid = \"falls\"\n");
  Tools tools;
  tools.frames = TG_PACK_FRAMES;
  tools.generator = TG_ASSET_GENERATOR;
  std::ostringstream log;
  EXPECT_EQ(buildPack(pack_, out(), tools, log), 1);
  EXPECT_NE(log.str().find("duplicate id \"falls\""), std::string::npos) << log.str();
  EXPECT_FALSE(fs::exists(out() / "content/scenes/scenes.json"));

  fs::create_directories(root_ / "photos-of-mine");
  std::ofstream(root_ / "photos-of-mine" / "keep.jpg") << "mine";
  makePack();
  std::ostringstream log2;
  EXPECT_EQ(buildPack(pack_, root_ / "photos-of-mine", tools, log2), 1);
  EXPECT_NE(log2.str().find("is not a built pack"), std::string::npos) << log2.str();
  EXPECT_EQ(read(root_ / "photos-of-mine" / "keep.jpg"), "mine");
}

}  // namespace
}  // namespace tg::pack::test
