// UTF-8 <-> UTF-16 conversion for the boundaries that read or write bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plenwick {

// Unpaired surrogates become U+FFFD.
[[nodiscard]] std::string Utf8FromUtf16(std::u16string_view text);

// The size of Utf8FromUtf16(text) in bytes, without converting it.
// Example: Utf8Length(u"No.1 编号") == 11.
[[nodiscard]] uint64_t Utf8Length(std::u16string_view text);

// The UTF-16 units of well-formed UTF-8, without converting it: one per
// character, two for a four-byte sequence.
// Example: Utf16Length("No.1 编号") == 7.
[[nodiscard]] uint64_t Utf16Length(std::string_view utf8);

// Decodes the UTF-8 sequence at the front of `bytes` into *code_point and
// returns its length, or 0 when it is not well-formed (truncated, overlong,
// a surrogate, above U+10FFFF) or `bytes` is empty.
[[nodiscard]] size_t DecodeUtf8(std::string_view bytes, char32_t* code_point);

// nullopt for bytes that are not well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included).
[[nodiscard]] std::optional<std::u16string> Utf16FromUtf8(std::string_view bytes);

// Whether `bytes` are well-formed UTF-8, by the rules of DecodeUtf8.
[[nodiscard]] bool IsUtf8(std::string_view bytes);

// Writes the UTF-16 form of `utf8`, which must be well-formed, at `out`,
// which has room for utf8.size() units; returns the units written. Runs of
// ASCII are widened eight bytes at a time.
size_t WriteUtf16(std::string_view utf8, char16_t* out);

// Appends the UTF-16 form of `bytes` to `out`; each byte that does not start a
// well-formed sequence becomes U+FFFD.
void AppendUtf16FromUtf8(std::u16string& out, std::string_view bytes);

}  // namespace plenwick
