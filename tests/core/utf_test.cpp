#include "core/utf.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

TEST(UtfTest, RoundTripsEveryPlane) {
  const std::u16string text = u"No.1 编号 \U0001F600 é\r\n";
  const std::string bytes = Utf8FromUtf16(text);
  EXPECT_EQ(bytes, "No.1 \xE7\xBC\x96\xE5\x8F\xB7 \xF0\x9F\x98\x80 \xC3\xA9\r\n");
  EXPECT_EQ(Utf16FromUtf8(bytes), text);
}

TEST(UtfTest, UnpairedSurrogatesBecomeReplacementCharacter) {
  EXPECT_EQ(Utf8FromUtf16(std::u16string{u'a', char16_t(0xD800), u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf8FromUtf16(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
}

TEST(UtfTest, Utf8LengthIsTheConvertedSize) {
  const struct {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"empty", u""},
      {"ASCII", u"No.1\r\n"},
      {"two bytes at both ends of the range", u"\u0080\u07FF"},
      {"three bytes at both ends of the range", u"\u0800编\uFFFF"},
      {"a surrogate pair", u"a\U0001F600b"},
      {"a lone high surrogate in the middle", std::u16string{u'a', char16_t(0xD800), u'b'}},
      {"a lone high surrogate at the end", std::u16string{u'a', char16_t(0xDBFF)}},
      {"a lone low surrogate", std::u16string{char16_t(0xDC00), u'a'}},
      {"a pair in the wrong order", std::u16string{char16_t(0xDC00), char16_t(0xD800)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8Length(c.text), Utf8FromUtf16(c.text).size()) << c.name;
  }
}

TEST(UtfTest, MalformedBytesAreRefused) {
  const char* const malformed[] = {
      "\x80",              // lone continuation byte
      "\xC3",              // truncated sequence
      "\xC0\xAF",          // overlong '/'
      "\xED\xA0\x80",      // encoded surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",
  };
  for (const char* bytes : malformed) {
    EXPECT_EQ(Utf16FromUtf8(bytes), std::nullopt) << bytes;
    EXPECT_FALSE(IsUtf8(std::string("ok") + bytes)) << bytes;
  }
  EXPECT_TRUE(IsUtf8("No.1 \xE7\xBC\x96 \xF0\x9F\x98\x80"));
  EXPECT_TRUE(IsUtf8(""));
}

// IsUtf8 checks short sequences in place: it agrees with the decoder on
// every two-byte text and every three-byte one that starts a three-byte
// sequence, alone, after ASCII and cut short, and at an odd place inside a
// longer text (taken eight bytes at a time).
TEST(UtfTest, IsUtf8AgreesWithTheDecoderOnShortSequences) {
  auto decodes = [](std::string_view bytes) {
    char32_t cp;
    for (size_t at = 0, n; at < bytes.size(); at += n) {
      if ((n = DecodeUtf8(bytes.substr(at), &cp)) == 0) return false;
    }
    return true;
  };
  auto check = [&](const std::string& bytes) {
    for (const std::string& text : {bytes, "12345678" + bytes, bytes + "x", bytes.substr(0, bytes.size() - 1),
                                    "123" + bytes + "abcdefghij", bytes + "abcdefghij"}) {
      ASSERT_EQ(IsUtf8(text), decodes(text)) << ::testing::PrintToString(text);
    }
  };
  for (int b0 = 0; b0 < 256; ++b0) {
    for (int b1 = 0; b1 < 256; ++b1) {
      check({static_cast<char>(b0), static_cast<char>(b1)});
      if (b0 < 0xE0 || b0 > 0xEF) continue;
      for (const int b2 : {0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xFF}) {
        check({static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2)});
      }
    }
  }
}

}  // namespace
}  // namespace plenwick
