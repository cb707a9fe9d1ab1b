#pragma once
// Content files as file URLs, for the controllers that fetch content through the web client.

#include <filesystem>

#include "platform/content_files.h"

namespace tg::detail {

class ContentLocator final : public ContentFiles {
 public:
  explicit ContentLocator(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::optional<std::string> fileUrl(std::string_view relativePath) const override {
    const std::filesystem::path rel(relativePath);
    if (relativePath.empty() || rel.is_absolute() || rel.has_root_name()) return std::nullopt;
    for (const auto& part : rel)
      if (part == "..") return std::nullopt;
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(dir_ / rel, ec);
    if (ec) return std::nullopt;
    return "file://" + abs.lexically_normal().string();
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace tg::detail
