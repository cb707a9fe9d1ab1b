/*
 * Checks a parsed manifest against the pack folder and against itself, and adds what it finds to
 * the caller's Problems. checkManifest makes a Checker for one call of run(), which goes through
 * the map source and coordinates, the topics, the sites, then markers, panoramas, stamps,
 * environment points and the general guide. Picture and clip files pass through file() before
 * image() or clip() decodes them, so a missing file gives one message and not a decoding error as
 * well. The site loop also gathers the panoramas that sites name, and the panorama loop after it
 * relies on that set being complete. A problem does not end the run, so one call can report many.
 */
#include "tools/pack/checks.h"

#include <set>

#include "tools/pack/media.h"
#include "tools/pack/voices.h"

namespace tg::pack {

namespace fs = std::filesystem;

namespace {

// Holds references to the manifest and the problem list, so both must outlive it; checkManifest
// uses it as a temporary within one statement.
class Checker {
 public:
  Checker(const Manifest& m, Problems& p) : m_(m), p_(p) {}

  // A file the manifest names: inside the pack, present, and of one of the kinds given.
  std::optional<MediaKind> file(const std::string& name, int line, const std::string& path,
                                std::initializer_list<MediaKind> kinds) {
    // The test works on the normalised text of the path: "a/../b.png" becomes "b.png" and passes,
    // while "a/../../b.png" becomes "../b.png" and is refused. It comes before the disk is
    // touched.
    const fs::path rel(name);
    if (rel.is_absolute() || rel.lexically_normal().string().starts_with("..")) {
      p_.error(line, path,
               "file outside the pack: " + name + " (give a path inside the pack's folder)");
      return std::nullopt;
    }
    // The error_code overload keeps a file system failure from throwing; such a failure is
    // reported as a file not found.
    std::error_code ec;
    if (!fs::is_regular_file(m_.dir / rel, ec)) {
      p_.error(line, path, "file not found: " + name);
      return std::nullopt;
    }
    const MediaKind kind = mediaKind(m_.dir / rel);
    for (MediaKind k : kinds)
      if (k == kind) return kind;
    // Joins the accepted kinds for the message, with " or " between them but not before the first.
    std::string want;
    for (MediaKind k : kinds) want += std::string(want.empty() ? "" : " or ") + kindName(k);
    p_.error(line, path, name + ": not a " + want + " file");
    return std::nullopt;
  }

  // A picture without a file is one the generator draws, so there is nothing to check on disk. The
  // shape and width rules apply just to panoramas; photos and stamp art need only be readable.
  void image(const Picture& pic, const std::string& path, bool panorama) {
    if (pic.file.empty()) return;
    if (!file(pic.file, pic.line, path, {MediaKind::Jpeg, MediaKind::Png})) return;
    const auto info = imageInfo(m_.dir / pic.file);
    if (!info) {
      p_.error(pic.line, path, pic.file + ": the picture cannot be read");
      return;
    }
    if (panorama) {
      // The shape is tested before the width, so a picture gets one message at most: 16384x8192
      // passes, 8192x4000 fails on shape, and 20000x10000 fails on width.
      if (info->width != 2 * info->height)
        p_.error(pic.line, path,
                 pic.file + ": a panorama must be twice as wide as high (2:1), this one is " +
                     std::to_string(info->width) + "x" + std::to_string(info->height));
      else if (info->width > 16384)
        p_.error(pic.line, path,
                 pic.file + ": " + std::to_string(info->width) + " pixels wide; at most 16384");
    }
  }

  // An empty name means no clip and is no error here; talk() decides whether that deserves a
  // warning. The clip is decoded in full, because its length, and for Ogg and MP3 its final size,
  // are known only afterwards.
  void clip(const std::string& name, int line, const std::string& path) {
    if (name.empty()) return;
    const auto kind = file(name, line, path, {MediaKind::Wav, MediaKind::Ogg, MediaKind::Mp3});
    if (!kind) return;
    std::error_code ec;
    auto size = fs::file_size(m_.dir / name, ec);
    Clip decoded;
    std::string error;
    if (!decodeClip(m_.dir / name, decoded, error)) {
      p_.error(line, path, name + ": " + error);
      return;
    }
    // An Ogg or MP3 clip is played as the WAV it becomes.
    const bool decodedToWav = *kind != MediaKind::Wav;
    // A WAV header of 44 bytes plus two bytes for each sample: a million samples come to 2,000,044
    // bytes, however small the compressed file was.
    if (decodedToWav) size = 44 + 2 * decoded.samples.size();
    if (!ec && size > kClipLimitBytes)
      p_.error(line, path,
               name + ": " + std::to_string(size / (1024 * 1024)) + " MiB" +
                   (decodedToWav ? " as the WAV it becomes" : "") +
                   "; a clip may be at most 16 MiB (shorten it, or save it in mono or at a "
                   "lower rate)");
    else if (decoded.seconds() > SoundClipLimits{}.maxSeconds)
      p_.error(line, path,
               name + ": " + std::to_string(static_cast<int>(decoded.seconds())) +
                   " s; a clip may last at most " +
                   std::to_string(static_cast<int>(SoundClipLimits{}.maxSeconds)) + " s");
  }

  void inArea(const std::optional<Number>& lat, const std::optional<Number>& lon,
              const std::string& path) {
    // With one value missing there is no point to test; run() reports a pin's missing half itself.
    // The area test is skipped when the map area has no manifest line, and it comes last because
    // it makes sense only for valid coordinates.
    if (!lat || !lon) return;
    if (lat->value < -90 || lat->value > 90)
      p_.error(lat->line, path + ".latitude", lat->text + " is not a latitude (-90 to 90)");
    else if (lon->value < -180 || lon->value > 180)
      p_.error(lon->line, path + ".longitude", lon->text + " is not a longitude (-180 to 180)");
    else if (m_.mapArea.line && !m_.mapArea.contains(lat->value, lon->value))
      p_.error(lat->line, path,
               "coordinate " + lat->text + ", " + lon->text +
                   " is outside the map area (province.map_area)");
  }

  void listField(const std::string& text, int line, const std::string& path) {
    // The location lists written by Builder::map() separate their fields with ';', so one inside a
    // name would shift the fields after it.
    if (text.find(';') != std::string::npos)
      p_.error(line, path, "\"" + text + "\": a point list field cannot hold ';'");
  }

  void talk(const Talk& t, const std::string& path) {
    clip(t.clipTh, t.clipThLine, path + ".clip_th");
    clip(t.clipEn, t.clipEnLine, path + ".clip_en");
    if (t.clipTh.empty())
      p_.warn(t.line, path, "no recorded Thai clip: the Thai talk shows subtitles without a voice");
  }

  void run() {
    if (!m_.mapSource.empty()) {
      const fs::path rel(m_.mapSource);
      std::error_code ec;
      if (!fs::is_regular_file(m_.dir / rel, ec))
        p_.error(m_.mapSourceLine, "province.map_source", "file not found: " + m_.mapSource);
      else if (mapDataKind(rel) == MapData::Unknown)
        p_.error(m_.mapSourceLine, "province.map_source",
                 m_.mapSource +
                     ": not map data (an OpenStreetMap extract, .osm or .osm.pbf, or .geojson)");
      if (m_.attribution.empty())
        p_.warn(m_.mapSourceLine, "province.attribution",
                "missing: the map shows no credit for its data (OpenStreetMap data must be "
                "credited, e.g. \"© OpenStreetMap contributors\")");
    }
    if (m_.originLatitude.line)
      inArea(m_.originLatitude, m_.originLongitude, "province.list_origin");
    if (m_.startLatitude) inArea(m_.startLatitude, m_.startLongitude, "province.start");
    // Index 3 is the fourth topic, so the message points at the first one too many.
    // Builder::mainMenu() lays out three pages at most.
    if (m_.topics.size() > 3)
      p_.error(m_.topics[3].line, "topics." + m_.topics[3].id,
               "the menu has three topic pages; this is a fourth");
    if (m_.topics.empty()) p_.error(0, "topics", "no topic: the menu needs its topic pages");

    std::set<std::string> usedPanoramas, pointNames;
    int pins = 0;
    for (const auto& s : m_.sites) {
      const std::string at = "sites." + s.id;
      // Once a site has some pin value, it must have them all: map() writes latitude, longitude
      // and radius straight from the site and does not test them again.
      if (s.hasPin()) {
        ++pins;
        if (!s.latitude)
          p_.error(s.line, at + ".latitude", "missing (the site has other pin values)");
        if (!s.longitude)
          p_.error(s.line, at + ".longitude", "missing (the site has other pin values)");
        if (!s.radius)
          p_.error(s.line, at + ".radius_km", "missing (the site has other pin values)");
        // Written as a negated comparison so that a value that is not a number fails as well as
        // zero and negative ones.
        if (s.radius && !(s.radius->value > 0))
          p_.error(s.radius->line, at + ".radius_km",
                   "the radius must be a positive number of kilometres, not " + s.radius->text);
        inArea(s.latitude, s.longitude, at);
        if (s.marker.empty())
          p_.error(s.line, at + ".marker", "missing: the look of the pin (one of [[markers]])");
        else if (!m_.marker(s.marker))
          p_.error(s.line, at + ".marker", "unknown marker \"" + s.marker + "\"");
        // The same fallback as in map(), so uniqueness is tested on the names that reach the list;
        // one site's point name can clash with another site's id.
        const std::string point = s.pointName.empty() ? s.id : s.pointName;
        listField(point, s.line, at + ".point_name");
        if (!pointNames.insert(point).second)
          p_.error(s.line, at + ".point_name", "duplicate point name \"" + point + "\"");
        if (s.talk.empty()) p_.warn(s.line, at, "no talk: tapping its pin plays the general guide");
      }
      if (!s.talk.empty()) talk(s.talk, at + ".talk");
      if (!s.topic.empty()) {
        bool known = false;
        for (const auto& t : m_.topics) known = known || t.id == s.topic;
        if (!known) p_.error(s.line, at + ".topic", "unknown topic \"" + s.topic + "\"");
        if (s.pages.empty())
          p_.error(s.line, at + ".pages", "a site on a topic page needs at least one page of text");
        if (s.photos.empty())
          p_.warn(s.line, at + ".photos", "no photo: the slideshow stays empty");
      } else if (!s.pages.empty() || !s.photos.empty() || !s.panoramas.empty()) {
        p_.warn(s.line, at + ".topic", "no topic: its pages, photos and panoramas are not shown");
      }
      if (!s.hasPin() && s.topic.empty())
        p_.warn(s.line, at, "neither a pin nor a topic: the site is not shown anywhere");
      for (std::size_t i = 0; i < s.photos.size(); ++i)
        image(s.photos[i].picture, at + ".photos[" + std::to_string(i) + "]", false);
      // panoramaLines runs parallel to panoramas; entry 3 is the line of the first panorama beyond
      // the three buttons.
      if (s.panoramas.size() > 3)
        p_.error(s.panoramaLines[3], at + ".panoramas",
                 "the popup has three 360 buttons; this site names " +
                     std::to_string(s.panoramas.size()));
      for (std::size_t i = 0; i < s.panoramas.size(); ++i) {
        usedPanoramas.insert(s.panoramas[i]);
        if (!m_.panorama(s.panoramas[i]))
          p_.error(s.panoramaLines[i], at + ".panoramas[" + std::to_string(i) + "]",
                   "unknown panorama \"" + s.panoramas[i] + "\"");
      }
    }
    if (pins > 0 && m_.markers.empty()) p_.error(0, "markers", "no marker look for the pins");
    if (!m_.spareMarker.empty() && !m_.marker(m_.spareMarker))
      p_.error(m_.spareLine, "server.spare_marker", "unknown marker \"" + m_.spareMarker + "\"");
    for (const auto& pano : m_.panoramas) {
      const std::string at = "panoramas." + pano.id;
      image(pano.picture, at, true);
      // A drawn panorama has no file for image() to measure, so the size given in the manifest
      // must keep the 2:1 shape.
      if (pano.picture.file.empty() && pano.width != 2 * pano.height)
        p_.error(pano.line, at + ".size", "a panorama must be twice as wide as high (2:1)");
      if (!usedPanoramas.contains(pano.id)) p_.warn(pano.line, at, "no site's 360 button opens it");
    }
    for (const auto& st : m_.stamps) image(st.art, "stamps." + st.id, false);
    for (std::size_t i = 0; i < m_.environment.size(); ++i) {
      const auto& e = m_.environment[i];
      listField(e.kind, e.line, "environment[" + std::to_string(i) + "].kind");
    }
    // A named site takes precedence over a talk written in the section itself, as in talksOf().
    // Its clips were already checked in the site loop, so here it is enough that the talk exists.
    if (!m_.generalGuideSite.empty()) {
      const Site* s = m_.site(m_.generalGuideSite);
      if (!s)
        p_.error(m_.generalGuideLine, "general_guide.site",
                 "unknown site \"" + m_.generalGuideSite + "\"");
      else if (s->talk.empty())
        p_.error(m_.generalGuideLine, "general_guide.site", "site \"" + s->id + "\" has no talk");
    } else if (m_.generalGuide.empty()) {
      p_.error(0, "general_guide", "missing: the talk offered to visitors far from every site");
    } else {
      talk(m_.generalGuide, "general_guide.talk");
    }
  }

 private:
  const Manifest& m_;
  Problems& p_;
};

}  // namespace

void checkManifest(const Manifest& manifest, Problems& problems) {
  Checker(manifest, problems).run();
}

}  // namespace tg::pack
