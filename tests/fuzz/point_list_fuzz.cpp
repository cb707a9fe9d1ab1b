// The point lists as they come from a server: both list kinds read by the feed, the strict
// reading of a whole list and its writing, and single number fields.

#include <cstdint>
#include <string>

#include "formats/point_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const tg::MainPointList main = tg::readMainPointList(text);
  // Every pin read by one index has all four fields.
  if (main.pins() > main.names.size()) __builtin_trap();
  if (main.bad) (void)main.bad->describe("mainpoint.txt");
  const tg::EnviPointList envi = tg::readEnviPointList(text);
  if (envi.latitudes.size() > envi.kinds.size()) __builtin_trap();
  if (envi.bad) (void)envi.bad->describe("envipoint.txt");
  // What the strict reading accepts, once written, the feed reads whole.
  std::string problem;
  if (const auto list = tg::parsePointList(text, tg::PointListForm::Pins, problem)) {
    const tg::MainPointList back = tg::readMainPointList(tg::writePointList(*list));
    if (back.bad || back.pins() != list->points.size()) __builtin_trap();
  }
  if (size <= 64) (void)tg::parsePointNumber(text);
  return 0;
}
