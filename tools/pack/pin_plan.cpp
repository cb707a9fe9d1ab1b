/*
 * Gives each pinned site the lowest free number that can show the stamp it asks for, in three
 * passes. The first ties each site to at most one stamp, the second lets stamps shown by several
 * sites claim whole passport groups, and the third numbers the sites in manifest order. The last
 * two share one owner table, so a group claimed by a stamp is closed to all other sites. The plan
 * keeps pointers into the manifest, which must outlive it and stay unchanged.
 */
#include "tools/pack/pin_plan.h"

#include <algorithm>
#include <array>
#include <set>

namespace tg::pack {

namespace {

// The passport's shared stamps: visiting any pin of a group colours the slot of its first pin.
struct Group {
  int slot;
  std::vector<int> pins;  // the pins a site may take (13 is left out: its marker is hidden)
};
// The order matters: the planner treats entry 0 as the largest group, and bySize lists these
// entries by index from the smallest.
const std::array<Group, 3> kGroups{{{3, {3, 7, 8, 9, 10}}, {4, {4, 5}}, {12, {12}}}};

// Returns an index into kGroups, or -1 for a number that shares no slot, such as 6 or 14. The
// hidden marker counts as part of slot 12's group though its pin list leaves it out.
int groupOf(int n) {
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    if (n == kHiddenMarker && kGroups[g].slot == 12) return static_cast<int>(g);
    for (int p : kGroups[g].pins)
      if (p == n) return static_cast<int>(g);
  }
  return -1;
}

std::string list(const std::vector<int>& pins) {
  std::string out;
  for (std::size_t i = 0; i < pins.size(); ++i)
    out += (i ? (i + 1 == pins.size() ? " and " : ", ") : "") + std::to_string(pins[i]);
  return out;
}

}  // namespace

int PinPlan::number(const std::string& siteId) const {
  for (std::size_t n = 0; n < pins.size(); ++n)
    if (pins[n] && pins[n]->id == siteId) return static_cast<int>(n);
  return -1;
}

std::optional<PinPlan> planPins(const Manifest& m, Problems& problems) {
  PinPlan plan;
  // Errors reported before this call are counted first, so only errors added here make the plan
  // fail; warnings do not count.
  const auto errorsBefore = std::count_if(problems.list().begin(), problems.list().end(),
                                          [](const Problem& p) { return !p.warning; });
  auto addedErrors = [&] {
    return std::count_if(problems.list().begin(), problems.list().end(),
                         [](const Problem& p) { return !p.warning; }) > errorsBefore;
  };
  // Which stamp each site shows, and the stamps' sizes.
  std::map<std::string, const Stamp*> stampOf;
  for (const auto& st : m.stamps) {
    for (std::size_t i = 0; i < st.sites.size(); ++i) {
      const std::string at = "stamps." + st.id + ".sites[" + std::to_string(i) + "]";
      const Site* s = m.site(st.sites[i]);
      const int line = st.siteLines[i];
      if (!s) {
        problems.error(line, at, "unknown site \"" + st.sites[i] + "\"");
      } else if (!s->hasPin()) {
        problems.error(
            line, at,
            "site \"" + s->id + "\" has no pin (no coordinates), so it cannot be visited");
      } else if (auto [it, fresh] = stampOf.emplace(s->id, &st); !fresh) {
        problems.error(line, at,
                       "site \"" + s->id + "\" already shows stamp \"" + it->second->id + "\"");
      }
    }
  }
  // Shared stamps take the groups first, the largest first: only slot 3 holds more than two.
  std::vector<const Stamp*> shared;
  for (const auto& st : m.stamps)
    if (st.sites.size() > 1) shared.push_back(&st);
  // Without this order, two pairs listed before a stamp of five would take both groups that hold
  // more than one pin and leave it none. The sort is stable, so stamps of equal size keep their
  // manifest order.
  std::stable_sort(shared.begin(), shared.end(), [](const Stamp* a, const Stamp* b) {
    return a->sites.size() > b->sites.size();
  });
  std::array<const Stamp*, 3> owner{};
  // Set once a site without a stamp takes a pin of the group; a later stamp must then not claim
  // the group, or visiting that pin would colour it.
  std::array<bool, 3> usedWithoutStamp{};
  // The smallest group that holds a stamp's sites: pairs take 4 and 5 before 3, 7, 8, 9, 10.
  const std::array<std::size_t, 3> bySize{2, 1, 0};
  for (const Stamp* st : shared) {
    bool placed = false;
    for (std::size_t g : bySize) {
      if (placed) break;
      if (owner[g] || kGroups[g].pins.size() < st->sites.size()) continue;
      owner[g] = st;
      placed = true;
    }
    if (placed) continue;
    std::string why;
    if (st->sites.size() > kGroups[0].pins.size()) {
      why = std::to_string(st->sites.size()) +
            " sites share this stamp, but the passport lets at most 5 pins share one (pins 3, "
            "7, 8, 9 and 10 show the stamp of slot 3)";
    } else {
      why = "no shared stamp is left for its " + std::to_string(st->sites.size()) +
            " sites: the passport has one stamp for up to 5 pins (3, 7, 8, 9, 10) and one for 2 "
            "(4, 5); pins 12 and 13 share too, but marker 13 is hidden. Taken by:";
      for (std::size_t g = 0; g < kGroups.size(); ++g)
        if (owner[g]) why += " " + owner[g]->id + " (" + list(kGroups[g].pins) + ")";
    }
    problems.error(st->line, "stamps." + st->id, why);
  }
  if (addedErrors()) return std::nullopt;

  std::set<int> taken;
  auto take = [&](const Site& s, int n) {
    if (static_cast<int>(plan.pins.size()) <= n) plan.pins.resize(n + 1, nullptr);
    plan.pins[n] = &s;
    taken.insert(n);
  };
  for (const auto& s : m.sites) {
    if (!s.hasPin()) continue;
    const auto st = stampOf.find(s.id);
    const Stamp* stamp = st == stampOf.end() ? nullptr : st->second;
    int chosen = -1;
    // Each site searches again from 0 and can fill gaps left by earlier ones. Numbers above 16
    // belong to no group, so a site without a shared stamp finds one in the end.
    for (int n = 0; chosen < 0; ++n) {
      if (taken.contains(n) || n == kHiddenMarker || n == kGeneralGuide) continue;
      const int g = groupOf(n);
      if (stamp && stamp->sites.size() > 1) {
        // A shared stamp's sites take the numbers of its group.
        if (g >= 0 && owner[g] == stamp) chosen = n;
        // No group lists a pin above 12; without this the search for a shared stamp would not end
        // once its group was full.
        if (n > 12) break;
        continue;
      }
      if (g >= 0 && owner[g]) continue;
      if (!stamp) {
        // No stamp: any number whose slot shows none, including 15.
        if (g >= 0) usedWithoutStamp[g] = true;
        chosen = n;
      } else if (n == 15) {
        continue;
      } else if (g < 0) {
        chosen = n;
      } else if (n == kGroups[g].slot && !usedWithoutStamp[g]) {
        // A stamp of its own on a group's first pin: the group's other pins stay unused.
        owner[g] = stamp;
        chosen = n;
      }
    }
    if (chosen < 0) {
      problems.error(s.line, "sites." + s.id, "no pin number left for its stamp");
      continue;
    }
    take(s, chosen);
    if (stamp) {
      plan.siteStamp[s.id] = stamp->id;
      const int g = groupOf(chosen);
      plan.stampSlot[stamp->id] = g >= 0 ? kGroups[g].slot : chosen;
    }
  }
  if (addedErrors()) return std::nullopt;
  return plan;
}

std::vector<int> sparePins(const PinPlan& plan, int count) {
  std::set<int> stamped;
  for (const auto& [stamp, slot] : plan.stampSlot) stamped.insert(slot);
  std::vector<int> out;
  // Example: a plan of five pins with stamps in slots 3 and 4, asked for three numbers, gives 6,
  // 11 and 12.
  for (int n = static_cast<int>(plan.pins.size()); static_cast<int>(out.size()) < count; ++n) {
    const int g = groupOf(n);
    if (n == kHiddenMarker || (g >= 0 && stamped.contains(kGroups[g].slot))) continue;
    out.push_back(n);
  }
  return out;
}

std::vector<std::string> describePins(const PinPlan& plan) {
  std::vector<std::string> out;
  for (std::size_t n = 0; n < plan.pins.size(); ++n) {
    const Site* s = plan.pins[n];
    std::string line = "pin " + std::to_string(n) + ": ";
    if (!s) {
      line += "(hidden placeholder: ";
      if (static_cast<int>(n) == kHiddenMarker)
        line += "marker 13 is never shown)";
      else if (static_cast<int>(n) == kGeneralGuide)
        line += "guide 16 is the general guide)";
      else
        line += "its stamp belongs to another site)";
    } else {
      line += s->id;
      // planPins fills siteStamp and stampSlot together, so the at() below finds the slot of each
      // stamp named here.
      const auto st = plan.siteStamp.find(s->id);
      if (st == plan.siteStamp.end())
        line += ", no stamp";
      else
        line += ", stamp " + st->second + " (slot " +
                std::to_string(plan.stampSlot.at(st->second)) + ")";
      if (!s->marker.empty()) line += ", marker " + s->marker;
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace tg::pack
