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
// With maxWidth, a JPEG wider than that is decoded at the smallest of the decoder's scales that
// is still as wide (a quick way down from 16384 pixels); the caller shrinks the rest of the way.
bool readPhoto(const std::filesystem::path& file, Rgb& out, std::string& error, int maxWidth = 0);

// The picture of width x height: "crop" fills the frame and cuts what overflows around focus
// (0..1 on each axis); "fit" shows the whole photo on the background colour.
Rgb framePhoto(const Rgb& photo, int width, int height, const std::string& fit,
               std::array<double, 2> focus,
               std::array<std::uint8_t, 3> background = {255, 255, 255});

// How many pixels a frame unit gets for this photo: as many as the photo has where the frame
// shows it, from 1 (a small photo is stretched to the frame) up to 2 (the sharpest a phone's
// screen shows at the highest quality levels; more would only be shrunk as it loads).
double photoScale(int photoWidth, int photoHeight, int frameWidth, int frameHeight,
                  const std::string& fit);

// The whole picture at a new size, by area averaging.
Rgb shrink(const Rgb& picture, int width, int height);

bool writeJpeg(const Rgb& picture, const std::filesystem::path& file, int quality,
               std::string& error);

// A PNG (transparency kept) shrunk so that neither side exceeds maxSide; copied when it fits.
bool shrinkPng(const std::filesystem::path& in, const std::filesystem::path& out, int maxSide,
               std::string& error);

// Whether a JPEG already carries restart markers (a restart interval before its first scan).
bool hasRestartMarkers(const std::vector<unsigned char>& jpeg);

// Copies a JPEG adding a restart marker after every row of blocks, without decoding the
// pixels (the picture is not changed), so the app's threaded decoder can split it.
bool addRestartMarkers(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                       std::string& error);
bool addRestartMarkers(const std::filesystem::path& in, const std::filesystem::path& out,
                       std::string& error);

// The widest panorama any quality level shows (the highest level's picture size limit).
inline constexpr int kPanoramaMaxWidth = 8192;

// A 2:1 panorama as the app loads it: a JPEG at most kPanoramaMaxWidth wide with restart
// markers. A JPEG that is no wider keeps its pixels (markers are added losslessly where
// missing); a wider one, or a PNG, is decoded, shrunk and encoded again. what says which.
bool preparePanorama(const std::filesystem::path& in, const std::filesystem::path& out,
                     std::string& what, std::string& error);

}  // namespace tg::pack
