// Great-circle distances, the map kit's tile maths and conversions, and the demo places.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/map_kit.h"
#include "location/location_enums.h"
#include "location/location_manager.h"

namespace tg {
namespace {

// Checks the plain maths behind the map against worked figures: distances on a sphere, tile
// lookup, the way between coordinates and scene metres, number formatting and the table of demo
// places. No scene or engine is started, so the tests share no state and can run in any order.
// DistanceTo also serves as the yardstick for the scene positions and the demo places, so a change
// to its result can fail those tests as well as its own.
constexpr double kKmPerDegree = 111.18957696;

TEST(DistanceTo, KnownDistances) {
  struct Case {
    const char* what;
    double lat1, lon1, lat2, lon2, km, tolerance;
  } cases[] = {
      {"identical points", 14.0911884307861, 99.3058776855469, 14.0911884307861, 99.3058776855469,
       0, 0},
      // A pin's 32-bit coordinates widened, against themselves.
      {"identical widened floats", double(14.0904655456543f), double(99.3074798583984f),
       double(14.0904655456543f), double(99.3074798583984f), 0, 0},
      {"antipodes", 0, 0, 0, 180, 180 * kKmPerDegree, 1e-6},
      {"antipodes through the poles", 45, 10, -45, -170, 180 * kKmPerDegree, 1e-6},
      {"a metre apart", 14.090878, 99.304575, 14.090878 + 1 / (1000 * kKmPerDegree), 99.304575,
       0.001, 2e-5},
      {"list origin to pin 0", 14.090878, 99.304575, double(14.0911884307861f),
       double(99.3058776855469f), 0.1447, 5e-4},
  };
  for (const auto& c : cases) {
    const double d = LocationManager::DistanceTo(c.lat1, c.lon1, c.lat2, c.lon2);
    EXPECT_FALSE(std::isnan(d)) << c.what;
    // The identical points have a tolerance of 0, so their distance must be exactly 0 and not
    // merely small. The metre case allows 2 cm, because an arccosine loses digits when its
    // argument is this close to 1.
    EXPECT_NEAR(d, c.km, c.tolerance) << c.what;
  }
}

TEST(DistanceTo, NearlyIdenticalPointsNeverGiveNaN) {
  // Without the clamp some of these pairs give an arccosine argument just above 1.
  for (int i = 0; i < 2000; ++i) {
    const double lat = -80 + i * 0.08;
    const double lon = -179 + i * 0.17;
    EXPECT_FALSE(std::isnan(LocationManager::DistanceTo(lat, lon, lat, lon))) << lat << " " << lon;
    // 1e-12 of a degree is about a tenth of a micrometre, yet still changes the double, so this
    // pair differs while its cosine rounds to 1 or next to it.
    EXPECT_FALSE(std::isnan(LocationManager::DistanceTo(lat, lon, lat + 1e-12, lon)));
  }
}

TEST(MapKit, TileAndItsCentreAtZoom16) {
  const Coordinates origin{14.090878, 99.304575, 0};
  // Zoom 16 has 65536 tiles a side, so the column is (99.304575 + 180) / 360 * 65536 = 50845.8,
  // cut to 50845. Rows count from the north.
  const detail::TileIndex tile = detail::tileOf(origin, 16);
  EXPECT_EQ(tile, (detail::TileIndex{50845, 30176}));
  const Coordinates centre = detail::tileCentre(tile, 16);
  EXPECT_NEAR(centre.latitude, 14.091293258684978, 1e-12);
  EXPECT_NEAR(centre.longitude, 99.30267333984375, 1e-12);
  // The centre lies in its own tile, half a tile from its corners.
  EXPECT_EQ(detail::tileOf(centre, 16), tile);
  // The poles lie outside the projection and are held to the last and first rows. Longitude 180 is
  // the same meridian as -180, so it wraps to column 0.
  EXPECT_EQ(detail::tileOf({-90, -180, 0}, 16), (detail::TileIndex{0, 65535}));
  EXPECT_EQ(detail::tileOf({90, 180, 0}, 16), (detail::TileIndex{0, 0}));
}

TEST(MapKit, ScenePositionsAreGroundMetresFromTheOrigin) {
  const Coordinates origin{14.091293258684978, 99.30267333984375, 0};
  const Coordinates pin{14.0911884307861, 99.3058776855469, 0};
  const Vec3 p = detail::scenePosition(origin, 1.0, pin);
  const double km =
      LocationManager::DistanceTo(origin.latitude, origin.longitude, pin.latitude, pin.longitude);
  // The flat projection and the sphere differ slightly, hence the half percent: under 2 m on these
  // roughly 350 m.
  EXPECT_NEAR(std::hypot(p.x, p.z) / 1000.0, km, km * 0.005);
  EXPECT_GT(p.x, 0);  // east
  EXPECT_LT(p.z, 0);  // south
  EXPECT_EQ(p.y, 0);
  const Coordinates back = detail::sceneCoordinates(origin, 1.0, p);
  // 1e-7 of a degree is about a centimetre on the ground, which leaves room for the rounding of
  // the scene vector.
  EXPECT_NEAR(back.latitude, pin.latitude, 1e-7);
  EXPECT_NEAR(back.longitude, pin.longitude, 1e-7);
  // Doubling the world scale doubles the scene distances.
  const Vec3 q = detail::scenePosition(origin, 2.0, pin);
  EXPECT_NEAR(q.x, 2 * p.x, 1e-3);
}

TEST(NumberText, GeneralFormWithTrailingZerosDropped) {
  EXPECT_EQ(numberText(14.0911884307861), "14.0911884307861");
  EXPECT_EQ(numberText(0.5), "0.5");
  EXPECT_EQ(numberText(0.0), "0");
  EXPECT_EQ(numberText(0.00005), "5e-05");
  // A float is written with seven significant digits, a double with at least the fifteen above, so
  // the overload chosen decides the text.
  EXPECT_EQ(numberText(14.090878f), "14.09088");
  EXPECT_EQ(numberText(99.304575f), "99.30457");
  EXPECT_EQ(numberText(0.02f), "0.02");
}

TEST(DemoPlaces, RowsAndModesWithoutAPlace) {
  for (int i = 0; i <= 21; ++i) {
    auto c = LocationEnums::GetCoordinates(static_cast<DemoLocation>(i));
    ASSERT_TRUE(c) << i;
    EXPECT_EQ(c->altitude, 0);
    // Every place lies in the demo province, within 5 km of the list origin.
    EXPECT_LT(LocationManager::DistanceTo(c->latitude, c->longitude, 14.090878, 99.304575), 5.0)
        << EnumNames<DemoLocation>::names()[static_cast<std::size_t>(i)];
  }
  const auto quorvant = LocationEnums::GetCoordinates(DemoLocation::Quorvant);
  EXPECT_EQ(EnumNames<DemoLocation>::names()[21], "Quorvant");
  EXPECT_NEAR(quorvant->latitude, 14.0953016281128, 1e-12);
  for (auto mode : {DemoLocation::SearchMode, DemoLocation::NoGPSTest, DemoLocation::Custom})
    EXPECT_FALSE(LocationEnums::GetCoordinates(mode));
  // The 22 places of the loop and the three modes without coordinates make up the 25 names; a new
  // entry must change these counts too.
  EXPECT_EQ(EnumNames<DemoLocation>::names().size(), 25u);
}

}  // namespace
}  // namespace tg
