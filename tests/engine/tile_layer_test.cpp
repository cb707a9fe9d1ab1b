// The tile layer: tile maths, what covers the view, what stands in for a missing or refused tile,
// and how much a frame reads whatever it is asked.

#include "engine/tile_layer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/map_kit.h"

namespace {

using tg::TileKey;
using tg::TileStatus;
using tg::detail::TileLayer;

// Checks the tile arithmetic against scene positions, then drives a TileLayer with in-memory
// sources and reads back its draw list. Each layer test first hands over a base source and up to
// two label sources with setPack(), then updates the view and looks at which picture stands for
// which tile. The sources answer from a map keyed by zoom, x and y, and the log keeps its lines so
// that a test can count messages.
struct Lines final : tg::Log {
  void write(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The first bytes of a PNG of the size (its header), then a tag telling tiles apart.
std::string png(int width, int height, std::string_view tag = "") {
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (int v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>(v >> shift & 0xff);
  return b + std::string(tag);
}

using Tiles = std::map<std::tuple<int, std::int64_t, std::int64_t>, std::string>;

// A source holding the tiles the test gives it.
class FakeSource final : public tg::TileSource {
 public:
  explicit FakeSource(Tiles tiles, int minZoom = 10) : tiles_(std::move(tiles)) {
    info_.minZoom = minZoom;
    info_.maxZoom = 18;
    info_.attribution = "Fake data";
  }
  const tg::TileSetInfo& info() const override { return info_; }
  TileStatus fetch(const TileKey& k, std::string& bytes) override {
    ++fetches;
    const auto it = tiles_.find({k.z, k.x, k.y});
    if (it == tiles_.end()) return TileStatus::Absent;
    bytes = it->second;
    // "refused:" stands for a tile the source itself will not hand over (too many bytes).
    if (bytes.starts_with("refused:")) return TileStatus::Refused;
    return TileStatus::Ready;
  }
  int fetches = 0;

 private:
  Tiles tiles_;
  tg::TileSetInfo info_;
};

const tg::Coordinates kOrigin{14.090878, 99.304575, 0};

TEST(TileMaths, TilesRoundTripAndLieWhereTheirCoordinatesAre) {
  const tg::Coordinates places[] = {kOrigin, {-33.86, 151.21, 0}, {51.4779, -0.0015, 0}};
  for (const auto& c : places)
    for (int z : {0, 5, 12, 16, 18, 22}) {
      const auto t = tg::detail::tileOf(c, z);
      EXPECT_EQ(tg::detail::tileOf(tg::detail::tileCentre(t, z), z), t) << z;
      // The place's scene position is inside its tile's ground rectangle.
      const TileKey key{z, t.x, t.y};
      const auto g = tg::detail::tileGround(kOrigin, 2.0, key);
      const auto p = tg::detail::scenePosition(kOrigin, 2.0, c);
      // The bounds are inclusive, so a place exactly on a tile edge still passes.
      EXPECT_LE(g.x0, p.x);
      EXPECT_LE(p.x, g.x1);
      EXPECT_LE(g.z0, p.z);
      EXPECT_LE(p.z, g.z1);
      // A parent's rectangle holds its child's.
      if (z > 0) {
        const auto pg = tg::detail::tileGround(kOrigin, 2.0, key.parent());
        // Parent and child can share an edge, where float rounding may put either one slightly
        // outside; the small margin allows for that.
        EXPECT_LE(pg.x0, g.x0 + 1e-3f);
        EXPECT_GE(pg.z1, g.z1 - 1e-3f);
      }
    }
  // The equator is about 40,075,017 m round; divided by 2^16 = 65,536 tiles that is 611.496 m.
  EXPECT_NEAR(tg::detail::tileMetres(16, 0), 611.5, 0.1);
}

class TileLayerTest : public ::testing::Test {
 protected:
  // One zoom-17 tile in view, around the origin.
  void view(int zoom = 17) {
    const auto p = tg::detail::scenePosition(kOrigin, 1, kOrigin);
    layer_.update(kOrigin, 1, zoom, {p.x - 1, p.z - 1, p.x + 1, p.z + 1});
  }
  TileKey at(int z) {
    const auto t = tg::detail::tileOf(kOrigin, z);
    return {z, t.x, t.y};
  }
  std::tuple<int, std::int64_t, std::int64_t> tuple(const TileKey& k) { return {k.z, k.x, k.y}; }
  Lines log_;
  TileLayer layer_{log_};
};

TEST_F(TileLayerTest, MissingTileShowsTheNearestParentsPart) {
  const TileKey child = at(17), parent = at(16), grand = at(15);
  layer_.setPack(std::make_unique<FakeSource>(
      Tiles{{tuple(parent), png(256, 256, "parent")}, {tuple(grand), png(256, 256, "grand")}}));
  view();
  ASSERT_EQ(layer_.drawList().size(), 1u);
  const auto& d = layer_.drawList()[0];
  EXPECT_EQ(d.shown, child);
  EXPECT_EQ(d.picture, parent);
  EXPECT_EQ(*d.bytes, png(256, 256, "parent"));
  // The child's quarter of its parent.
  EXPECT_FLOAT_EQ(d.u1 - d.u0, 0.5f);
  EXPECT_FLOAT_EQ(d.u0, static_cast<float>(child.x - 2 * parent.x) / 2);
  EXPECT_FLOAT_EQ(d.v0, static_cast<float>(child.y - 2 * parent.y) / 2);
  EXPECT_FALSE(layer_.loaded(child));
  EXPECT_TRUE(layer_.loaded(parent));
  EXPECT_EQ(layer_.attribution(), "Fake data");
}

TEST_F(TileLayerTest, RefusedTilesAreLoggedOnceAndTheirParentDrawn) {
  struct Case {
    std::string bytes;
    const char* logged;
  };
  const Case cases[] = {
      {"<html>busy</html>", "refused (not a PNG or JPEG picture)"},
      {"", "refused (no bytes)"},
      {png(30000, 30000), "refused (30000x30000 pixels, more than 1024 a side)"},
      {std::string("\xff\xd8\xff\xc0\0\x11\x08\x01\0\x01\0", 11),
       "refused (a jpg picture where png was expected)"},
      {"refused: 70000000 bytes", "refused (refused: 70000000 bytes)"},
  };
  const TileKey child = at(17), parent = at(16);
  for (const Case& c : cases) {
    Lines log;
    TileLayer layer(log);
    layer.setPack(std::make_unique<FakeSource>(
        Tiles{{tuple(child), c.bytes}, {tuple(parent), png(256, 256, "parent")}}));
    for (int i = 0; i < 3; ++i) {
      const auto p = tg::detail::scenePosition(kOrigin, 1, kOrigin);
      layer.update(kOrigin, 1, 17, {p.x - 1, p.z - 1, p.x + 1, p.z + 1});
    }
    ASSERT_EQ(layer.drawList().size(), 1u) << c.logged;
    EXPECT_EQ(layer.drawList()[0].picture, parent) << c.logged;
    EXPECT_FALSE(layer.loaded(child));
    ASSERT_EQ(log.lines.size(), 1u) << c.logged;
    EXPECT_NE(log.lines[0].find(std::string("Map tile ") + c.logged + ": 17/"), std::string::npos)
        << log.lines[0];
  }
  // A tile whose header is sound but whose picture the window cannot decode.
  layer_.setPack(std::make_unique<FakeSource>(
      Tiles{{tuple(child), png(256, 256, "cut")}, {tuple(parent), png(256, 256, "parent")}}));
  view();
  EXPECT_EQ(layer_.drawList()[0].picture, child);
  layer_.markBroken(child);
  layer_.markBroken(child);
  view();
  EXPECT_EQ(layer_.drawList()[0].picture, parent);
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_NE(log_.lines[0].find("cannot be decoded: 17/"), std::string::npos) << log_.lines[0];
}

TEST_F(TileLayerTest, ZoomStaysInThePacksRangeAndAWideViewTakesALowerZoom) {
  layer_.setPack(std::make_unique<FakeSource>(Tiles{}));
  view(21);
  EXPECT_EQ(layer_.zoom(), 18);
  // Forty kilometres across cannot be covered by 48 tiles of zoom 16.
  layer_.update(kOrigin, 1, 16, {-20000, -20000, 20000, 20000});
  EXPECT_LT(layer_.zoom(), 16);
  EXPECT_LE(layer_.drawList().size(), layer_.settings().maxViewTiles);
}

TEST_F(TileLayerTest, AFrameReadsABoundedNumberOfTilesWhateverTheView) {
  // A source whose lowest zoom is 18 asked to cover 400 km: millions of tiles at that zoom.
  auto* source = new FakeSource(Tiles{}, 18);
  layer_.setPack(std::unique_ptr<tg::TileSource>(source));
  for (int frame = 0; frame < 3; ++frame) {
    const int before = source->fetches;
    layer_.update(kOrigin, 1, 12, {-200000, -200000, 200000, 200000});
    EXPECT_LE(source->fetches - before, static_cast<int>(layer_.settings().newTilesPerFrame));
  }
  EXPECT_EQ(layer_.zoom(), 18);
  EXPECT_LE(layer_.drawList().size(), layer_.settings().maxViewTiles);
}

TEST_F(TileLayerTest, ThePacksNamesShowOverThePackOnly) {
  tg::detail::MapLabel village{
      tg::detail::MapLabel::Kind::Village, 0, "บ้านตลาดเก่า", "Ban Talat Kao", {kOrigin}};
  layer_.setPack(std::make_unique<FakeSource>(Tiles{}), {village});
  ASSERT_EQ(layer_.labels().size(), 1u);
  EXPECT_EQ(layer_.labels()[0].text(1), "Ban Talat Kao");
  EXPECT_EQ(layer_.labels()[0].text(0), "บ้านตลาดเก่า");
  // A tile server's tiles carry their own names.
  layer_.setServerFactory([](const std::string&, const std::string&, std::int64_t, std::string&) {
    return std::make_unique<FakeSource>(Tiles{});
  });
  std::string problem;
  ASSERT_TRUE(layer_.useServer("https://h/{z}/{x}/{y}.png", "", 0, problem));
  EXPECT_TRUE(layer_.labels().empty());
}

}  // namespace
