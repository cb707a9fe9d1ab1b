#pragma once
// The survey outbox in an SQLite file of the data directory. Each keep(), claim(), release() and
// remove() commits at once, so a record kept survives a kill at any later moment. A claim names
// its sender (process id, process start, and this outbox), so one left by a process that has
// ended is free again at once.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/survey_outbox.h"
#include "services/sqlite_file.h"

namespace tg {

class SqliteSurveyOutbox final : public SurveyOutbox {
 public:
  // Receives one line for each problem met; never called for normal operation.
  using Report = std::function<void(std::string_view)>;

  // Opens dataDir/"survey_outbox.sqlite", creating the directory if needed. Never fails: when
  // nothing can be written there (or the file is damaged and cannot be moved aside) the records
  // are kept in memory for this run only, and `report` is told. Never returns null.
  static std::unique_ptr<SqliteSurveyOutbox> open(const std::filesystem::path& dataDir,
                                                  Report report);
  ~SqliteSurveyOutbox() override;
  SqliteSurveyOutbox(const SqliteSurveyOutbox&) = delete;
  SqliteSurveyOutbox& operator=(const SqliteSurveyOutbox&) = delete;

  std::int64_t keep(std::string_view request) override;
  std::vector<Record> waiting() const override;
  std::vector<Record> claim(const std::function<bool(const Record&)>& wanted) override;
  void release(std::int64_t id) override;
  void remove(std::int64_t id) override;
  bool durable() const override { return !inMemory_; }

  bool inMemory() const { return inMemory_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  SqliteSurveyOutbox(std::filesystem::path file, Report report);
  // Keeps the records still readable in a file moved aside; how many, or nullopt when the file
  // is not an outbox of this app.
  std::optional<std::size_t> copyReadable(const std::filesystem::path& aside);
  void tell(const std::string& line) const;

  // Who sends: this process (its id and when it started, which together no later process
  // repeats) and this outbox within it.
  struct Sender {
    std::int64_t pid = 0;
    std::int64_t start = 0;  // 0 where the system does not say
    std::int64_t outbox = 0;
  };
  struct Claim {
    Sender sender;
    std::int64_t at = 0;  // seconds since the epoch
  };
  // Whether a claim still holds: its sender is alive (this outbox, another of this process, or
  // another process that has not ended) and the claim is not older than any upload can take.
  bool holds(const Claim& claim, std::int64_t now) const;

  std::filesystem::path file_;
  Report report_;
  bool inMemory_ = false;
  Sender me_;
  sqlite_file::Database db_;
};

}  // namespace tg
