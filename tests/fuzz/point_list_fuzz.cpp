// The point lists as they come from a server: both list kinds, and single number fields.

#include <cstdint>
#include <string>

#include "platform/point_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const tg::MainPointList main = tg::readMainPointList(text);
  // Every pin read by one index has all four fields.
  if (main.pins() > main.names.size()) __builtin_trap();
  if (main.bad) (void)main.bad->describe("mainpoint.txt");
  const tg::EnviPointList envi = tg::readEnviPointList(text);
  if (envi.latitudes.size() > envi.kinds.size()) __builtin_trap();
  if (envi.bad) (void)envi.bad->describe("envipoint.txt");
  if (size <= 64) (void)tg::parsePointNumber(text);
  return 0;
}
