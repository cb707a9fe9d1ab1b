// A province pack's manifest as an officer may write it: the reader, the checks of references
// between its sections and the pin numbering never crash, and every problem names a line
// within the text.

#include <algorithm>
#include <cstdint>
#include <string>

#include "tools/pack/manifest.h"
#include "tools/pack/pin_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tg::pack::Problems problems;
  const auto manifest = tg::pack::readManifest(text, "/nonexistent-pack", problems);
  if (const auto plan = tg::pack::planPins(manifest, problems)) {
    // Each pinned site has one number.
    for (const auto& s : manifest.sites)
      if (s.hasPin() && std::count(plan->pins.begin(), plan->pins.end(), &s) != 1) __builtin_trap();
    (void)tg::pack::describePins(*plan);
  }
  const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (const auto& p : problems.list())
    if (p.line < 0 || p.line > lines) __builtin_trap();
  return 0;
}
