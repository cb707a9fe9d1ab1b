#pragma once
// Numbers the pack's pins around the meanings the app gives some numbers: marker 13 is hidden,
// pins 3, 7, 8, 9, 10 share the stamp of slot 3, pins 4, 5 that of slot 4 and pins 12, 13 that
// of slot 12, slots 15 and 16 are never stamped, and guide 16 is the general guide. The
// manifest names sites and stamps by id; the plan gives each site the number that shows the
// stamp it asks for, with hidden placeholders where a number must be skipped.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/manifest.h"

namespace tg::pack {

struct PinPlan {
  // Index = pin number; nullptr = a hidden placeholder.
  std::vector<const Site*> pins;
  // The passport slot that shows each stamp.
  std::map<std::string, int> stampSlot;
  // The stamp each pinned site shows, by site id (absent: no stamp).
  std::map<std::string, std::string> siteStamp;

  int number(const std::string& siteId) const;  // -1 when the site has no pin
};

// The numbers the app fixes.
inline constexpr int kHiddenMarker = 13;
inline constexpr int kGeneralGuide = 16;
inline constexpr int kGuideSlots = 17;

// Plans the numbers; every reason a manifest cannot fit goes to problems.
std::optional<PinPlan> planPins(const Manifest& manifest, Problems& problems);

// The numbers after the plan's pins that the province's server may give the sites it approves:
// `count` of them, leaving out marker 13 (never shown) and the pins of a passport group whose
// stamp a site of the pack shows (a new site there would colour that site's stamp).
std::vector<int> sparePins(const PinPlan& plan, int count);

// The assignment, one line per pin ("pin 3: huai_sai_ngam_falls, stamp falls_trail (slot 3)").
std::vector<std::string> describePins(const PinPlan& plan);

}  // namespace tg::pack
