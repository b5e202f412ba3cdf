// The Windows decoder of table_encoding.h: no iconv there, the system's own
// conversion instead (GB18030 is code page 54936), through UTF-16.
#include <windows.h>

#include <stdexcept>
#include <string_view>

#include "cli/table_encoding.h"

namespace plenwick::cli {
namespace {

constexpr UINT kGb18030 = 54936;

// Converts `bytes` to UTF-8, appended to `out`; false when they hold a byte
// sequence GB18030 does not define, or end inside a character.
bool Convert(std::string_view bytes, std::string& out) {
  if (bytes.empty()) return true;
  const int size = static_cast<int>(bytes.size());
  const int wide_size = ::MultiByteToWideChar(kGb18030, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (wide_size <= 0) return false;
  std::wstring wide(static_cast<size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(kGb18030, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), wide_size);
  const int utf8_size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(utf8_size));
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, out.data() + at, utf8_size, nullptr, nullptr);
  return true;
}

}  // namespace

FieldDecoder TableDecoder(const std::string& encoding) {
  if (encoding == "UTF-8") return nullptr;
  if (encoding != "GB18030" || !::IsValidCodePage(kGb18030)) {
    throw std::runtime_error("the system cannot convert from " + encoding);
  }
  return [](std::string_view bytes, std::string& out) { return Convert(bytes, out); };
}

}  // namespace plenwick::cli
