#pragma once
// Survey records waiting for an answer from the collection server. A record is kept before its
// upload starts and leaves only once the server has answered it, so neither a network failure
// nor the end of the process loses it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tg {

class SurveyOutbox {
 public:
  struct Record {
    std::int64_t id = 0;
    // The request address exactly as it was built.
    std::string request;
  };
  virtual ~SurveyOutbox() = default;
  // Keeps the request durably; returns its id, which grows with every record kept.
  virtual std::int64_t keep(std::string_view request) = 0;
  // Every record still waiting, oldest first.
  virtual std::vector<Record> waiting() const = 0;
  // The record's upload was answered.
  virtual void remove(std::int64_t id) = 0;
};

}  // namespace tg
