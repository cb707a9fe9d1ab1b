#pragma once
// The README's tables, for tests that check them against the code's own tables.

#include <string>
#include <string_view>
#include <vector>

namespace tg::testsupport {

// The body rows of the first Markdown table under the line `heading` whose first header cell
// is `header`: each row's cells, trimmed, with `\|` read as `|`. Empty when there is none.
std::vector<std::vector<std::string>> readmeTable(std::string_view heading,
                                                  std::string_view header);

}  // namespace tg::testsupport
