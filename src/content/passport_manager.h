#pragma once
// The passport popup's stamps: coloured with their sticker for visited sites, grey for the
// others; a few sites share one stamp.

#include <string>
#include <vector>

#include "platform/reflect.h"
#include "platform/ui.h"
#include "shell/menu_contracts.h"

namespace tg {

class PassportManager : public Component, public PassportStamps {
 public:
  static constexpr std::string_view kTypeName = "PassportManager";
  static void describe(TypeBuilder<PassportManager>& t);

  // Pins that belong to a shared stamp: 3, 4, 5, 7, 8, 9, 10, 12, 13, 15 and 16.
  static constexpr std::uint32_t kSharedPins = 0x1B7B8;

  std::string grayScale;
  std::int32_t numPin = 0;
  std::vector<Ref<Image>> stickerDino;
  std::vector<Ref<Image>> imageStamp;

  void SetImage() override;
  void CheckKeyPin();

 private:
  bool visited(int pin) const;
  // Shows the slot's sticker and colours its stamp, when the slot is there.
  void colour(std::size_t slot);
};

}  // namespace tg
