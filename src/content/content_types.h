#pragma once

#include "platform/reflect.h"

namespace tg {

// The controllers of the guide content: information buttons, their popup and the passport.
void registerContentTypes(TypeRegistry& registry);

}  // namespace tg
