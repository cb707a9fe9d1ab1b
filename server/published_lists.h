#pragma once
// The point lists as served: built from the sites at a publish, and the latest publication
// held in memory with its validators, so that visitors' fetches never wait on the database.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store.h"

namespace tg::server {

// One text per list, the sites in their order; in a pin list a number no site holds is a
// placeholder.
std::vector<PublishedList> buildLists(const std::vector<ListInfo>& lists,
                                      const std::vector<Site>& sites);

struct ServedList {
  std::string body;
  // A strong validator: a digest of the body.
  std::string etag;
};

struct ServedLists {
  std::int64_t version = 0;
  std::int64_t publishedAt = 0;
  std::map<std::string, ServedList> lists;
};

// A snapshot swapped whole, so a reader sees the lists of one publication or the next, never
// a mix.
class ListCache {
 public:
  std::shared_ptr<const ServedLists> current() const;
  void set(const Publication& publication);
  // Reads the store's latest publication when it is newer than the one held, at most once in
  // `interval` seconds (other server processes may have published).
  void refresh(Store& store, std::int64_t now, std::int64_t interval);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const ServedLists> lists_ = std::make_shared<ServedLists>();
  std::int64_t checkedAt_ = 0;
};

}  // namespace tg::server
