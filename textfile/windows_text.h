// Windows only: the conversions between the UTF-8 the programs work in and
// the UTF-16 the system takes, and the errno a system error code stands for,
// shared by the file writer and the command line's Windows parts.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace plenwick {

// UTF-8 to UTF-16; false for bytes that are not UTF-8.
[[nodiscard]] bool WideFromUtf8(std::string_view utf8, std::wstring* out);

// UTF-16 to UTF-8. A lone surrogate is written as its three-byte form (as
// WTF-8 writes it), which no UTF-8 reader accepts: text that is not Unicode
// stays refused instead of quietly becoming U+FFFD.
[[nodiscard]] std::string Utf8FromWide(std::wstring_view wide);

// The errno a Windows error code stands for; EIO for the others.
[[nodiscard]] int ErrnoOf(DWORD code);

}  // namespace plenwick
