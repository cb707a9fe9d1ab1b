#pragma once
// Makes the map's street labels follow the chosen language: Thai shows the local names, English
// the English ones; with no language chosen the scene's setting stays.

#include <cstdint>

#include "platform/component.h"
#include "platform/reflect.h"

namespace tg {

class LanguageStreetName : public Component {
 public:
  static constexpr std::string_view kTypeName = "LanguageStreetName";
  static void describe(TypeBuilder<LanguageStreetName>&) {}

  // The map kit's label-language values.
  static constexpr std::int32_t kInternationalNames = 0;
  static constexpr std::int32_t kEnglishNames = 1;

  void onCreate() override;
};

}  // namespace tg
