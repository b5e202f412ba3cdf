// The Save command: the result pane's text, as it stands, into a text file
// in the character set of the user's locale.
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "textfile/text_encoding.h"
#include "ui/background_work.h"
#include "ui/main_window.h"
#include "ui/text_file_writer.h"
#include "ui/text_pane.h"
#include "ui/window_services.h"
#include "ui/window_texts.h"

namespace plenwick::ui {
namespace {

const QString kSavedText = Text(texts::kSavedText);
const QString kSavedCaption = Text(texts::kSavedCaption);
const QString kSavingText = Text(texts::kSavingText);

}  // namespace

void CPlenwickDlg::OnSave() {
  ReadForm();  // a bad width has been prompted for; saving goes on
  // The prompt opens where the last save went (a launcher starts the
  // program in "/").
  const QString initialName = m_strLastSaveFolder.isEmpty()
                                  ? QStringLiteral("Result")
                                  : QDir(m_strLastSaveFolder).filePath(QStringLiteral("Result"));
  const std::optional<QString> path = m_services.AskSaveFileName(
      this, initialName, QStringLiteral("txt"), {Text(texts::kTextFilesFilter), Text(texts::kAllFilesFilter)});
  if (!path) {
    WriteForm();
    return;
  }
  m_strLastSaveFolder = QFileInfo(*path).absolutePath();
  const WriteOutcome outcome = WriteResult(*path);
  if (outcome.status != WriteOutcome::Status::Written) {
    // A cancelled save says nothing unless it cut a file short.
    if (!outcome.message.isEmpty()) ShowError(outcome.message);
    return;
  }
  m_services.ShowMessage(this, outcome.message.isEmpty() ? kSavedText : outcome.message, kSavedCaption,
                         outcome.message.isEmpty() ? MessageIcon::None : MessageIcon::Exclamation);
  WriteForm();
  MarkResultSaved();
}

WriteOutcome CPlenwickDlg::WriteResult(const QString& path) {
  // Straight from the editor's own buffer, display breaks left out piece by
  // piece: the result is never copied. The pieces stay valid while the pane
  // takes no edit.
  std::vector<std::string_view> pieces;
  m_richResult->ForEachUtf8Piece([&pieces](std::string_view piece) {
    pieces.push_back(piece);
    return true;
  });
  const std::string charset = LocaleCharset();
  std::atomic<bool> cancel{false};
  WriteOutcome outcome;
  m_richResult->SetReadOnly(true);
  m_bSaving = true;
  WaitForWork(this, kSavingText.arg(QDir::toNativeSeparators(path)), cancel, [&] {
    outcome = WriteTextFile(
        path,
        [&pieces](const std::function<bool(std::string_view)>& piece) {
          for (const std::string_view bytes : pieces) {
            if (!piece(bytes)) return;
          }
        },
        charset, cancel);
  });
  m_bSaving = false;
  m_richResult->SetReadOnly(false);
  return outcome;
}

}  // namespace plenwick::ui
