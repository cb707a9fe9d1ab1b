// The tile layer: tile maths, what covers the view and what stands in for a missing tile.

#include "engine/tile_layer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/map_kit.h"

namespace {

using tg::TileKey;
using tg::TileStatus;
using tg::detail::TileLayer;
using tg::detail::TileLayerKind;

// Checks the tile arithmetic against scene positions, then drives a TileLayer with in-memory
// sources and reads back its draw list. Each layer test first hands over a base source and up to
// two label sources with setPack(), then updates the view and looks at which picture stands for
// which tile. The sources answer from a map keyed by zoom, x and y, and the log keeps its lines so
// that a test can count messages.
struct Lines final : tg::Log {
  void write(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// A source holding the tiles the test gives it.
class FakeSource final : public tg::TileSource {
 public:
  explicit FakeSource(std::map<std::tuple<int, std::int64_t, std::int64_t>, std::string> tiles)
      : tiles_(std::move(tiles)) {
    // The zoom test relies on this range: a view asked for at 21 is expected to settle at 18.
    info_.minZoom = 10;
    info_.maxZoom = 18;
    info_.attribution = "Fake data";
  }
  const tg::TileSetInfo& info() const override { return info_; }
  TileStatus fetch(const TileKey& k, std::string& bytes) override {
    // Counted before the lookup, so asking again for an absent tile shows up too.
    ++fetches;
    const auto it = tiles_.find({k.z, k.x, k.y});
    if (it == tiles_.end()) return TileStatus::Absent;
    bytes = it->second;
    return TileStatus::Ready;
  }
  int fetches = 0;

 private:
  std::map<std::tuple<int, std::int64_t, std::int64_t>, std::string> tiles_;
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
  void view(int zoom = 17, int language = 0) {
    const auto p = tg::detail::scenePosition(kOrigin, 1, kOrigin);
    layer_.update(kOrigin, 1, zoom, {p.x - 1, p.z - 1, p.x + 1, p.z + 1}, language);
  }
  TileKey at(int z) {
    const auto t = tg::detail::tileOf(kOrigin, z);
    return {z, t.x, t.y};
  }
  std::tuple<int, std::int64_t, std::int64_t> tuple(const TileKey& k) { return {k.z, k.x, k.y}; }
  Lines log_;
  // Declared after log_, so the log exists before the layer is given it and is destroyed after the
  // layer.
  TileLayer layer_{log_};
};

TEST_F(TileLayerTest, MissingTileShowsTheNearestParentsPart) {
  const TileKey child = at(17), parent = at(16), grand = at(15);
  // Zoom 17 is left out while 16 and 15 are both present, so the test tells the nearest parent
  // from just any parent.
  layer_.setPack(std::make_unique<FakeSource>(
                     std::map<std::tuple<int, std::int64_t, std::int64_t>, std::string>{
                         {tuple(parent), "parent"}, {tuple(grand), "grand"}}),
                 nullptr, nullptr);
  view();
  ASSERT_EQ(layer_.drawList().size(), 1u);
  const auto& d = layer_.drawList()[0];
  EXPECT_EQ(d.shown, child);
  EXPECT_EQ(d.picture, parent);
  EXPECT_EQ(*d.bytes, "parent");
  // The child's quarter of its parent.
  EXPECT_FLOAT_EQ(d.u1 - d.u0, 0.5f);
  // The difference is 0 or 1, so the offset is 0 or 0.5. Here child.x is 101691 and parent.x is
  // 50845, which gives 1 and a u0 of 0.5.
  EXPECT_FLOAT_EQ(d.u0, static_cast<float>(child.x - 2 * parent.x) / 2);
  EXPECT_FLOAT_EQ(d.v0, static_cast<float>(child.y - 2 * parent.y) / 2);
  // Drawing the parent in its place does not make the child count as loaded.
  EXPECT_FALSE(layer_.loaded(child));
  EXPECT_TRUE(layer_.loaded(parent));
  EXPECT_EQ(layer_.attribution(), "Fake data");
}

TEST_F(TileLayerTest, UndecodableTileIsLoggedOnceAndItsParentDrawn) {
  const TileKey child = at(17), parent = at(16);
  layer_.setPack(std::make_unique<FakeSource>(
                     std::map<std::tuple<int, std::int64_t, std::int64_t>, std::string>{
                         {tuple(child), "bad bytes"}, {tuple(parent), "parent"}}),
                 nullptr, nullptr);
  view();
  ASSERT_EQ(layer_.drawList().size(), 1u);
  EXPECT_EQ(layer_.drawList()[0].picture, child);
  // The layer offered the bytes as they were; the failure to decode is reported from outside. The
  // second report must not add a second log line, and the parent is looked for after the next
  // view().
  layer_.markBroken(TileLayerKind::Base, child);
  layer_.markBroken(TileLayerKind::Base, child);
  view();
  ASSERT_EQ(layer_.drawList().size(), 1u);
  EXPECT_EQ(layer_.drawList()[0].picture, parent);
  EXPECT_FALSE(layer_.loaded(child));
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_NE(log_.lines[0].find("cannot be decoded: 17/"), std::string::npos) << log_.lines[0];
}

TEST_F(TileLayerTest, LabelsFollowTheLanguageAndAnEmptyLabelTileHasNoStandIn) {
  const TileKey child = at(17), parent = at(16);
  using Tiles = std::map<std::tuple<int, std::int64_t, std::int64_t>, std::string>;
  // The raw pointer is kept to read the fetch count after ownership has moved, so it is good only
  // while the layer holds this pack.
  auto* base = new FakeSource(Tiles{{tuple(child), "base"}});
  layer_.setPack(std::unique_ptr<tg::TileSource>(base),
                 std::make_unique<FakeSource>(Tiles{{tuple(child), "ไทย"}}),
                 std::make_unique<FakeSource>(Tiles{{tuple(parent), "English"}}));
  view(17, 0);
  ASSERT_EQ(layer_.drawList().size(), 2u);
  EXPECT_EQ(*layer_.drawList()[1].bytes, "ไทย");
  // English has no tile at 17 (no labels there): nothing, not its parent's labels scaled.
  view(17, 1);
  ASSERT_EQ(layer_.drawList().size(), 1u);
  EXPECT_EQ(layer_.drawList()[0].layer, TileLayerKind::Base);
  // A steady view reads each tile once.
  const int fetches = base->fetches;
  for (int i = 0; i < 5; ++i) view(17, 1);
  EXPECT_EQ(base->fetches, fetches);
}

TEST_F(TileLayerTest, ZoomStaysInThePacksRangeAndAWideViewTakesALowerZoom) {
  using Tiles = std::map<std::tuple<int, std::int64_t, std::int64_t>, std::string>;
  layer_.setPack(std::make_unique<FakeSource>(Tiles{}), nullptr, nullptr);
  view(21);
  EXPECT_EQ(layer_.zoom(), 18);
  // Forty kilometres across cannot be covered by 48 tiles of zoom 16.
  layer_.update(kOrigin, 1, 16, {-20000, -20000, 20000, 20000}, 0);
  // A zoom 16 tile is about 593 m wide at this latitude, so 40,000 m needs some 67 tiles a side,
  // about 4,500 in all.
  EXPECT_LT(layer_.zoom(), 16);
  EXPECT_LE(layer_.drawList().size(), layer_.settings().maxViewTiles);
}

}  // namespace
