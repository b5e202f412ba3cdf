// What the command line says of a run it cannot make as asked, and the
// warnings of a run that goes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "core/generate.h"

namespace plenwick::cli {

// A list's line that is not UTF-8, for a list at `path` ("-": standard input).
[[nodiscard]] std::string NotUtf8Line(const std::string& path, uint64_t line);

// A list without a single line makes an empty batch: said, not refused, as
// seq says nothing and writes nothing for a range without values.
[[nodiscard]] std::string EmptyListWarning(const std::string& path);

// A table's fault, for the table at `path` ("-": standard input) with the
// columns `names` (its header, when read) in `encoding`.
[[nodiscard]] std::string TableFaultMessage(const std::string& path, const TableFault& fault,
                                            const std::vector<std::string>& names, const std::string& encoding);

// A table with a header but no rows makes an empty batch, as a list without lines.
[[nodiscard]] std::string EmptyTableWarning(const std::string& path);

// A variable whose name occurs nowhere in the template.
[[nodiscard]] std::string AbsentWarning(std::u16string_view name);

}  // namespace plenwick::cli
