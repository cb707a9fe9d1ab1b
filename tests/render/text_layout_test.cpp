// Line breaking of Thai and English text and wrapping within a width.

#include "render/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tg::render {
namespace {

// Ten pixels per code point: wrapping is tested without a font.
float tenPerChar(std::string_view s) {
  return static_cast<float>(decodeUtf8(s).size() * 10);
}

// These are the Thai vowel signs, tone marks and other signs drawn above or below the letter
// before them. U+0E33 lies between the ranges and is not counted.
bool isCombining(char32_t c) {
  return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

// Wrapping drops the spaces at a break, so two texts compared this way differ only if some other
// character was lost, added or moved.
std::string withoutSpaces(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines)
    for (char c : l)
      if (c != ' ') all += c;
  return all;
}

struct WrapCase {
  const char* name;
  const char* text;
  float width;
  std::vector<std::string> lines;
};

TEST(TextWrap, BreaksWhereTheLanguageAllows) {
  // At ten pixels a character, 120 holds twelve: "Follow the" takes 100 and adding "pins" would
  // make 150. The limit is inclusive, as the six code points of the last Thai word fill exactly
  // 60.
  const WrapCase cases[] = {
      {"english at spaces",
       "Follow the pins on the map",
       120,
       {"Follow the", "pins on the", "map"}},
      {"thai between words", "สะสมตราประทับ", 60, {"สะสม", "ตรา", "ประทับ"}},
      {"newline always breaks", "Map\nแผนที่", 500, {"Map", "แผนที่"}},
      {"a word longer than the line stays whole", "Phanawan is", 40, {"Phanawan", "is"}},
      {"fits on one line", "ถัดไป · Next", 500, {"ถัดไป · Next"}},
      {"empty", "", 100, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrapLines(c.text, c.width, tenPerChar), c.lines) << c.name;
}

TEST(TextWrap, ThaiLinesNeverStartWithAMarkOfThePreviousLetter) {
  const std::string text = "แอปนำเที่ยวสองภาษา พาชมธรรมชาติ แหล่งไดโนเสาร์ และสถานที่ศักดิ์สิทธิ์ของจังหวัด";
  for (float width : {50.0f, 80.0f, 130.0f, 200.0f}) {
    const auto lines = wrapLines(text, width, tenPerChar);
    ASSERT_GT(lines.size(), 1u) << width;
    EXPECT_EQ(withoutSpaces(lines), withoutSpaces({text})) << width;
    for (const auto& l : lines) {
      ASSERT_FALSE(l.empty()) << width;
      EXPECT_FALSE(isCombining(decodeUtf8(l).front())) << "\"" << l << "\" at " << width;
    }
  }
}

TEST(TextWrap, BadBytesNeitherCrashNorVanish) {
  // The literal is split after \xfe because a hex escape takes in every hex digit that follows,
  // and c and d are hex digits.
  const std::string bad =
      "ab\xff\xfe"
      "cd \xe0\xb8";
  const auto breaks = breakOpportunities(bad);
  ASSERT_FALSE(breaks.empty());
  EXPECT_EQ(breaks.back(), bad.size());
  for (std::size_t b : breaks) EXPECT_LE(b, bad.size());
  // Each malformed byte decodes to one code point of its own: five ASCII characters, \xff, \xfe,
  // \xe0 and \xb8 make nine.
  EXPECT_EQ(decodeUtf8(bad).size(), 9u);
  EXPECT_FALSE(wrapLines(bad, 20, tenPerChar).empty());
}

TEST(ThaiFont, FoundAndCoversTheDemoAlphabets) {
  const auto file = findThaiFont({});
  if (file.empty()) GTEST_SKIP() << "no Thai font installed (fonts-thai-tlwg)";
  ASSERT_EQ(TTF_Init(), 0);
  {
    // The inner block destroys the fonts before TTF_Quit, which must not run while a font is open.
    FontSet fonts(file);
    EXPECT_TRUE(fonts.missingGlyphs("ภูพนาวัน Phu Phanawan 360° · ๑๒๓").empty());
    EXPECT_EQ(fonts.missingGlyphs("\U0001F600"), std::vector<char32_t>{0x1F600});
  }
  // A font was found above, so an empty result shows that a named file that does not exist is not
  // replaced by an installed one.
  EXPECT_TRUE(findThaiFont("/no/such/font.ttf").empty());
  TTF_Quit();
}

}  // namespace
}  // namespace tg::render
