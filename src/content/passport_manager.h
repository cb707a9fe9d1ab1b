#pragma once
// The passport popup's stamps.

#include "platform/reflect.h"
#include "shell/menu_contracts.h"

namespace tg {

class PassportManager : public Component, public PassportStamps {
 public:
  static constexpr std::string_view kTypeName = "PassportManager";
  static void describe(TypeBuilder<PassportManager>&) {}

  // FIXME: stamps keep the look the scene gives them until they follow the pin keys.
  void SetImage() override {}
};

}  // namespace tg
