#pragma once
// What the pack needs to know of its media files before it uses them: their kind and size,
// read from their headers.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "formats/sound_clip.h"

namespace tg::pack {

enum class MediaKind { Unknown, Jpeg, Png, Wav, Ogg, Mp3 };

struct ImageInfo {
  MediaKind kind = MediaKind::Unknown;
  int width = 0, height = 0;
  int orientation = 1;  // EXIF orientation, 1 = upright
};

// A recorded clip may be at most this large: the app's own limit, which it refuses clips by.
inline constexpr std::uintmax_t kClipLimitBytes = SoundClipLimits{}.maxBytes;

MediaKind mediaKind(const std::filesystem::path& file);
// Size and orientation of a JPEG or PNG; none for anything else or a damaged header.
std::optional<ImageInfo> imageInfo(const std::filesystem::path& file);
const char* kindName(MediaKind kind);

// Map data by its name: an OpenStreetMap extract (.osm, .osm.pbf, .osm.bz2, .osm.gz) or GeoJSON.
enum class MapData { Unknown, Osm, GeoJson };
MapData mapDataKind(const std::filesystem::path& file);

}  // namespace tg::pack
