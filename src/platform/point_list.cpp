/*
 * Parses and writes the two point lists, telling what a field is by its position alone. Both
 * readers split the whole text at ';', then go through the fields in order, parse those in number
 * positions and stop at the first that fails; what was gathered until then is returned together
 * with a BadPointNumber. The writers go the other way through writeRecord and refuse a value that
 * would shift the positions or could not be read back as a number. Bad content is reported in the
 * result or in the problem text.
 */
#include "platform/point_list.h"

#include <cmath>
#include <initializer_list>

#include "platform/number_chars.h"

namespace tg {

namespace {

// Indexed by a field's position in its record. The readers never look up entry 0, since a first
// field is stored as text and cannot fail.
constexpr const char* kPinFields[] = {"name", "latitude", "longitude", "radius"};
constexpr const char* kEnviFields[] = {"kind", "latitude", "longitude"};

// A field as a log line shows it: at most this many bytes, cut on a character boundary.
constexpr std::size_t kShownBytes = 48;

// Escapes line breaks and tabs so that a field stays on one log line. The limit counts bytes
// before escaping, so the result can be longer than 48.
std::string shown(std::string_view text) {
  std::string out;
  // If byte 48 is the second byte of a three-byte character, the loop below moves end to 47 and
  // the whole character is left out.
  std::size_t end = std::min(text.size(), kShownBytes);
  // Back to the start of a UTF-8 character.
  while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  for (char c : text.substr(0, end)) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  if (end < text.size()) out += "...";
  return out;
}

bool writeNumber(std::string& out, double v) {
  // Nothing is appended for infinity or NaN. With 15 digits, sign, point and exponent the text
  // takes at most 22 characters, so it fits buf.
  if (!std::isfinite(v)) return false;
  char buf[32];
  const auto r = toChars(buf, buf + sizeof buf, v, 15);
  out.append(buf, r.ptr);
  return true;
}

}  // namespace

std::string BadPointNumber::describe(std::string_view list) const {
  std::string out(list);
  out += ": ";
  if (record) {
    out += "record " + std::to_string(*record) + " (" + shown(name) + "): ";
  } else {
    out += "list origin: ";
  }
  out += field + " \"" + shown(text) + "\" is not a number";
  return out;
}

MainPointList readMainPointList(std::string_view text) {
  return readMainPointList(std::make_shared<const std::string>(text));
}

MainPointList readMainPointList(std::shared_ptr<const std::string> text) {
  MainPointList list;
  list.fields = TextList::split(std::move(text), ';');
  // A missing origin field is no error: its optional stays empty and originRead still becomes
  // true.
  for (std::size_t k = 0; k < list.fields.size() && k < 2; ++k) {
    const auto v = parsePointNumber(list.fields[k]);
    if (!v) {
      // Nothing after the origin is read: the pin lists stay unfilled.
      list.bad = BadPointNumber{
          std::nullopt, {}, k == 0 ? "latitude" : "longitude", std::string(list.fields[k])};
      return list;
    }
    (k == 0 ? list.latLo : list.lonLo) = *v;
  }
  list.originRead = true;
  list.afterOrigin = list.fields.tail(2);
  // A second value, because the walk below drops fields from read while afterOrigin keeps them
  // all.
  list.read = list.afterOrigin;

  TextList& f = list.read;
  // One more than the full records, to cover a last one cut short: 9 fields give 9 / 4 + 1 = 3.
  const std::size_t records = f.size() / 4 + 1;
  list.names.reserve(records);
  list.latitudes.reserve(records);
  list.longitudes.reserve(records);
  list.radii.reserve(records);
  // Field i is at position i % 4 of record i / 4.
  auto take = [&list, &f](std::size_t i, std::string_view field) {
    const std::size_t at = i % 4;
    if (at == 0) {
      list.names.emplace_back(field);
      return true;
    }
    const auto v = parsePointNumber(field);
    // i - at steps back to the record's first field: field 7 has at = 3, so its name is field 4
    // and its record is 1.
    if (!v) {
      list.bad = BadPointNumber{i / 4, std::string(f[i - at]), kPinFields[at], std::string(field)};
      return false;
    }
    (at == 1 ? list.latitudes : at == 2 ? list.longitudes : list.radii).push_back(*v);
    return true;
  };
  // With A, 1, 2, 3 and two empty fields, step 0 leaves five fields and reads A, step 1 leaves
  // four and reads 1, and the plain walk starts at field 2.
  std::size_t index = 0;
  // Each field read drops one empty field at the end of the text; once the last field holds
  // something nothing more is dropped, and the rest is a plain walk.
  for (; index < f.size() && f.back().empty(); ++index) {
    f.pop_back();
    // The field just dropped may be the one that was due to be read.
    if (index >= f.size()) return list;
    if (!take(index, f[index])) return list;
  }
  f.each(index, [&take, i = index](std::string_view field) mutable { return take(i++, field); });
  return list;
}

EnviPointList readEnviPointList(std::string_view text) {
  return readEnviPointList(std::make_shared<const std::string>(text));
}

EnviPointList readEnviPointList(std::shared_ptr<const std::string> text) {
  EnviPointList list;
  list.fields = TextList::split(std::move(text), ';');
  const TextList& f = list.fields;
  // No empty fields are dropped here, so an empty one in a number position ends the read. A kind
  // is stored before its numbers, so a record cut short leaves kinds longer than the coordinate
  // lists.
  for (std::size_t k = 0; k < f.size(); ++k) {
    const std::size_t at = k % 3;
    if (at == 0) {
      list.kinds.emplace_back(f[k]);
      continue;
    }
    const auto v = parsePointNumber(f[k]);
    if (!v) {
      list.bad = BadPointNumber{k / 3, std::string(f[k - at]), kEnviFields[at], std::string(f[k])};
      break;
    }
    (at == 1 ? list.latitudes : list.longitudes).push_back(*v);
  }
  return list;
}

namespace {

// Appends record j: its first field, then its numbers, each after a ';'; false with the
// problem when the text could not be read back as the record.
bool writeRecord(std::string& out, std::size_t j, const std::string& first, const char* what,
                 std::initializer_list<double> numbers, std::string& problem) {
  // After a failure out may hold part of the record; both callers then return no text at all.
  const std::string where = "record " + std::to_string(j) + " (" + shown(first) + "): ";
  // A ';' would cut this field in two and move all later fields by one position.
  if (first.find(';') != std::string::npos) {
    problem = where + "a " + what + " cannot hold ';'";
    return false;
  }
  out += first;
  for (double v : numbers) {
    out += ';';
    if (!writeNumber(out, v)) {
      problem = where + "a number is not finite";
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> writeMainPointList(double latLo, double lonLo,
                                              const std::vector<PinRecord>& pins,
                                              std::string& problem) {
  std::string out;
  const bool origin = writeNumber(out, latLo);
  out += ';';
  if (!origin || !writeNumber(out, lonLo)) {
    problem = "the list origin is not a finite number";
    return std::nullopt;
  }
  for (std::size_t j = 0; j < pins.size(); ++j) {
    const PinRecord& p = pins[j];
    out += ';';
    if (!writeRecord(out, j, p.name, "name", {p.latitude, p.longitude, p.radius}, problem))
      return std::nullopt;
  }
  return out;
}

std::optional<std::string> writeEnviPointList(const std::vector<EnviRecord>& objects,
                                              std::string& problem) {
  std::string out;
  for (std::size_t j = 0; j < objects.size(); ++j) {
    const EnviRecord& o = objects[j];
    // Only between records: there is no origin before them, so a leading ';' would read as an
    // empty kind.
    if (j > 0) out += ';';
    if (!writeRecord(out, j, o.kind, "kind", {o.latitude, o.longitude}, problem))
      return std::nullopt;
  }
  return out;
}

}  // namespace tg
