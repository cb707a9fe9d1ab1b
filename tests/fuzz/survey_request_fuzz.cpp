// The survey request built from typed values (split at zero bytes): the query values must stay
// percent-encoded, so no typed text can add or change a parameter.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "location/save_location_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (parts.size() < 5) {
    const auto zero = rest.find('\0');
    parts.push_back(rest.substr(0, zero));
    rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
  }
  const std::string base = "http://127.0.0.1:8080";
  const std::string request =
      tg::surveyRequest(base, parts[0], parts[1], parts[2], parts[3], parts[4]);
  // Five parameters whatever was typed.
  std::size_t params = 0;
  for (char c : request) params += c == '=' ? 1 : 0;
  if (params != 5) __builtin_trap();
  for (auto p : parts) {
    const std::string encoded = tg::percentEncode(p);
    for (char c : encoded)
      if (c == '&' || c == '=' || c == '?' || c == '#' || c == ' ' || c == '\0') __builtin_trap();
  }
  return 0;
}
