#pragma once
// The web app's assets left out of its first download (panoramas, guide voices and photos),
// fetched from beside the page when first wanted and kept in the browser's file system for the
// rest of the visit. A file under root is fetched from the same path relative to the page; one
// whose fetch failed (offline) is fetched again when next wanted, after a back-off.

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "render/on_demand_files.h"

namespace tg::app {

class WebFiles final : public render::OnDemandFiles {
 public:
  explicit WebFiles(std::filesystem::path root) : root_(std::move(root)) {}
  State want(const std::filesystem::path& file, std::string& error) override;
  std::string unavailableNotice() const override;
  // Whether the visitor chose Thai (asked when the notice is shown).
  void setThai(std::function<bool()> thai) { thai_ = std::move(thai); }

  // Called from the fetch's callback.
  void arrived(const std::string& file, const char* data, std::size_t size, int status);

 private:
  std::filesystem::path root_;
  std::set<std::string> coming_;
  std::map<std::string, std::string> refused_;  // file: why (not among the files served)
  render::FetchBackoff failed_;
  std::function<bool()> thai_;
};

}  // namespace tg::app
