// The Save command: the result pane's text, as it stands, into a text file
// in the character set of the user's locale.
#include <functional>
#include <optional>
#include <string_view>

#include "textfile/text_encoding.h"
#include "ui/busy_cursor.h"
#include "ui/main_window.h"
#include "ui/text_file_writer.h"
#include "ui/text_pane.h"
#include "ui/window_services.h"

namespace plenwick::ui {
namespace {

const QString kSavedText = QStringLiteral("文件保存成功！");
const QString kSavedCaption = QStringLiteral("提醒！");

}  // namespace

void CPlenwickDlg::OnSave() {
  ReadForm();  // a bad width has been prompted for; saving goes on
  const std::optional<QString> path =
      m_services.AskSaveFileName(this, QStringLiteral("Result"), QStringLiteral("txt"),
                                 {QStringLiteral("文本文件 (*.txt)"), QStringLiteral("所有文件(*.*)")});
  if (!path) {
    WriteForm();
    return;
  }
  std::optional<QString> failure;
  {
    const BusyCursor busy;
    // Straight from the editor's own buffer, display breaks left out piece
    // by piece: the result is never copied.
    failure = WriteTextFile(
        *path, [this](const std::function<bool(std::string_view)>& piece) { m_richResult->ForEachUtf8Piece(piece); },
        LocaleCharset());
  }
  if (failure) {
    m_services.ShowMessage(this, *failure, kErrorCaption, MessageIcon::Exclamation);
    return;
  }
  m_services.ShowMessage(this, kSavedText, kSavedCaption, MessageIcon::None);
  WriteForm();
  MarkResultSaved();
}

}  // namespace plenwick::ui
