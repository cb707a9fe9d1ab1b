#pragma once
// Preferences kept in an SQLite file: every committed row is loaded at open, so reads never touch
// the disk; writes wait in memory until save() commits them together in one transaction.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/prefs.h"
#include "services/sqlite_file.h"

namespace tg {

// Not thread-safe: one owner calls it from one thread.
class PreferenceStore final : public Prefs {
 public:
  // Receives one line for each problem met (damaged file moved aside, no writable directory,
  // failed save). Never called for normal operation.
  using Report = std::function<void(std::string_view)>;

  // Opens dataDir/"prefs.sqlite", creating the directory if needed. Never fails: a damaged file
  // is moved aside and replaced by a fresh one, and when nothing can be written there the store
  // runs in memory. Each such event goes to `report`. Never returns null.
  static std::unique_ptr<PreferenceStore> open(const std::filesystem::path& dataDir, Report report);

  // Does not save: writes that were never saved are lost, exactly as in a crash.
  ~PreferenceStore() override;

  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  bool hasKey(std::string_view key) const override;
  std::string getString(std::string_view key) const override;
  std::int32_t getInt(std::string_view key) const override;
  void setString(std::string_view key, std::string_view value) override;
  void setInt(std::string_view key, std::int32_t value) override;
  void deleteKey(std::string_view key) override;
  // Does nothing when nothing is pending. On failure the error is reported, the writes stay
  // pending for the next save(), and nothing is thrown.
  void save() override;

  // True when nothing will outlive the process (no writable data directory).
  bool inMemory() const { return inMemory_; }
  // dataDir/"prefs.sqlite", also when running in memory (where the store would have lived).
  const std::filesystem::path& file() const { return file_; }

 private:
  using Value = std::variant<std::string, std::int32_t>;

  PreferenceStore(std::filesystem::path file, Report report);

  bool attach(const std::string& location);
  void detach();
  void runInMemory(const std::filesystem::path& where, const std::string& reason);
  void tell(const std::string& line) const;
  void write(std::string_view key, std::optional<Value> value);

  std::filesystem::path file_;
  Report report_;
  bool inMemory_ = false;
  // Why the last attach() failed.
  std::string why_;
  sqlite_file::Database db_;
  sqlite_file::Statement upsert_;
  sqlite_file::Statement erase_;
  // Committed rows with pending writes applied on top: what reads see.
  std::map<std::string, Value, std::less<>> values_;
  // Writes since the last successful save; nullopt marks a deletion.
  std::map<std::string, std::optional<Value>, std::less<>> pending_;
};

}  // namespace tg
