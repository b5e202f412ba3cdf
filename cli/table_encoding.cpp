#include "cli/table_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace plenwick::cli {
namespace {

struct IconvClose {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose>;

// Converts `bytes` from the handle's character set to UTF-8, appended to
// `out`; false when they hold a byte sequence the character set does not
// define, or end inside a character.
bool Convert(iconv_t cd, std::string_view bytes, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state for each field
  // iconv's input is not const, but it does not write to it.
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  while (in_left > 0) {
    const size_t at = out.size();
    // A GB18030 character of 1, 2 or 4 bytes is at most 4 bytes of UTF-8.
    out.resize(at + in_left * 2 + 16);
    char* dst = out.data() + at;
    size_t out_left = out.size() - at;
    const size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
    const int err = errno;
    out.resize(static_cast<size_t>(dst - out.data()));
    if (rc == static_cast<size_t>(-1) && err != E2BIG) return false;  // EILSEQ, EINVAL
  }
  return true;
}

}  // namespace

FieldDecoder TableDecoder(const std::string& encoding) {
  if (encoding == "UTF-8") return nullptr;
  const iconv_t opened = iconv_open("UTF-8", encoding.c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert from " + encoding);
  auto cd = std::make_shared<IconvHandle>(opened);
  return [cd](std::string_view bytes, std::string& out) { return Convert(cd->get(), bytes, out); };
}

}  // namespace plenwick::cli
