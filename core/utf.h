// UTF-8 <-> UTF-16 conversion for the boundaries that read or write bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plenwick {

// Unpaired surrogates become U+FFFD.
[[nodiscard]] std::string Utf8FromUtf16(std::u16string_view text);

// nullopt for bytes that are not well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included).
[[nodiscard]] std::optional<std::u16string> Utf16FromUtf8(std::string_view bytes);

}  // namespace plenwick
