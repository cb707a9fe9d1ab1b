#pragma once
// A province pack's manifest (province.toml) as values: the province, its topics, marker looks,
// panoramas, sites, stamps and the general guide. Every value remembers the manifest line it
// came from, so that later checks can name it.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/problems.h"

namespace tg::pack {

// A number as the officer wrote it: the text goes into the point lists unchanged.
struct Number {
  double value = 0;
  std::string text;
  int line = 0;
};

struct Texts {
  std::string th, en;
  int line = 0;
};

using Colour = std::array<double, 3>;

// Drawing hints for the asset generator, kept as JSON text so that new hints pass through
// without a change here.
struct Drawing {
  std::string json;  // a JSON object; "{}" when the manifest gives none
};

struct Picture {
  std::string file;  // the pack's own file (relative to the pack), or empty when drawn
  Drawing draw;
  int line = 0;
};

struct Photo {
  Picture picture;
  Texts caption;
  // How a photo of another shape fills the popup's frame: "crop" (around focus) or "fit".
  std::string fit = "crop";
  std::array<double, 2> focus{0.5, 0.5};
  int line = 0;
};

struct Talk {
  std::vector<std::string> th, en;
  std::string clipTh, clipEn;  // recorded clips (relative to the pack), replacing the voice
  int clipThLine = 0, clipEnLine = 0;
  int line = 0;
  bool empty() const { return th.empty() && en.empty(); }
};

struct Topic {
  std::string id;
  Texts name;
  Colour colour{0.9, 0.9, 0.9};
  int line = 0;
};

struct Marker {
  std::string id;
  std::string object;  // name of the template object; the id with a capital first letter
  Colour colour{0.9, 0.5, 0.2};
  Colour poseColour{0.8, 0.4, 0.1};
  int line = 0;
};

struct Panorama {
  std::string id;
  Texts label;
  double heading = 0;
  int width = 4096, height = 2048;
  Picture picture;
  int line = 0;
};

struct Page {
  std::vector<std::string> th, en;
  int line = 0;
};

struct Site {
  std::string id;
  Texts name;
  std::string pointName;  // the record's name in the main point list
  std::optional<Number> latitude, longitude, radius;
  std::string marker;
  std::string topic;
  std::string mapLink;
  std::vector<Page> pages;
  std::vector<Photo> photos;
  std::vector<std::string> panoramas;
  std::vector<int> panoramaLines;
  Talk talk;
  int line = 0;
  bool hasPin() const { return latitude || longitude || radius; }
};

struct Stamp {
  std::string id;
  Texts name;
  std::vector<std::string> sites;
  std::vector<int> siteLines;
  Picture art;  // the stamp's own artwork, or drawn
  int line = 0;
};

struct EnvironmentObject {
  std::string kind;
  Number latitude, longitude;
  int line = 0;
};

struct MapArea {
  double west = 0, south = 0, east = 0, north = 0;
  int line = 0;
  bool contains(double lat, double lon) const {
    return lat >= south && lat <= north && lon >= west && lon <= east;
  }
};

inline constexpr int kDefaultSparePins = 20;
inline constexpr int kMostSparePins = 200;

struct Manifest {
  std::filesystem::path dir;  // the pack's folder; files are relative to it
  bool parsed = false;        // false after a syntax error: nothing else was read
  std::string id;
  Texts name;
  std::string attribution;
  std::string mapSource;
  int mapSourceLine = 0;
  MapArea mapArea;
  Number originLatitude, originLongitude;
  // The desktop's start: a demo place by name, or a point.
  std::string startPlace;
  std::optional<Number> startLatitude, startLongitude;
  int startLine = 0;
  std::string collectionServer;
  // Marker templates left for the sites the province's server approves from surveys, which
  // become pin numbers after the pack's own, and the look they take (a marker id; the first
  // marker when empty).
  int sparePins = kDefaultSparePins;
  std::string spareMarker;
  int spareLine = 0;
  std::string mainPoints, environmentPoints, mainPointsTest, environmentPointsTest;
  std::vector<Topic> topics;
  std::vector<Marker> markers;
  std::vector<Panorama> panoramas;
  std::vector<Site> sites;
  std::vector<Stamp> stamps;
  std::vector<EnvironmentObject> environment;
  Talk generalGuide;
  std::string generalGuideSite;  // a site whose talk is also the general guide
  int generalGuideLine = 0;

  const Site* site(const std::string& id) const;
  const Marker* marker(const std::string& id) const;
  const Panorama* panorama(const std::string& id) const;
};

// Reads the manifest text (named file in messages); every problem goes to problems. Returns the
// manifest read so far even when there were problems, so check can go on looking.
Manifest readManifest(const std::string& text, const std::filesystem::path& dir,
                      Problems& problems);

// Reads DIR/province.toml.
std::optional<Manifest> loadManifest(const std::filesystem::path& dir, Problems& problems);

}  // namespace tg::pack
