#pragma once

#include "platform/reflect.h"

namespace tg {

// The controllers of the app shell: start scene and main menu.
void registerShellTypes(TypeRegistry& registry);

}  // namespace tg
