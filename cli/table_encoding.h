// The character sets a table may be written in, and the decoder that turns
// a field's bytes into UTF-8 for the table reader (core/table.h).
#pragma once

#include <string>

#include "core/table.h"

namespace plenwick::cli {

// The names --table-encoding takes.
inline constexpr const char* kTableEncodings[] = {"UTF-8", "GB18030"};

// The decoder for `encoding` (one of kTableEncodings): none for UTF-8, which
// the reader checks as it is; GB18030 through iconv, converted field by
// field, a field with bytes GB18030 does not define refused.
[[nodiscard]] FieldDecoder TableDecoder(const std::string& encoding);

}  // namespace plenwick::cli
