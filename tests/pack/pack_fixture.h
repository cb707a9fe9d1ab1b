#pragma once
// A small province pack made in a scratch folder: a manifest of two sites on one topic page,
// a real-camera-like photo (JPEG with an EXIF orientation), a 2:1 panorama and a recorded clip.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pack/photo.h"
#include "tools/pack/voices.h"

namespace tg::pack::test {

namespace fs = std::filesystem;

inline const char* kSmallManifest = R"(# A small test province.
[province]
id = "test-province"
name = { th = "จังหวัดทดสอบ", en = "Test Province" }
map_area = { west = 100.0, south = 13.0, east = 100.1, north = 13.1 }
list_origin = { latitude = 13.05, longitude = 100.05 }

[server]
collection = "http://127.0.0.1:8080"

[[topics]]
id = "nature"
name = { th = "ธรรมชาติ", en = "Nature" }
colour = [0.5, 0.8, 0.6]

[[markers]]
id = "ring"

[[panoramas]]
id = "pano_falls"
label = { th = "น้ำตก", en = "Falls" }
heading = 90
file = "panoramas/falls.jpg"

[[sites]]
id = "falls"
name = { th = "น้ำตกทดสอบ", en = "Test Falls" }
latitude = 13.02
longitude = 100.02
radius_km = 0.05
marker = "ring"
topic = "nature"
panoramas = ["pano_falls"]
[sites.talk]
th = ["นี่คือน้ำตก"]
en = ["This is the falls."]
clip_th = "voices/falls_th.wav"
[[sites.pages]]
th = ["น้ำตกทดสอบ", "ไหลตลอดปี"]
en = ["Test Falls", "Running all year"]
[[sites.photos]]
file = "photos/falls.jpg"

[[sites]]
id = "temple"
name = { th = "วัดทดสอบ", en = "Test Temple" }
latitude = 13.03
longitude = 100.03
radius_km = 0.02
marker = "ring"
topic = "nature"
[sites.talk]
th = ["นี่คือวัด"]
en = ["This is the temple."]
[[sites.pages]]
th = ["วัดทดสอบ"]
en = ["Test Temple"]
[[sites.photos]]
caption = { th = "โบสถ์", en = "hall" }
draw = { colour = [0.7, 0.4, 0.3] }

[[stamps]]
id = "falls"
name = { th = "น้ำตก", en = "Falls" }
sites = ["falls"]

[[stamps]]
id = "temple"
name = { th = "วัด", en = "Temple" }
sites = ["temple"]

[general_guide]
site = "falls"
)";

// A JPEG whose stored pixels are w x h: the left half red, the right half blue. With EXIF
// orientation 6 (turned a quarter clockwise to show) the shown picture has red on top.
inline void writeJpegWithOrientation(const fs::path& file, int w, int h, int orientation) {
  Rgb rgb{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = &rgb.pixels[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = x < w / 2 ? 220 : 20;
      p[2] = x < w / 2 ? 20 : 220;
    }
  fs::create_directories(file.parent_path());
  std::string error;
  ASSERT_TRUE(writeJpeg(rgb, file, 90, error)) << error;
  if (orientation == 1) return;
  std::ifstream in(file, std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // An APP1 Exif segment with one tag, the orientation, in little-endian TIFF.
  const std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) +
                           std::string("\x12\x01\x03\0\x01\0\0\0", 8) +
                           std::string(1, static_cast<char>(orientation)) +
                           std::string("\0\0\0", 3) + std::string("\0\0\0\0", 4);
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  const std::size_t len = body.size() + 2;
  const std::string app1 = std::string("\xFF\xE1", 2) + static_cast<char>(len >> 8) +
                           static_cast<char>(len & 0xFF) + body;
  std::ofstream(file, std::ios::binary) << jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

// A recorded voice: a 440 Hz tone of the given length, 16-bit mono at 22050 Hz.
inline void writeWav(const fs::path& file, double seconds, std::size_t padBytes = 0) {
  const int rate = 22050;
  const auto n = static_cast<std::uint32_t>(seconds * rate);
  std::vector<std::int16_t> s(n + padBytes / 2);
  for (std::uint32_t i = 0; i < n; ++i)
    s[i] = static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate));
  fs::create_directories(file.parent_path());
  tg::pack::writeWav(file, s, rate);
}

class PackFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tg-pack-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root_ = made;
    pack_ = root_ / "pack";
    fs::create_directories(pack_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The small pack with its media; the manifest given, or the small one.
  void makePack(const std::string& manifest = kSmallManifest) {
    std::ofstream(pack_ / "province.toml") << manifest;
    writeJpegWithOrientation(pack_ / "photos" / "falls.jpg", 640, 480, 6);
    writeJpegWithOrientation(pack_ / "panoramas" / "falls.jpg", 1024, 512, 1);
    writeWav(pack_ / "voices" / "falls_th.wav", 1.5);
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path root_, pack_;
};

}  // namespace tg::pack::test
