/*
 * Pulls one table out of the file named by TG_README_FILE in a single forward pass: find the
 * heading line, then a row whose first cell is the wanted header, then collect rows until a line
 * does not start with a pipe. A file that cannot be opened yields no lines and so an empty result.
 */
#include "readme_table.h"

#include <fstream>
#include <sstream>

namespace tg::testsupport {

namespace {

std::string trimmed(std::string_view s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// The cells of a row "| a | b \| c |": {"a", "b | c"}.
std::vector<std::string> cells(std::string_view row) {
  std::vector<std::string> out;
  std::string cell;
  // Starts past the leading pipe. A cell is stored only at its closing pipe, so text after the
  // last one is dropped.
  for (std::size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (row[i] == '|') {
      out.push_back(trimmed(cell));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::vector<std::string>> readmeTable(std::string_view heading,
                                                  std::string_view header) {
  std::ifstream in(TG_README_FILE);
  std::vector<std::vector<std::string>> rows;
  bool under = false, inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (!under) {
      under = line == heading;
      continue;
    }
    // The next second-level section ends the search, so a table with the same header further down
    // is not picked up.
    if (!inTable && line.starts_with("## ")) break;
    if (inTable) {
      if (!line.starts_with('|')) break;
      // The separator row under the header.
      if (line.find_first_not_of("|-: ") != std::string::npos) rows.push_back(cells(line));
    } else if (line.starts_with('|')) {
      const auto head = cells(line);
      inTable = !head.empty() && head.front() == header;
    }
  }
  return rows;
}

}  // namespace tg::testsupport
