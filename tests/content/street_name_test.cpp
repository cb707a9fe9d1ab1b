/*
 * Checks that a map's street labels follow the language stored in the prefs, with the scene's own
 * value as the fallback. Each case builds a fresh headless app through loadMap, runs one frame and
 * compares both the map's language and its label texts with the demo streets, so a language that
 * is set but does not reach the labels still fails.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "content_dir.h"
#include "engine/map_kit.h"
#include "headless_rig.h"
#include "platform/map_kit.h"

namespace tg {
namespace {

// Loads a map scene whose map has the label language `sceneValue`, with "language" as given,
// and returns what the label layer would draw.
struct Labels {
  std::int32_t language;
  std::vector<std::string> texts;
};

Labels loadMap(std::optional<std::string> language, int sceneValue) {
  testsupport::ContentDir content("tg-street");
  content.sceneList({{"Map", "map.json"}});
  content.scene(
      "map.json",
      R"({"objects": [{"name": "Map", "components": [{"type": "MapView", "labelLanguage": )" +
          std::to_string(sceneValue) + R"(}, {"type": "LanguageStreetName"}]}]})");
  testsupport::HeadlessRig rig;
  if (language) rig.prefs.setString("language", *language);
  app::registerAllTypes(rig.types);
  EXPECT_TRUE(rig.start(content.path))
      << (rig.launchErrors.empty() ? "" : rig.launchErrors.front());
  rig.frames(1);
  // No case expects -1, so a scene that yields no MapView fails the language check instead of
  // passing for language 0.
  Labels out{-1, {}};
  if (auto* map = rig.findFirst<MapView>()) out = {map->labelLanguage, detail::labelTexts(*map)};
  return out;
}

TEST(StreetNameLabels, FollowTheStoredLanguage) {
  const auto& streets = detail::demoStreetLabels();
  ASSERT_FALSE(streets.empty());
  struct Case {
    std::optional<std::string> language;
    int sceneValue;
    std::int32_t expected;
  };
  // A stored "TH" or "EN" overrides the scene value and an absent one leaves it alone. Lower-case
  // "th" over 1 stays 1, so it does not count as "TH".
  const Case cases[] = {
      {"TH", 1, 0}, {"EN", 0, 1}, {std::nullopt, 1, 1}, {std::nullopt, 0, 0}, {"th", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language.value_or("(absent)") + " over " + std::to_string(c.sceneValue));
    const Labels got = loadMap(c.language, c.sceneValue);
    EXPECT_EQ(got.language, c.expected);
    ASSERT_EQ(got.texts.size(), streets.size());
    EXPECT_EQ(got.texts[0], c.expected == 1 ? streets[0].english : streets[0].local);
  }
  EXPECT_EQ(streets[0].local, "ถนนน้ำตกทรายงาม");
  EXPECT_EQ(streets[0].english, "Nam Tok Sai Ngam Road");
}

}  // namespace
}  // namespace tg
