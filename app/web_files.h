#pragma once
// The web app's assets left out of its first download (pictures past the first screen, guide
// voices, the map pack), fetched from beside the page when first wanted and kept in the
// browser's file system for the rest of the visit; and the panoramas, which the browser
// fetches and decodes itself and sends to the GPU from its own memory. A file under root is
// fetched from the same path relative to the page; one whose fetch failed (offline) is fetched
// again when next wanted, after a back-off.

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "render/external_pictures.h"
#include "render/on_demand_files.h"

namespace tg::app {

class WebFiles final : public render::OnDemandFiles, public render::ExternalPictures {
 public:
  explicit WebFiles(std::filesystem::path root) : root_(std::move(root)) {}
  State want(const std::filesystem::path& file, std::string& error) override;
  std::string unavailableNotice() const override;
  // Whether the visitor chose Thai (asked when the notice is shown).
  void setThai(std::function<bool()> thai) { thai_ = std::move(thai); }

  Picture decode(const std::filesystem::path& file, int maxSize) override;
  bool upload(const std::filesystem::path& file, GLuint texture, int firstRow, int rows) override;
  void release(const std::filesystem::path& file) override;

  // Called from the fetch's callback.
  void arrived(const std::string& file, const char* data, std::size_t size, int status);
  // Called when the browser has decoded picture id (status 200, its size), could not fetch it
  // (another status; 0: no answer) or could not decode it (broken).
  void decoded(int id, int width, int height, int status, bool broken);

 private:
  // Where a file is fetched from, relative to the page; empty (with the reason kept) when it
  // is not among the files served.
  std::string addressOf(const std::string& file, std::string& error);
  struct Decoding {
    int id = 0;
    Picture picture;
  };
  std::map<std::string, Decoding> pictures_;
  int nextPicture_ = 1;
  std::filesystem::path root_;
  std::set<std::string> coming_;
  std::map<std::string, std::string> refused_;  // file: why (not among the files served)
  render::FetchBackoff failed_;
  std::function<bool()> thai_;
};

}  // namespace tg::app
