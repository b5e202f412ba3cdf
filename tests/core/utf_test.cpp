#include "utf.h"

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
  EXPECT_EQ(Utf8FromUtf16(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf8FromUtf16(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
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

}  // namespace
}  // namespace plenwick
