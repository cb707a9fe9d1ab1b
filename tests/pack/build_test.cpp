#include <sqlite3.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/build.h"
#include "tools/pack/manifest.h"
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
    tools.mapScript = mapScript_;
    tools.python = "/usr/bin/python3";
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
  fs::path mapScript_;  // empty: no map
};

// [SECTION] The map

// A primary road along latitude 13.05 with a Thai and an English name, a village with a name in
// one script only, and a lake: as OpenStreetMap data and as the pack's own GeoJSON.
const char* kOsmMap = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="13.05" lon="100.0"/>
  <node id="2" lat="13.05" lon="100.02"/>
  <node id="3" lat="13.044" lon="100.004"/>
  <node id="4" lat="13.044" lon="100.008"/>
  <node id="5" lat="13.047" lon="100.008"/>
  <node id="6" lat="13.047" lon="100.004"/>
  <node id="7" lat="13.055" lon="100.012"><tag k="place" v="village"/><tag k="name" v="บ้านทดสอบ"/></node>
  <way id="1"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/>
    <tag k="name" v="ถนนทดสอบ"/><tag k="name:en" v="Test Road"/></way>
  <way id="2"><nd ref="3"/><nd ref="4"/><nd ref="5"/><nd ref="6"/><nd ref="3"/>
    <tag k="natural" v="water"/></way>
</osm>
)";
const char* kGeoJsonMap = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "properties": {"kind": "road", "class": "primary", "name_th": "ถนนทดสอบ",
   "name_en": "Test Road"}, "geometry": {"type": "LineString", "coordinates": [[100.0, 13.05], [100.02, 13.05]]}},
  {"type": "Feature", "properties": {"kind": "water", "name_th": "", "name_en": ""},
   "geometry": {"type": "Polygon", "coordinates": [[[100.004, 13.044], [100.008, 13.044],
   [100.008, 13.047], [100.004, 13.047], [100.004, 13.044]]]}},
  {"type": "Feature", "properties": {"kind": "village", "name_th": "บ้านทดสอบ", "name_en": "Ban Thotsop"},
   "geometry": {"type": "Point", "coordinates": [100.012, 13.055]}}]}
)";

// The tile of z/x/y (y counted from the top) of an MBTiles file, decoded.
Rgb tileAt(const fs::path& mbtiles, int z, int x, int y, const fs::path& scratch) {
  sqlite3* db = nullptr;
  Rgb out;
  if (sqlite3_open_v2(mbtiles.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND "
                       "tile_row = ?",
                       -1, &st, nullptr);
    sqlite3_bind_int(st, 1, z);
    sqlite3_bind_int(st, 2, x);
    sqlite3_bind_int(st, 3, (1 << z) - 1 - y);
    if (sqlite3_step(st) == SQLITE_ROW) {
      std::ofstream(scratch, std::ios::binary)
          .write(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
      std::string error;
      EXPECT_TRUE(readPhoto(scratch, out, error)) << error;
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

std::string metadata(const fs::path& mbtiles, const std::string& name) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(mbtiles.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM metadata WHERE name = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
      value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

// Pixel (px, py) of tile (x, y) at zoom z where a coordinate falls.
void tileOf(double lat, double lon, int z, int& x, int& y, int& px, int& py) {
  const double n = std::ldexp(1.0, z);
  const double fx = (lon + 180) / 360 * n;
  const double fy = (1 - std::asinh(std::tan(lat * M_PI / 180)) / M_PI) / 2 * n;
  x = static_cast<int>(fx);
  y = static_cast<int>(fy);
  px = static_cast<int>((fx - x) * 256);
  py = static_cast<int>((fy - y) * 256);
}

TEST_F(PackBuild, TheMapIsDrawnFromOpenStreetMapDataOrGeoJsonWithTheManifestsCredit) {
  if (std::system("/usr/bin/python3 -c 'import mapnik' >/dev/null 2>&1") != 0 ||
      std::system("osmium --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs python3-mapnik and osmium-tool (tools/install-deps)";
  mapScript_ = TG_MAP_SCRIPT;
  struct Source {
    const char* file;
    const char* text;
  };
  for (const Source& source :
       {Source{"map/area.osm", kOsmMap}, Source{"map/area.geojson", kGeoJsonMap}}) {
    SCOPED_TRACE(source.file);
    TearDown();
    SetUp();
    std::string manifest = kSmallManifest;
    manifest.replace(manifest.find("map_area"), 0,
                     std::string("attribution = \"Map: the test office\"\nmap_source = \"") +
                         source.file + "\"\n");
    manifest.replace(manifest.find("{ west = 100.0, south = 13.0, east = 100.1, north = 13.1 }"),
                     58, "{ west = 100.0, south = 13.04, east = 100.02, north = 13.06 }");
    for (const char* from : {"latitude = 13.02", "latitude = 13.03", "latitude = 13.05"})
      manifest.replace(manifest.find(from), std::string(from).size(), "latitude = 13.045");
    for (const char* from : {"longitude = 100.02", "longitude = 100.03", "longitude = 100.05"})
      manifest.replace(manifest.find(from), std::string(from).size(), "longitude = 100.01");
    makePack(manifest);
    fs::create_directories(pack_ / "map");
    std::ofstream(pack_ / source.file) << source.text;
    const std::string log = build();
    EXPECT_NE(log.find("[6/7] map ... drawn"), std::string::npos) << log;
    const fs::path map = out() / "map";
    EXPECT_EQ(metadata(map / "province.mbtiles", "attribution"), "Map: the test office");
    EXPECT_EQ(metadata(map / "province.mbtiles", "name"), "Test Province map");

    const fs::path scratch = root_ / "tile.png";
    // The colour a map pack shows dx, dy pixels from a coordinate, at zoom 16.
    auto seen = [&](const char* pack, double lat, double lon, int dx = 0, int dy = 0) {
      int x, y, px, py;
      tileOf(lat, lon, 16, x, y, px, py);
      const int gx = x * 256 + px + dx, gy = y * 256 + py + dy;
      const Rgb tile = tileAt(map / pack, 16, gx / 256, gy / 256, scratch);
      std::array<int, 3> c{-1, -1, -1};
      if (tile.width == 256)
        for (int k = 0; k < 3; ++k) c[k] = at(tile, gx % 256, gy % 256)[k];
      return c;
    };
    // The road in its class's colour, the lake in water's.
    struct Place {
      const char* what;
      double lat, lon;
      std::array<int, 3> colour;
    };
    for (const Place& p : {Place{"primary road", 13.05, 100.01, {0xf6, 0xc6, 0x67}},
                           Place{"lake", 13.0455, 100.006, {0x9e, 0xc9, 0xea}}}) {
      SCOPED_TRACE(p.what);
      const auto c = seen("province.mbtiles", p.lat, p.lon);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], p.colour[k], 16);
    }
    // The names in both languages, for the app to draw: the road's along it, the village's
    // where it stands; a name given in one script only (the village in the OpenStreetMap data)
    // serves both languages.
    const json labels = readJson(map / "province_labels.json")["labels"];
    json road, village;
    for (const auto& l : labels) {
      if (l["th"] == "ถนนทดสอบ") road = l;
      if (l["th"] == "บ้านทดสอบ") village = l;
    }
    ASSERT_TRUE(road.is_object()) << labels.dump();
    EXPECT_EQ(road["en"], "Test Road");
    EXPECT_EQ(road["kind"], "road");
    for (const auto& at : road["at"]) EXPECT_NEAR(at[0].get<double>(), 13.05, 1e-6);
    ASSERT_TRUE(village.is_object()) << labels.dump();
    EXPECT_EQ(village["en"],
              std::string(source.file).ends_with(".osm") ? "บ้านทดสอบ" : "Ban Thotsop");
    EXPECT_NEAR(village["at"][0][0].get<double>(), 13.055, 1e-6);
    EXPECT_NEAR(village["at"][0][1].get<double>(), 100.012, 1e-6);
  }
}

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
  // The falls' stamp has no art of its own: it shows the falls' photo (upright, red on top),
  // and the catalogue names no file of the pack's.
  EXPECT_FALSE(catalogue["stamp_0"].contains("photo"));
  EXPECT_FALSE(catalogue["stamp_0"].contains("photoSource"));
  Rgb stamp;
  ASSERT_TRUE(readPhoto(out() / "assets/stamp_0.png", stamp, error)) << error;
  EXPECT_GT(at(stamp, 130, 60)[0], 150);
  EXPECT_LT(at(stamp, 130, 60)[2], 100);
  EXPECT_GT(at(stamp, 130, 215)[2], 150);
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
  // Markers for the sites the server approves, after the pack's two pins; their guide is the
  // general one.
  const json map = readJson(out() / "content/scenes/map.json");
  json prefabs;
  for (const auto& o : map["objects"])
    if (o["name"] == "Features")
      for (const auto& c : o["components"])
        if (c["type"] == "GODropFeatures") prefabs = c["pinPrefab"];
  // Marker 13 is never shown: its number stays hidden and the range goes on after it, as
  // province.json tells the server.
  ASSERT_EQ(prefabs.size(), 3u + kDefaultSparePins);
  EXPECT_EQ(prefabs[2], "PinTemplates/Ring");
  EXPECT_EQ(prefabs[13], "PinTemplates/Hidden");
  EXPECT_EQ(prefabs[14], "PinTemplates/Ring");
  std::vector<int> spares;
  for (int n = 2; n < 3 + kDefaultSparePins; ++n)
    if (n != 13) spares.push_back(n);
  EXPECT_EQ(province["sparePins"]["mainpoint"], json(spares));
  EXPECT_NE(log.find("pins 2 to 12, 14 to 22: markers for the sites"), std::string::npos) << log;
  // The general guide is the falls' talk, at 16.
  const json guide = readJson(out() / "content/scenes/guide.json");
  EXPECT_EQ(guide["objects"][0]["components"][0]["timelinesTH"][16], "guide_16_th");
  EXPECT_EQ(guide["objects"][0]["components"][0]["timelinesTH"][2], "guide_16_th");
  EXPECT_EQ(guide["objects"][0]["components"][0]["timelinesTH"].size(), 3u + kDefaultSparePins);
}

TEST_F(PackBuild, ARebuildAfterOnePhotoChangesRedoesOnlyThatPhoto) {
  makePack();
  build();
  const std::string drawn = read(out() / "assets/photo_1_0_en.png");
  writeJpegWithOrientation(pack_ / "photos" / "falls.jpg", 800, 400, 1);
  const std::string log = build();
  EXPECT_NE(log.find("voices ... 6 talks, 0 made again"), std::string::npos) << log;
  // Of the drawn pictures only the stamp drawn from the photo.
  EXPECT_NE(log.find("drawn, 1 drawn again"), std::string::npos) << log;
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

TEST_F(PackBuild, ALongTalkEndsBeforeTheIdleSectionThatFollowsIt) {
  makePack();
  // A recorded talk of 40 s, longer than the frame's idle section at 30 s.
  writeWav(pack_ / "voices" / "falls_th.wav", 40);
  build();
  const json talk = readJson(out() / "content/timelines/guide_0_th.json");
  const double end = talk["talkEnd"].get<double>();
  EXPECT_DOUBLE_EQ(end, talkEnd(40));
  const json guide = readJson(out() / "content/scenes/guide.json");
  const json& control = guide["objects"][0]["components"][0];
  const double idle = control["timeIdleState"].get<double>();
  EXPECT_GE(idle, end);
  EXPECT_DOUBLE_EQ(control["timeLoopState"].get<double>(), idle + 4);
  EXPECT_DOUBLE_EQ(talk["duration"].get<double>(), idle + 4);
  // The short English talk keeps its own end and idles until the shared section.
  const json en = readJson(out() / "content/timelines/guide_0_en.json");
  EXPECT_LT(en["talkEnd"].get<double>(), 30);
  EXPECT_DOUBLE_EQ(en["duration"].get<double>(), idle + 4);
}

TEST_F(PackBuild, StampsAndMenuEntriesArePicturesOfTheirOwnSites) {
  makePack();
  build();
  const json catalogue = readJson(out() / "content/sprites/catalogue.json");
  // Each stamp carries its names and is drawn apart from the others.
  EXPECT_EQ(catalogue["stamp_0"]["names"]["en"], "Falls");
  EXPECT_EQ(catalogue["stamp_1"]["names"]["th"], "วัด");
  EXPECT_NE(read(out() / "assets/stamp_0.png"), read(out() / "assets/stamp_1.png"));
  // The temple's entry shows its drawn photo's scene; the falls bring their own photo, so
  // their entry keeps the plain artwork in the topic's colour.
  EXPECT_EQ(catalogue["entry_1"]["kind"], "entry");
  EXPECT_EQ(catalogue["entry_1"]["colours"][0], json::array({0.7, 0.4, 0.3}));
  EXPECT_EQ(catalogue["entry_0"]["kind"], "artwork");
  EXPECT_TRUE(fs::exists(out() / "assets/menu_map.png"));
  const json menu = readJson(out() / "content/scenes/main_menu.json");
  std::string mapButton;
  for (const auto& o : menu["objects"][0]["children"][0]["children"])
    if (o["name"] == "ButtonMap") mapButton = o["components"][0]["sprite"];
  EXPECT_EQ(mapButton, "menu_map");
}

}  // namespace
}  // namespace tg::pack::test
