#pragma once
// The persistent key-value store that scenes use to pass state to each other and across launches.

#include <cstdint>
#include <string>
#include <string_view>

namespace tg {

// Each key holds either a text or a 32-bit integer. Writes stay pending until save().
class Prefs {
 public:
  virtual ~Prefs() = default;

  virtual bool hasKey(std::string_view key) const = 0;
  // The empty text when the key is absent or holds an integer.
  virtual std::string getString(std::string_view key) const = 0;
  // 0 when the key is absent or holds a text.
  virtual std::int32_t getInt(std::string_view key) const = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  virtual void setInt(std::string_view key, std::int32_t value) = 0;
  // Deleting an absent key does nothing.
  virtual void deleteKey(std::string_view key) = 0;
  // Makes every write so far durable in one transaction.
  virtual void save() = 0;
};

}  // namespace tg
