// A timeline asset's text.

#include <cstdint>
#include <string>

#include "engine/timeline_library.h"

// Parses the input as one timeline asset; a refusal is a normal outcome, so result and error are
// ignored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  (void)tg::detail::parseTimelineAsset(
      "fuzz", std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", error);
  return 0;
}
