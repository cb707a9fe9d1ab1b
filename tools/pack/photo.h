#pragma once
// Photos as a person brings them (JPEG from a camera or phone with its EXIF orientation, or
// PNG) made into the picture the popup shows: upright, at the frame's size, with the photo's
// shape kept (cropped around a focus point, or fitted inside the frame). The original stays
// untouched.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tg::pack {

struct Rgb {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // rows of r, g, b
};

// Decodes a JPEG (baseline or progressive) or PNG, turned upright by its EXIF orientation.
bool readPhoto(const std::filesystem::path& file, Rgb& out, std::string& error);

// The picture of width x height: "crop" fills the frame and cuts what overflows around focus
// (0..1 on each axis); "fit" shows the whole photo on the background colour.
Rgb framePhoto(const Rgb& photo, int width, int height, const std::string& fit,
               std::array<double, 2> focus,
               std::array<std::uint8_t, 3> background = {255, 255, 255});

bool writeJpeg(const Rgb& picture, const std::filesystem::path& file, int quality,
               std::string& error);

// Copies a JPEG adding a restart marker after every row of blocks, without decoding the
// pixels (the picture is not changed), so the app's threaded decoder can split it.
bool addRestartMarkers(const std::filesystem::path& in, const std::filesystem::path& out,
                       std::string& error);

}  // namespace tg::pack
