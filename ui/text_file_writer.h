// The file-writing part of Save: a text, as UTF-8, into a file in a given
// character set, every line break written as CR LF.
//
// How the path is written follows InspectOutputTarget (output_target.h): a
// regular file through a temporary file that replaces it only once complete
// (a failure leaves an existing file as it was; where only the folder is
// read-only, the file is written in place), links followed and kept,
// hard-linked files, devices and FIFOs written directly. An existing file keeps
// its owner and mode.
//
// Errors are sentences in the interface language that name the file and give
// the system's reason or the character that the charset cannot hold, e.g.
//   无法保存到文件“/tmp/x”：Permission denied。
//   文件“a.txt”未保存：第 3 行的字符“€”（U+20AC）无法用系统的字符编码 GB2312 表示。
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace plenwick::ui {

// Writes `utf8` to `path` encoded in `charset` (an iconv name). Returns the
// sentence that tells the user what failed, or nothing when the file is in
// place.
[[nodiscard]] std::optional<QString> WriteTextFile(const QString& path, std::string_view utf8,
                                                   const std::string& charset);

}  // namespace plenwick::ui
