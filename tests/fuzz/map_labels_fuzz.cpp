// The map pack's names file as any text may be.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/map_labels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<tg::detail::MapLabel> labels;
  std::string problem;
  const bool ok = tg::detail::parseMapLabels(text, labels, problem);
  // A refused file must leave no labels behind, so a caller cannot draw half a list.
  if (!ok && !labels.empty()) __builtin_trap();
  for (const auto& l : labels) {
    if (l.anchors.empty() || l.anchors.size() > tg::detail::kMaxLabelAnchors) __builtin_trap();
    if (l.local.empty() || l.english.size() > tg::detail::kMaxLabelTextBytes) __builtin_trap();
    // The comparisons are written as a negated "within range" because a NaN fails every
    // comparison: it traps here, where a test for "greater than 85" would let it through.
    for (const auto& a : l.anchors)
      if (!(std::fabs(a.latitude) <= 85) || !(std::fabs(a.longitude) <= 180)) __builtin_trap();
  }
  return 0;
}
