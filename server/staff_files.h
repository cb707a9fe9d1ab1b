#pragma once
// The staff page's own files, built into the executable (server/staff/), so that the page
// always matches the API it calls.

#include <optional>
#include <string_view>

namespace tg::server {

struct StaffFile {
  std::string_view body;
  std::string_view type;
};

// index.html, staff.js or staff.css.
std::optional<StaffFile> staffFile(std::string_view name);

}  // namespace tg::server
