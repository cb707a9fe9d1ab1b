#pragma once
// The preference store of tests: in memory, with what a save made durable kept apart from what
// reads see, so a test can tell a pending write from a saved one.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/prefs.h"

namespace tg::testsupport {

class MemoryPrefs final : public Prefs {
 public:
  using Value = std::variant<std::string, std::int32_t>;
  using Values = std::map<std::string, Value, std::less<>>;

  // What reads see: every write, saved or not.
  Values values;
  // What the last successful save() made durable (what a crash would keep).
  Values saved;
  // Every save() call, failed ones included.
  int saves = 0;
  // save() fails as a full disk would: the writes stay pending and `saved` is unchanged.
  bool failSave = false;

  bool hasKey(std::string_view key) const override { return values.find(key) != values.end(); }
  std::string getString(std::string_view key) const override {
    const auto* s = find<std::string>(key);
    return s ? *s : std::string();
  }
  std::int32_t getInt(std::string_view key) const override {
    const auto* i = find<std::int32_t>(key);
    return i ? *i : 0;
  }
  void setString(std::string_view key, std::string_view value) override {
    values[std::string(key)] = std::string(value);
  }
  void setInt(std::string_view key, std::int32_t value) override {
    values[std::string(key)] = value;
  }
  void deleteKey(std::string_view key) override {
    if (auto it = values.find(key); it != values.end()) values.erase(it);
  }
  void save() override {
    ++saves;
    if (!failSave) saved = values;
  }

 private:
  template <class T>
  const T* find(std::string_view key) const {
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
  }
};

}  // namespace tg::testsupport
