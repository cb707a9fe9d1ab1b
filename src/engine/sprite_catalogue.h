#pragma once
// The content's list of pictures (sprites/catalogue.json): each picture's name and native
// size, and how the asset generator draws it. Headless runs need no picture file at all.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/assets.h"

namespace tg::detail {

class SpriteCatalogue final : public Assets {
 public:
  // A missing catalogue is an empty one; problems with entries are appended to errors.
  static SpriteCatalogue read(const std::filesystem::path& contentDir,
                              std::vector<std::string>& errors);
  // The same from the catalogue's text; file names it in messages.
  static SpriteCatalogue parse(const std::string& text, const std::string& file,
                               std::vector<std::string>& errors);
  // A name that stays a file of the assets directory: no folder, no leading dot, no zero byte.
  static bool plainPictureName(std::string_view name);
  std::optional<Vec2> spriteSize(std::string_view sprite) const override;
  const std::map<std::string, Vec2, std::less<>>& sizes() const { return sizes_; }

 private:
  std::map<std::string, Vec2, std::less<>> sizes_;
};

}  // namespace tg::detail
