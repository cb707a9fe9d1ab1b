#pragma once

#include "platform/reflect.h"

namespace tg {

// The controllers of the location subsystem.
void registerLocationTypes(TypeRegistry& registry);

}  // namespace tg
