#pragma once
// The numbers of the point lists: optional white space, an optional sign, digits, an optional
// fraction and an optional exponent, "." as the decimal point. A number outside the range of a
// 32-bit float still is a number: it becomes the nearest float (0 or the largest float).

#include <optional>
#include <string_view>

namespace tg {

// The nearest 32-bit float, or nothing when the text is not a number of that grammar.
std::optional<float> parsePointNumber(std::string_view field);

}  // namespace tg
