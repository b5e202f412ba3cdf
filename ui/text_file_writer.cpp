#include "ui/text_file_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <utility>
#include <variant>

#include "textfile/output_target.h"
#include "textfile/text_encoding.h"
#include "textfile/write_all.h"
#include "ui/window_texts.h"

namespace plenwick::ui {
namespace {

const QString kIncomplete = Text(texts::kIncomplete);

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
    return Text(texts::kNobodyReadsThePipe);
  }
  return Reason(qt_error_string(error));
}

QString RefusalText(const QString& name, const EncodeResult& result, const std::string& charset, bool incomplete) {
  const QString line = QString::number(result.line);
  // A file written in place has been cut short: it is not "not saved".
  const QString lead = incomplete ? Text(texts::kNotWrittenWhole).arg(name) : Text(texts::kNotSaved).arg(name);
  const QString tail = incomplete ? kIncomplete : QString();
  switch (result.status) {
    case EncodeResult::Status::Unrepresentable:
      return lead +
             Text(texts::kUnrepresentable)
                 .arg(line, QString::fromUcs4(&result.character, 1),
                      QStringLiteral("%1").arg(static_cast<uint>(result.character), 4, 16, QLatin1Char('0')).toUpper(),
                      QString::fromStdString(charset)) +
             tail;
    case EncodeResult::Status::InvalidInput: return lead + Text(texts::kInvalidCharacter).arg(line) + tail;
    case EncodeResult::Status::UnknownCharset:
      return lead + Text(texts::kUnknownCharset).arg(QString::fromStdString(charset)) + tail;
    case EncodeResult::Status::Written:
    case EncodeResult::Status::SinkFailed: break;
  }
  return {};
}

// The system's reason for a failed write; a pipe whose reader has gone is
// said in the user's terms.
QString WriteReason(int error) {
  if (error == EPIPE) return Text(texts::kReaderGone);
  return Reason(qt_error_string(error));
}

QString WriteErrorText(const QString& name, const FileError& error) {
  const QString reason = WriteReason(error.error);
  if (error.incomplete) return Text(texts::kWriteFailed).arg(name, reason) + kIncomplete;
  return Text(texts::kWriteFailedNotSaved).arg(name, reason);
}

}  // namespace

WriteOutcome WriteTextFile(const QString& path, const Utf8Pieces& text, const std::string& charset,
                           const std::atomic<bool>& cancel) {
  const QString name = QDir::toNativeSeparators(path);
  const std::string encoded = QFile::encodeName(path).toStdString();
  // A write past the file size limit fails with EFBIG and a pipe whose reader
  // has gone with EPIPE, each reported like a full disk; neither ends the window.
  const FileSizeSignalIgnored sizeLimit;
  const SignalIgnored brokenPipe(SIGPIPE);
  // The window must not wait for a FIFO's reader, and saves a writable file
  // in a folder that takes no new file in place.
  OpenOptions options;
  options.inPlaceWhenFolderRefuses = true;
  options.failWithoutReader = true;
  std::variant<OutputFile, FileError> opened = OutputFile::Open(encoded, options);
  if (const auto* error = std::get_if<FileError>(&opened)) {
    return {WriteOutcome::Status::Failed, Text(texts::kCannotSave).arg(name, OpenReason(encoded, error->error))};
  }
  OutputFile& file = std::get<OutputFile>(opened);
  int writeError = 0;
  FileEncoder encoder(charset, [&](std::string_view chunk) {
    writeError = WriteAll(file.fd(), chunk, cancel);
    return writeError == 0;
  });
  text([&encoder](std::string_view piece) { return encoder.Feed(piece); });
  const EncodeResult result = encoder.Finish();
  if (!result.ok()) {
    const FileError error = file.WriteFailed(writeError);
    if (writeError == ECANCELED) {
      return {WriteOutcome::Status::Cancelled,
              error.incomplete ? Text(texts::kCancelledNotWrittenWhole).arg(name) + kIncomplete : QString()};
    }
    if (result.status == EncodeResult::Status::SinkFailed) {
      return {WriteOutcome::Status::Failed, WriteErrorText(name, error)};
    }
    return {WriteOutcome::Status::Failed, RefusalText(name, result, charset, error.incomplete)};
  }
  const std::variant<std::monostate, FileError> committed = file.Commit();
  if (const auto* error = std::get_if<FileError>(&committed)) {
    // The whole text is in place; only the folder's sync failed.
    if (error->replaced) {
      return {WriteOutcome::Status::Written, Text(texts::kSavedNotSynced).arg(name, WriteReason(error->error))};
    }
    return {WriteOutcome::Status::Failed, WriteErrorText(name, *error)};
  }
  return {};
}

std::optional<QString> WriteTextFile(const QString& path, const Utf8Pieces& text, const std::string& charset) {
  const std::atomic<bool> never{false};
  WriteOutcome outcome = WriteTextFile(path, text, charset, never);
  if (outcome.status == WriteOutcome::Status::Written) return std::nullopt;
  return std::move(outcome.message);
}

std::optional<QString> WriteTextFile(const QString& path, std::string_view utf8, const std::string& charset) {
  return WriteTextFile(
      path, [utf8](const std::function<bool(std::string_view)>& piece) { piece(utf8); }, charset);
}

}  // namespace plenwick::ui
