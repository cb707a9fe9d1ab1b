// The point lists as they come from a server: both list kinds, and single number fields.

#include <cstdint>
#include <string>

#include "formats/point_number.h"
#include "location/load_data_location.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tg::LoadDataLocation feed;
  if (feed.takeMainText(text)) feed.fillPins();
  // Every pin read by one index has all four fields.
  if (feed.pinCount() > feed.nameMainpiont.size()) __builtin_trap();
  tg::LoadDataLocation envi;
  envi.takeEnviText(text);
  if (envi.latPrefab.size() > envi.namePrefab.size()) __builtin_trap();
  if (size <= 64) (void)tg::parsePointNumber(text);
  return 0;
}
