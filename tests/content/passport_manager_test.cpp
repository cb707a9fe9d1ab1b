/*
 * Checks how visited pins, stored as preference keys, turn into coloured or grey passport stamps.
 * passportScene builds slots in a neutral look, the tests store keys and call SetImage, and lookOf
 * reads each slot back. Some pins share the stamp of another slot; the slot with such a pin's own
 * number is then left as it was. That is why three looks are needed, and not only coloured and
 * grey.
 */
#include "content/passport_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "content_rig.h"

namespace tg::contenttest {
namespace {

// Slots 0..n-1, each a stamp with a sticker, in a look no refresh gives ("before"), so that a
// slot left alone is told apart from a greyed or coloured one.
json passportScene(int slots, int numPin, std::set<int> emptySlots = {}) {
  // An empty slot still has its stamp object in the scene; only the two references to it are null.
  // lookOf can therefore check that it was left alone.
  Objects stamps;
  json stickerRefs = json::array();
  json stampRefs = json::array();
  for (int i = 0; i < slots; ++i) {
    const std::string path = "Passport/Stamp" + std::to_string(i);
    stamps.push_back(node("Stamp" + std::to_string(i),
                          {{{"type", "Image"}, {"sprite", "stamp"}, {"material", "before"}}},
                          {node("Sticker", {image("sticker")}, {}, nullptr, true)},
                          rectBox(0, 0, 100, 100)));
    const bool empty = emptySlots.count(i) > 0;
    stickerRefs.push_back(empty ? json(nullptr) : json(path + "/Sticker"));
    stampRefs.push_back(empty ? json(nullptr) : json(path));
  }
  json passport = node("Passport",
                       {{{"type", "PassportManager"},
                         {"grayScale", "grayscale"},
                         {"numPin", numPin},
                         {"stickerDino", stickerRefs},
                         {"imageStamp", stampRefs}}},
                       stamps);
  return json::array({passport});
}

enum class Look { Before, Colour, Grey };

// Material and sticker have to change together: colour means no material and a visible sticker,
// grey means the grayscale material and a hidden one. A half-changed slot, such as grayscale with
// its sticker still showing, matches none of the looks and is reported as a failure.
Look lookOf(Rig& rig, int slot) {
  const GameObject stamp = rig.at("Passport/Stamp" + std::to_string(slot));
  const std::string& material = stamp.get<Image>()->material;
  const bool sticker = stamp.child(0).activeSelf();
  if (material == "before" && sticker) return Look::Before;
  if (material.empty() && sticker) return Look::Colour;
  if (material == "grayscale" && !sticker) return Look::Grey;
  ADD_FAILURE() << "slot " << slot << " has material \"" << material << "\" and sticker "
                << sticker;
  // Reached after the failure has been recorded; the value only lets the test go on to the other
  // slots.
  return Look::Before;
}

TEST(PassportStamps, VisitedPinsColourTheirOwnOrTheirGroupsStamp) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> keys;
    std::set<int> coloured;
    // Slots whose own key exists but that the passport never touches.
    std::set<int> untouched;
  };
  // The presence of the key decides, not its value: "null" counts as visited just as "13" does.
  // For pin 8, slot 3 is coloured although Pin3 does not exist, and slot 8 keeps its look because
  // its key exists but points elsewhere.
  const Case cases[] = {
      {"nothing visited", {}, {}, {}},
      {"pin 1", {{"Pin1", "1"}}, {1}, {}},
      {"pin 8 colours the shared slot 3", {{"Pin8", "8"}}, {3}, {8}},
      {"pin 5 colours slot 4", {{"Pin5", "null"}}, {4}, {5}},
      {"pin 13 colours slot 12", {{"Pin13", "13"}}, {12}, {13}},
      {"pin 3 itself", {{"Pin3", "3"}}, {3}, {}},
      {"pin 15 has no stamp", {{"Pin15", "15"}}, {}, {15}},
      {"guide already played", {{"Pin0", "null"}, {"Pin14", "null"}}, {0, 14}, {}},
      {"pin 16 and pin 11", {{"Pin16", "16"}, {"Pin11", "11"}}, {11}, {16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(passportScene(17, 17), {});
    // The keys have to be stored before SetImage, which works from the preferences.
    for (const auto& [k, v] : c.keys) rig.prefs.values[k] = v;
    rig.frames(1);
    rig.get<PassportManager>("Passport").SetImage();
    for (int i = 0; i < 17; ++i) {
      // Slots named in neither set have no key of their own and no visited group member, so they
      // turn grey.
      const Look want = c.coloured.count(i)    ? Look::Colour
                        : c.untouched.count(i) ? Look::Before
                                               : Look::Grey;
      EXPECT_EQ(lookOf(rig, i), want) << "slot " << i;
    }
  }
}

// Pin 20 colours slot 20 directly, with no shared slot in between, and its unvisited neighbour 19
// turns grey.
TEST(PassportStamps, PinsBeyondTheGroupsUseTheirOwnSlot) {
  Rig rig(passportScene(21, 21), {});
  rig.prefs.values["Pin20"] = std::string("20");
  rig.frames(1);
  rig.get<PassportManager>("Passport").SetImage();
  EXPECT_EQ(lookOf(rig, 20), Look::Colour);
  EXPECT_EQ(lookOf(rig, 19), Look::Grey);
}

// Missing slots and null references must not stop the refresh: the slots after them still have to
// be set.
TEST(PassportStamps, ShortArraysAndEmptySharedEntriesAreSkipped) {
  struct Case {
    const char* name;
    int slots;
    std::set<int> empty;
    std::set<int> coloured;
  };
  // Pins 1, 4, 7 and 12 visited.
  const Case cases[] = {
      // Slot 12 lies beyond the arrays; slots 3 and 4 still follow their groups.
      {"ten slots of seventeen", 10, {}, {1, 3, 4}},
      {"empty shared slots", 17, {3, 12}, {1, 4}},
  };
  // In the first row pin 7 colours slot 3, so slot 7 itself stays untouched, and pin 12 has no
  // slot to colour. In the second row slot 3 is null, so pin 7 colours nothing, and slot 7 is
  // still left alone rather than used in its place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(passportScene(c.slots, 17, c.empty), {});
    for (const char* k : {"Pin1", "Pin4", "Pin7", "Pin12"}) rig.prefs.values[k] = std::string("x");
    rig.frames(1);
    rig.get<PassportManager>("Passport").SetImage();
    for (int i = 0; i < c.slots; ++i) {
      if (c.empty.count(i)) {
        EXPECT_EQ(lookOf(rig, i), Look::Before) << "slot " << i;
        continue;
      }
      // The visited pins' own slots. One that is not coloured has been passed over and keeps its
      // first look; a slot without a visited pin turns grey.
      const bool own = i == 4 || i == 7 || i == 12 || i == 1;
      const Look want = c.coloured.count(i) ? Look::Colour : own ? Look::Before : Look::Grey;
      EXPECT_EQ(lookOf(rig, i), want) << "slot " << i;
    }
  }
}

}  // namespace
}  // namespace tg::contenttest
