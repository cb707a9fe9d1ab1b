#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/session.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/map_kit.h"
#include "platform/map_kit.h"
#include "services/preference_store.h"

namespace tg {
namespace {

// Loads a map scene whose map has the label language `sceneValue`, with "language" as given,
// and returns what the label layer would draw.
struct Labels {
  std::int32_t language;
  std::vector<std::string> texts;
};

Labels loadMap(std::optional<std::string> language, int sceneValue) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tg-street-" + std::to_string(::getpid()) + "-" + std::to_string(sceneValue) +
                    language.value_or("none"));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes/scenes.json")
      << R"({"build": [{"name": "Map", "file": "map.json"}]})";
  std::ofstream(dir / "scenes/map.json")
      << R"({"objects": [{"name": "Map", "components": [{"type": "MapView", "labelLanguage": )"
      << sceneValue << R"(}, {"type": "LanguageStreetName"}]}]})";

  auto prefs = PreferenceStore::open(dir / "data", nullptr);
  if (language) prefs->setString("language", *language);
  detail::MemoryLog log;
  detail::MemoryTrace trace;
  detail::HeadlessScreen screen{trace};
  detail::HeadlessApplication app{trace, PlatformKind::Mobile};
  detail::HeadlessHeadset headset{trace};
  detail::HeadlessAudio audio{trace};
  detail::TypeLibrary types;
  app::registerAllTypes(types);
  std::string problem;
  auto catalogue = detail::SceneCatalogue::read(dir, problem);
  EXPECT_TRUE(catalogue) << problem;
  detail::BackendServices services{*prefs, log, trace, screen, app, headset, audio};
  detail::Engine engine(services, types, std::move(*catalogue));
  std::vector<std::string> errors;
  EXPECT_TRUE(engine.launch(errors)) << (errors.empty() ? "" : errors.front());
  engine.frame(1.0 / 60);
  Labels out{-1, {}};
  for (Component* c : engine.world().components())
    if (auto* map = dynamic_cast<MapView*>(c)) out = {map->labelLanguage, detail::labelTexts(*map)};
  std::filesystem::remove_all(dir);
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
