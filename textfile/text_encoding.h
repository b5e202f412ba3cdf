// Encoding of text for a plain-text file in the character set of the user's
// locale, with every line break written as CR LF.
//
// Rules a caller relies on:
//   - Input is UTF-8. CR LF, a lone LF and a lone CR each become CR LF.
//   - The output holds the text alone: no byte-order mark, nothing added.
//   - A character the target set cannot hold is never replaced or dropped:
//     encoding stops and reports that character and its 1-based line. The
//     sink has then received part of the text; the caller discards it.
//
// Example:
//   std::string out;
//   EncodeForFile("a\nb", "UTF-8", [&](std::string_view c) { out += c; return true; });
//   // out == "a\r\nb"
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plenwick {

// The character set of the locale in force (LC_CTYPE, as set by
// setlocale(LC_ALL, "")). Plain ASCII, as in the C locale, gives "UTF-8":
// ASCII cannot hold the interface's own language.
[[nodiscard]] std::string LocaleCharset();

struct EncodeResult {
  enum class Status { Written, Unrepresentable, InvalidInput, UnknownCharset, SinkFailed };
  Status status = Status::Written;
  char32_t character = 0;  // Unrepresentable / InvalidInput: the offending character (0xFFFD if not decodable)
  uint64_t line = 0;       // ...and its line, counted from 1

  [[nodiscard]] bool ok() const { return status == Status::Written; }
};

using ByteSink = std::function<bool(std::string_view chunk)>;

// Streams `utf8` to the sink encoded in `charset` (an iconv name such as
// "UTF-8" or "GB18030"), in chunks of up to about 64 KiB.
[[nodiscard]] EncodeResult EncodeForFile(std::string_view utf8, const std::string& charset, const ByteSink& sink);

}  // namespace plenwick
