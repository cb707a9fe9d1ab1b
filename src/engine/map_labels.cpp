/*
 * Turns label JSON into MapLabel records and checks each entry before keeping it. loadMapLabels
 * tests the file's size, reads it whole and hands the text to parseMapLabels, which checks the
 * document's shape and passes the list's entries to readLabel one by one. The first problem stops
 * the work, and its text grows on the way out: readLabel names the field, parseMapLabels puts the
 * entry's index before it, and loadMapLabels the path. The demo names and the zoom per kind are
 * made without any file.
 */
#include "engine/map_labels.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/map_kit.h"

namespace tg::detail {

namespace {

using Json = nlohmann::json;

// The whole name must match, case included; kind keeps its value when none does.
bool kindOf(const std::string& name, MapLabel::Kind& kind) {
  static const std::pair<const char*, MapLabel::Kind> kinds[] = {
      {"village", MapLabel::Kind::Village},
      {"road", MapLabel::Kind::Road},
      {"site", MapLabel::Kind::Site},
      {"water", MapLabel::Kind::Water}};
  for (const auto& [n, k] : kinds)
    if (name == n) {
      kind = k;
      return true;
    }
  return false;
}

// The entry's problem, or empty when it was read into label.
std::string readLabel(const Json& j, MapLabel& label) {
  if (!j.is_object()) return "is not an object";
  const auto kind = j.find("kind");
  // The order matters: get<std::string>() throws on any other type, so the string test comes
  // first.
  if (kind == j.end() || !kind->is_string() || !kindOf(kind->get<std::string>(), label.kind))
    return "kind: expected village, road, site or water";
  const auto rank = j.find("rank");
  if (rank != j.end()) {
    // Compared in 64 bits before narrowing, or 4294967297 would wrap to rank 1 as an int. A
    // missing rank keeps the default 0.
    if (!rank->is_number_integer() || rank->get<std::int64_t>() < 0 ||
        rank->get<std::int64_t>() > 99)
      return "rank: expected a whole number from 0 to 99";
    label.rank = rank->get<int>();
  }
  for (const auto& [key, text] : {std::pair{"th", &label.local}, std::pair{"en", &label.english}}) {
    const auto t = j.find(key);
    // The limit counts bytes, not letters: a Thai letter takes three in UTF-8, so 200 bytes hold
    // 66.
    if (t == j.end() || !t->is_string() || t->get_ref<const std::string&>().empty() ||
        t->get_ref<const std::string&>().size() > kMaxLabelTextBytes)
      return std::string(key) + ": expected a name of 1 to " + std::to_string(kMaxLabelTextBytes) +
             " bytes";
    *text = t->get<std::string>();
  }
  const auto at = j.find("at");
  if (at == j.end() || !at->is_array() || at->empty() || at->size() > kMaxLabelAnchors)
    return "at: expected 1 to " + std::to_string(kMaxLabelAnchors) + " [lat, lon] places";
  for (const Json& p : *at) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
      return "at: expected [lat, lon] places";
    const double lat = p[0].get<double>(), lon = p[1].get<double>();
    // Written as negated tests so that NaN, which compares false with everything, is refused too.
    if (!(std::fabs(lat) <= 85) || !(std::fabs(lon) <= 180))
      return "at: a place out of range (latitude within 85, longitude within 180)";
    label.anchors.push_back({lat, lon, 0});
  }
  return {};
}

}  // namespace

bool parseMapLabels(std::string_view json, std::vector<MapLabel>& out, std::string& problem) {
  out.clear();
  if (json.size() > kMaxLabelFileBytes) {
    problem = "more than " + std::to_string(kMaxLabelFileBytes) + " bytes";
    return false;
  }
  // The last argument makes a syntax error give a discarded value instead of an exception.
  const Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded()) {
    problem = "not JSON";
    return false;
  }
  const auto labels = doc.is_object() ? doc.find("labels") : doc.end();
  // The object test must stay first, as labels is only the end iterator otherwise and must not be
  // dereferenced.
  if (!doc.is_object() || labels == doc.end() || !labels->is_array()) {
    problem = "labels: expected a list";
    return false;
  }
  if (labels->size() > kMaxLabels) {
    problem = "labels: more than " + std::to_string(kMaxLabels) + " names";
    return false;
  }
  out.reserve(labels->size());
  for (std::size_t i = 0; i < labels->size(); ++i) {
    MapLabel label;
    if (std::string why = readLabel((*labels)[i], label); !why.empty()) {
      problem = "labels[" + std::to_string(i) + "]." + why;
      // Drops the good entries read before this one, so a caller never sees half a list.
      out.clear();
      return false;
    }
    out.push_back(std::move(label));
  }
  return true;
}

bool loadMapLabels(const std::filesystem::path& file, std::vector<MapLabel>& out,
                   std::string& problem) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    problem = file.string() + ": no such label file";
    return false;
  }
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxLabelFileBytes) {
    problem = file.string() + ": more than " + std::to_string(kMaxLabelFileBytes) + " bytes";
    return false;
  }
  // Binary, so that no line-end translation makes the text shorter than size, which read would
  // count as a failure.
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    problem = file.string() + ": cannot be read";
    return false;
  }
  if (!parseMapLabels(text, out, problem)) {
    problem = file.string() + ": " + problem;
    return false;
  }
  return true;
}

std::vector<MapLabel> demoMapLabels() {
  std::vector<MapLabel> out;
  for (const StreetLabel& s : demoStreetLabels())
    out.push_back({MapLabel::Kind::Road, 1, s.local, s.english, {s.at}});
  return out;
}

// The switch has no default, so a compiler can warn when a new kind is left out.
int labelMinTileZoom(MapLabel::Kind kind) {
  switch (kind) {
    case MapLabel::Kind::Village:
      return 0;
    case MapLabel::Kind::Road:
    case MapLabel::Kind::Water:
      return 14;
    case MapLabel::Kind::Site:
      return 15;
  }
  return 0;
}

}  // namespace tg::detail
