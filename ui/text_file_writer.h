// The file-writing part of Save: a text, as UTF-8, into a file in a given
// character set, every line break written as CR LF.
//
// The path is written by OutputFile (output_target.h), as the command line
// writes it: a regular file through a temporary file that replaces it only
// once complete (a failure leaves an existing file as it was), links followed
// and kept, hard-linked files, devices and FIFOs written directly. Unlike the
// command line, a writable file in a folder that takes no new file is written
// in place, and a FIFO that nobody reads is refused at once instead of
// waited for. An existing file keeps its owner and mode.
//
// Writes to anything but a regular file wait for room in bounded steps
// (at most PIPE_BUF bytes once poll() reports it writable), so a slow
// reader never holds the writer past a check of its cancel flag. A reader
// that goes away is a failed write (EPIPE), never the end of the program:
// SIGPIPE and SIGXFSZ are ignored while a file is written.
//
// Errors are sentences in the interface language that name the file and give
// the system's reason or the character that the charset cannot hold, and say
// when a file written in place now holds an incomplete text, e.g.
//   无法保存到文件“/tmp/x”：Permission denied。
//   文件“a.txt”未保存：第 3 行的字符“€”（U+20AC）无法用系统的字符编码 GB2312 表示。
//   写入文件“b.txt”时出错：No space left on device。文件现在只含有不完整的文本。
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plenwick::ui {

// A text handed over in pieces of UTF-8: calls `piece` with each in turn
// and stops when it returns false (the pieces may split a character).
using Utf8Pieces = std::function<void(const std::function<bool(std::string_view)>& piece)>;

// Writes the text to `path` encoded in `charset` (an iconv name), piece by
// piece as it comes. Returns the sentence that tells the user what failed,
// or nothing when the file is in place.
[[nodiscard]] std::optional<QString> WriteTextFile(const QString& path, const Utf8Pieces& text,
                                                   const std::string& charset);
// How a write that may be cancelled ended.
struct WriteOutcome {
  enum class Status { Written, Failed, Cancelled };
  Status status = Status::Written;
  // Failed: what failed. Cancelled: empty unless a file written in place
  // was cut short, which it then says. Written: empty unless the file is in
  // place but its folder could not be synced, which it then says.
  QString message;
};
// WriteTextFile() that gives up, discarding what it wrote where it can,
// once `cancel` is set; safe to run on a thread other than the
// application's (set `cancel` from any thread).
[[nodiscard]] WriteOutcome WriteTextFile(const QString& path, const Utf8Pieces& text, const std::string& charset,
                                         const std::atomic<bool>& cancel);
// The same for a text in one piece.
[[nodiscard]] std::optional<QString> WriteTextFile(const QString& path, std::string_view utf8,
                                                   const std::string& charset);

}  // namespace plenwick::ui
