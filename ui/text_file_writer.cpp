#include "ui/text_file_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <variant>

#include "textfile/output_target.h"
#include "textfile/text_encoding.h"

namespace plenwick::ui {
namespace {

const QString kIncomplete = QStringLiteral("文件现在只含有不完整的文本。");

// The system's reason as the end of our own sentence.
QString Reason(QString text) {
  while (text.endsWith(u'.') || text.endsWith(u'。')) text.chop(1);
  return text;
}

// Why a file could not be opened, in the words the window has always used.
QString OpenReason(const std::string& path, int error) {
  if (error == EISDIR) return QCoreApplication::translate("QSaveFile", "Filename refers to a directory");
  struct stat st {};
  if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
    return QStringLiteral("没有程序在读取这个管道");
  }
  return Reason(qt_error_string(error));
}

// A short write is retried, so a failure is always reported by the write
// that failed, with its reason (a full disk, a size limit).
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

QString RefusalText(const QString& name, const EncodeResult& result, const std::string& charset, bool incomplete) {
  const QString line = QString::number(result.line);
  // A file written in place has been cut short: it is not "not saved".
  const QString lead =
      incomplete ? QStringLiteral("文件“%1”没有写完：").arg(name) : QStringLiteral("文件“%1”未保存：").arg(name);
  const QString tail = incomplete ? kIncomplete : QString();
  switch (result.status) {
    case EncodeResult::Status::Unrepresentable:
      return lead +
             QStringLiteral("第 %1 行的字符“%2”（U+%3）无法用系统的字符编码 %4 表示。")
                 .arg(line, QString::fromUcs4(&result.character, 1),
                      QStringLiteral("%1").arg(static_cast<uint>(result.character), 4, 16, QLatin1Char('0')).toUpper(),
                      QString::fromStdString(charset)) +
             tail;
    case EncodeResult::Status::InvalidInput: return lead + QStringLiteral("第 %1 行含有无效的字符。").arg(line) + tail;
    case EncodeResult::Status::UnknownCharset:
      return lead + QStringLiteral("系统的字符编码 %1 无法转换。").arg(QString::fromStdString(charset)) + tail;
    case EncodeResult::Status::Written:
    case EncodeResult::Status::SinkFailed: break;
  }
  return {};
}

QString WriteErrorText(const QString& name, const FileError& error) {
  const QString reason = Reason(qt_error_string(error.error));
  if (error.incomplete) return QStringLiteral("写入文件“%1”时出错：%2。").arg(name, reason) + kIncomplete;
  return QStringLiteral("写入文件“%1”时出错，文件未保存：%2。").arg(name, reason);
}

// Past the file size limit a write fails with EFBIG, reported and cleaned up
// like a full disk, instead of SIGXFSZ ending the program.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &saved_);
  }
  ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &saved_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace

std::optional<QString> WriteTextFile(const QString& path, const Utf8Pieces& text, const std::string& charset) {
  const QString name = QDir::toNativeSeparators(path);
  const std::string encoded = QFile::encodeName(path).toStdString();
  const FileSizeSignalIgnored sizeLimit;
  // The window must not wait for a FIFO's reader, and saves a writable file
  // in a folder that takes no new file in place.
  OpenOptions options;
  options.inPlaceWhenFolderRefuses = true;
  options.failWithoutReader = true;
  std::variant<OutputFile, FileError> opened = OutputFile::Open(encoded, options);
  if (const auto* error = std::get_if<FileError>(&opened)) {
    return QStringLiteral("无法保存到文件“%1”：%2。").arg(name, OpenReason(encoded, error->error));
  }
  OutputFile& file = std::get<OutputFile>(opened);
  int writeError = 0;
  FileEncoder encoder(charset, [&](std::string_view chunk) {
    if (WriteAll(file.fd(), chunk)) return true;
    writeError = errno;
    return false;
  });
  text([&encoder](std::string_view piece) { return encoder.Feed(piece); });
  const EncodeResult result = encoder.Finish();
  if (!result.ok()) {
    const FileError error = file.WriteFailed(writeError);
    if (result.status == EncodeResult::Status::SinkFailed) return WriteErrorText(name, error);
    return RefusalText(name, result, charset, error.incomplete);
  }
  const std::variant<std::monostate, FileError> committed = file.Commit();
  if (const auto* error = std::get_if<FileError>(&committed)) return WriteErrorText(name, *error);
  return std::nullopt;
}

std::optional<QString> WriteTextFile(const QString& path, std::string_view utf8, const std::string& charset) {
  return WriteTextFile(
      path, [utf8](const std::function<bool(std::string_view)>& piece) { piece(utf8); }, charset);
}

}  // namespace plenwick::ui
