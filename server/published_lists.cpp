#include "published_lists.h"

#include "staff_auth.h"

namespace tg::server {

std::vector<PublishedList> buildLists(const std::vector<ListInfo>& lists,
                                      const std::vector<Site>& sites) {
  std::vector<PublishedList> out;
  for (const auto& info : lists) {
    PointList list;
    list.form = info.form;
    list.originLat = info.originLat;
    list.originLon = info.originLon;
    for (const auto& s : sites) {
      if (s.list != info.name) continue;
      // A number a new pin skipped (one the app shows no marker for) holds a placeholder far
      // away with no area, as the pack writes it, so the pins after it keep their numbers.
      while (info.form == PointListForm::Pins &&
             static_cast<std::int64_t>(list.points.size()) < s.position)
        list.points.push_back({"Placeholder_" + std::to_string(list.points.size()), 0, 0, 0});
      list.points.push_back({s.name, s.lat, s.lon, s.radius});
    }
    out.push_back({info.name, writePointList(list)});
  }
  return out;
}

std::shared_ptr<const ServedLists> ListCache::current() const {
  std::lock_guard lock(mutex_);
  return lists_;
}

void ListCache::set(const Publication& p) {
  auto next = std::make_shared<ServedLists>();
  next->version = p.version;
  next->publishedAt = p.publishedAt;
  for (const auto& l : p.lists) {
    next->lists[l.name] = {l.body, "\"" + textDigest(l.body).substr(0, 32) + "\""};
  }
  std::lock_guard lock(mutex_);
  if (lists_->version <= p.version) lists_ = std::move(next);
}

void ListCache::refresh(Store& store, std::int64_t now, std::int64_t interval) {
  std::int64_t held = 0;
  {
    std::lock_guard lock(mutex_);
    if (now - checkedAt_ < interval) return;
    checkedAt_ = now;
    held = lists_->version;
  }
  const auto head = store.latestPublication(false);
  if (!head || head->version <= held) return;
  if (auto full = store.latestPublication(true)) set(*full);
}

}  // namespace tg::server
