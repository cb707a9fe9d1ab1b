#pragma once
// The map's names as data, drawn by the window in screen space at the screen's own pixel size
// (crisp and upright at any zoom and tilt) rather than baked into tiles: villages, roads,
// sites and waters, each with its local (Thai) and English name and the places it may stand
// (a road offers several along its line). The offline pack carries them in
// province_labels.json; without a pack the demo streets give theirs.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/map_kit.h"

namespace tg::detail {

struct MapLabel {
  enum class Kind { Village, Road, Site, Water };
  Kind kind = Kind::Road;
  // 0 is placed first; a label that would overlap one placed before it is left out.
  int rank = 0;
  std::string local;
  std::string english;
  std::vector<Coordinates> anchors;

  const std::string& text(int labelLanguage) const { return labelLanguage == 1 ? english : local; }
};

// Bounds of a label file: a province has hundreds of names, not millions.
constexpr std::size_t kMaxLabelFileBytes = std::size_t{4} << 20;
constexpr std::size_t kMaxLabels = 20000;
constexpr std::size_t kMaxLabelAnchors = 256;
constexpr std::size_t kMaxLabelTextBytes = 200;

// Reads the label file's JSON: {"labels": [{"kind": "road", "rank": 1, "th": "...",
// "en": "...", "at": [[lat, lon], ...]}, ...]}. False with the problem (naming the entry and
// field) for anything else; nothing is kept then.
bool parseMapLabels(std::string_view json, std::vector<MapLabel>& out, std::string& problem);
// The same from a file (a regular file of at most kMaxLabelFileBytes).
bool loadMapLabels(const std::filesystem::path& file, std::vector<MapLabel>& out,
                   std::string& problem);

// The demo streets' names as labels (for a map without a pack).
std::vector<MapLabel> demoMapLabels();

// The view zoom from which labels of the kind are shown: a wide view shows only villages.
int labelMinTileZoom(MapLabel::Kind kind);

}  // namespace tg::detail
