#pragma once
// The two languages of the app and the one rule by which every controller picks its Thai or
// its English set.

#include <optional>
#include <string_view>

#include "platform/prefs.h"
#include "shell/stored_keys.h"

namespace tg {

enum class Translate { TH = 0, EN = 1 };

// The name stored under "language": "TH" or "EN", never the number.
inline std::string_view languageName(Translate t) {
  return t == Translate::TH ? "TH" : "EN";
}

// The language decision: the stored "language" when it is exactly "TH" or "EN", otherwise
// neither (each reader then keeps its own fallback).
inline std::optional<Translate> StoredLanguage(const Prefs& prefs) {
  const std::string language = prefs.getString(stored::kLanguage);
  if (language == languageName(Translate::TH)) return Translate::TH;
  if (language == languageName(Translate::EN)) return Translate::EN;
  return std::nullopt;
}

}  // namespace tg
