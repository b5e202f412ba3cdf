#include "ui/display_breaks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace plenwick::ui {
namespace {

// `text` fed in pieces of `piece` bytes, with the breaks inserted.
std::string Broken(const std::string& text, size_t piece, BreakFinder& finder) {
  std::string out;
  for (size_t start = 0; start < text.size(); start += piece) {
    const std::string_view part = std::string_view(text).substr(start, piece);
    size_t done = 0;
    finder.Feed(part, [&](size_t at) {
      out.append(part.substr(done, at - done)).push_back('\n');
      done = at;
    });
    out.append(part.substr(done));
  }
  finder.Finish();
  return out;
}

std::string Repeated(std::string_view unit, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += unit;
  return text;
}

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
bool IsWordByte(char byte) { return std::isalnum(static_cast<unsigned char>(byte)) || byte == '_'; }

// Whatever the pieces, the breaks come out again, keep every editor line
// within the limit, fall on character boundaries, never part CR from LF,
// prefer the place after a space, and else fall between words when the
// piece holds the line's whole stretch where a break may go.
TEST(DisplayBreaksTest, BreaksLongLinesOnly) {
  struct Case {
    const char* name;
    std::string text;
    bool broken;        // gets display breaks
    bool afterSpaces;   // each of them follows a space
    bool betweenWords;  // none of them has word characters on both sides
  };
  const Case cases[] = {
      {"items joined by a comma", Repeated("#1234, ", 10000), true, true, true},
      {"items joined by a comma without spaces", Repeated("#1234,", 10000), true, false, true},
      {"items with a dot joined by a semicolon", Repeated("No.1234;", 10000), true, false, true},
      {"no space at all", std::string(5000, 'a'), true, false, false},
      {"three-byte characters", Repeated("编号", 5000), true, false, false},
      {"four-byte characters and spaces", Repeated("\xF0\x9F\x98\x80\xF0\x9F\x98\x80 ", 5000), true, true, true},
      {"long and short lines of CR LF", Repeated("word ", 3000) + "\r\nshort\r\n" + Repeated("x", 3000), true, false,
       false},
      {"short lines", Repeated("No.1\r\n", 3000), false, false, false},
      {"a long line between short ones", Repeated("No.1\r\n", 300) + Repeated("#1, ", 3000) + Repeated("\r\nNo.1", 300),
       true, true, true},
      // The first line ends (CR included) just where breaks begin; the
      // second has a space there.
      {"a line just within the limit, then one just beyond",
       std::string(kDisplayLine - kBreakLeeway - 1, 'a') + "\r\n" + std::string(kDisplayLine - kBreakLeeway, 'b') +
           " c",
       true, true, true},
  };
  for (const Case& c : cases) {
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{1000}, c.text.size()}) {
      SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
      BreakFinder finder;
      std::string broken = Broken(c.text, piece, finder);
      EXPECT_TRUE(finder.CrLfOnly());
      size_t line = 0;
      for (size_t i = 0; i < broken.size(); ++i) {
        if (broken[i] != '\n') {
          ++line;
          continue;
        }
        EXPECT_LE(line, kLongestDisplayLine + 1);  // the CR of a CR LF counts
        line = 0;
        if (!IsDisplayBreak(broken[i], i > 0 ? broken[i - 1] : 0)) continue;
        ASSERT_GT(i, 0u);
        ASSERT_LT(i + 1, broken.size());
        EXPECT_FALSE(IsContinuation(broken[i + 1])) << "at " << i;
        if (c.afterSpaces) {
          EXPECT_EQ(broken[i - 1], ' ') << "at " << i;
        }
        if (c.betweenWords && piece >= kLongestDisplayLine) {
          EXPECT_FALSE(IsWordByte(broken[i - 1]) && IsWordByte(broken[i + 1])) << "at " << i;
        }
      }
      EXPECT_EQ(broken.size() > c.text.size(), c.broken);
      RemoveDisplayBreaks(broken);
      EXPECT_EQ(broken, c.text);
    }
  }
}

// A bare CR or LF anywhere, also at a piece's edge, ends the breaking; a
// CR LF split between pieces does not.
TEST(DisplayBreaksTest, NotesBareLineBreaks) {
  struct Case {
    std::string text;
    bool crLfOnly;
  };
  const Case cases[] = {
      {"a\r\nb", true}, {"a\nb", false},     {"a\rb", false},     {"a\r", false},
      {"\nb", false},   {"a\r\r\nb", false}, {"a\r\n\nb", false}, {"", true},
  };
  for (const Case& c : cases) {
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{100}}) {
      BreakFinder finder;
      (void)Broken(c.text, piece, finder);
      EXPECT_EQ(finder.CrLfOnly(), c.crLfOnly) << c.text << " in pieces of " << piece;
      EXPECT_EQ(IsCrLfOnly(c.text), c.crLfOnly) << c.text;
    }
  }
}

// The bytes already on the line count towards its limit.
TEST(DisplayBreaksTest, CountsTheLineBeforeAnInsertion) {
  const std::string text(100, 'a');
  EXPECT_EQ(WithDisplayBreaks(text, BreakFinder(0, 'x')), std::nullopt);
  EXPECT_EQ(WithDisplayBreaks(text, BreakFinder(kLongestDisplayLine - 40, 'x')),
            std::string(40, 'a') + "\n" + std::string(60, 'a'));
  // A text that starts a line after CR LF.
  EXPECT_EQ(WithDisplayBreaks(text, BreakFinder(0, '\n')), std::nullopt);
}

TEST(DisplayBreaksTest, LineBreaksBecomeCrLf) { EXPECT_EQ(WithCrLf("a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\n\r\ne"); }

}  // namespace
}  // namespace plenwick::ui
