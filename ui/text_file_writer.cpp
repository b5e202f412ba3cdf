#include "ui/text_file_writer.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <memory>
#include <variant>

#include "textfile/output_target.h"
#include "textfile/text_encoding.h"

namespace plenwick::ui {
namespace {

// The system's reason as the end of our own sentence.
QString Reason(QString text) {
  while (text.endsWith(u'.') || text.endsWith(u'。')) text.chop(1);
  return text;
}

// A short write is retried, so a failure is always reported by the write
// that failed, with its reason (a full disk, a size limit).
bool WriteAll(QFileDevice& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

QString RefusalText(const QString& name, const EncodeResult& result, const std::string& charset) {
  const QString line = QString::number(result.line);
  switch (result.status) {
    case EncodeResult::Status::Unrepresentable:
      return QStringLiteral("文件“%1”未保存：第 %2 行的字符“%3”（U+%4）无法用系统的字符编码 %5 表示。")
          .arg(name, line, QString::fromUcs4(&result.character, 1),
               QStringLiteral("%1").arg(static_cast<uint>(result.character), 4, 16, QLatin1Char('0')).toUpper(),
               QString::fromStdString(charset));
    case EncodeResult::Status::InvalidInput:
      return QStringLiteral("文件“%1”未保存：第 %2 行含有无效的字符。").arg(name, line);
    case EncodeResult::Status::UnknownCharset:
      return QStringLiteral("文件“%1”未保存：系统的字符编码 %2 无法转换。").arg(name, QString::fromStdString(charset));
    case EncodeResult::Status::Written:
    case EncodeResult::Status::SinkFailed: break;
  }
  return {};
}

// The file that writes `target`: a QSaveFile for a replacement (falling back
// to writing in place when only the folder is read-only), a plain QFile for a
// hard-linked file, a device or a FIFO.
std::unique_ptr<QFileDevice> FileFor(const QString& path, const OutputTarget* target) {
  if (target == nullptr) return std::make_unique<QSaveFile>(path);  // a folder: QSaveFile says so
  const QString finalPath = QFile::decodeName(target->finalPath.c_str());
  if (target->strategy != WriteStrategy::ReplaceAtomically) return std::make_unique<QFile>(finalPath);
  auto file = std::make_unique<QSaveFile>(finalPath);
  file->setDirectWriteFallback(true);
  return file;
}

// Puts a QSaveFile's text in place, or closes a file written directly;
// false with the reason in errorString() on failure.
bool Finish(QFileDevice& file) {
  if (auto* saveFile = qobject_cast<QSaveFile*>(&file)) return saveFile->commit();
  file.close();
  return file.error() == QFileDevice::NoError;
}

}  // namespace

std::optional<QString> WriteTextFile(const QString& path, std::string_view utf8, const std::string& charset) {
  const QString name = QDir::toNativeSeparators(path);
  const std::variant<OutputTarget, FileError> inspected = InspectOutputTarget(QFile::encodeName(path).toStdString());
  const auto* target = std::get_if<OutputTarget>(&inspected);
  if (const auto* error = std::get_if<FileError>(&inspected); error != nullptr && error->error != EISDIR) {
    return QStringLiteral("无法保存到文件“%1”：%2。").arg(name, Reason(qt_error_string(error->error)));
  }
  const std::unique_ptr<QFileDevice> file = FileFor(path, target);
  auto* saveFile = qobject_cast<QSaveFile*>(file.get());
  // Unbuffered: every chunk reaches the system at once, so a failing write
  // is seen where it fails and not at the end.
  if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    return QStringLiteral("无法保存到文件“%1”：%2。").arg(name, Reason(file->errorString()));
  }
  if (saveFile != nullptr && target->exists) {
    if (const int error = KeepOwnerAndMode(file->handle(), *target); error != 0) {
      saveFile->cancelWriting();
      return QStringLiteral("无法保存到文件“%1”：%2。").arg(name, Reason(qt_error_string(error)));
    }
  }
  const EncodeResult result =
      EncodeForFile(utf8, charset, [&file](std::string_view chunk) { return WriteAll(*file, chunk); });
  if (!result.ok()) {
    const QString reason = Reason(file->errorString());  // cancelWriting() replaces it
    if (saveFile != nullptr) saveFile->cancelWriting();
    if (result.status == EncodeResult::Status::SinkFailed) {
      return QStringLiteral("写入文件“%1”时出错，文件未保存：%2。").arg(name, reason);
    }
    return RefusalText(name, result, charset);
  }
  if (!Finish(*file)) {
    return QStringLiteral("写入文件“%1”时出错，文件未保存：%2。").arg(name, Reason(file->errorString()));
  }
  return std::nullopt;
}

}  // namespace plenwick::ui
