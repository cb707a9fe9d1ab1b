#pragma once
// RFC 3986 percent-coding of query values: what the survey upload encodes and the province's
// server decodes.

#include <optional>
#include <string>
#include <string_view>

namespace tg {

// Every byte outside A-Z a-z 0-9 - . _ ~ becomes "%" and two upper-case hex digits.
std::string percentEncode(std::string_view value);

// "%" and two hex digits (either case) become that byte; every other byte stands as it is ("+"
// stays "+": it means a space only in HTML forms). Nothing when a "%" is not followed by two hex
// digits; `problem` then says where.
std::optional<std::string> percentDecode(std::string_view value, std::string* problem = nullptr);

}  // namespace tg
