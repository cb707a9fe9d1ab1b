#pragma once
// Survey records waiting for an answer from the collection server. A record is kept before its
// upload starts and leaves only once the server has answered it, so neither a network failure
// nor the end of the process loses it. Each record has one sender at a time: the process that
// claimed it, until it releases it, removes it or ends.

#include <cstdint>
#include <functional>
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
  // Keeps the request, claimed for its first upload by this outbox; returns its id, which grows
  // with every record kept, or 0 when it could not be kept.
  virtual std::int64_t keep(std::string_view request) = 0;
  // Every record still waiting, oldest first, claimed or not.
  virtual std::vector<Record> waiting() const = 0;
  // Claims, oldest first, the waiting records that no live sender holds and `wanted` accepts:
  // another process on the same outbox, or this one, never gets the same record while it is on
  // its way.
  virtual std::vector<Record> claim(const std::function<bool(const Record&)>& wanted) = 0;
  // The record's upload got no answer: it waits, unclaimed, for the next sender.
  virtual void release(std::int64_t id) = 0;
  // The record's upload was answered.
  virtual void remove(std::int64_t id) = 0;
  // False when records are kept only in memory and the end of the process loses them.
  virtual bool durable() const = 0;
};

}  // namespace tg
