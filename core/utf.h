// UTF-8 <-> UTF-16 conversion for the boundaries that read or write bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plenwick {

// Unpaired surrogates become U+FFFD.
[[nodiscard]] std::string Utf8FromUtf16(std::u16string_view text);

// Decodes the UTF-8 sequence at the front of `bytes` into *code_point and
// returns its length, or 0 when it is not well-formed (truncated, overlong,
// a surrogate, above U+10FFFF) or `bytes` is empty.
[[nodiscard]] size_t DecodeUtf8(std::string_view bytes, char32_t* code_point);

// Whether `bytes` are well-formed UTF-8, in the sense of DecodeUtf8.
[[nodiscard]] bool IsWellFormedUtf8(std::string_view bytes);

// nullopt for bytes that are not well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included).
[[nodiscard]] std::optional<std::u16string> Utf16FromUtf8(std::string_view bytes);

}  // namespace plenwick
