#pragma once
// The survey outbox in an SQLite file of the data directory. Each keep() and remove() commits
// at once, so a record kept survives a kill at any later moment.

#include <filesystem>
#include <functional>
#include <memory>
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
  void remove(std::int64_t id) override;

  bool inMemory() const { return inMemory_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  SqliteSurveyOutbox(std::filesystem::path file, Report report);
  // Keeps the records still readable in a file moved aside; how many.
  std::size_t copyReadable(const std::filesystem::path& aside);
  void tell(const std::string& line) const;

  std::filesystem::path file_;
  Report report_;
  bool inMemory_ = false;
  sqlite_file::Database db_;
};

}  // namespace tg
