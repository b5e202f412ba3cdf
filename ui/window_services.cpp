#include "ui/window_services.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace plenwick::ui {
namespace {

// Qt's file dialog adds the default suffix to any name without a dot, even
// one that already exists ("/dev/full" became a new file "/dev/full.txt").
// This one adds it only to a name that does not exist yet.
class SaveFileDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QString suffix = defaultSuffix();
    setDefaultSuffix(QString());
    const QStringList typed = selectedFiles();
    const bool exists = !typed.isEmpty() && (QFileInfo::exists(typed.first()) || QFileInfo(typed.first()).isSymLink());
    if (!exists) setDefaultSuffix(suffix);
    QFileDialog::accept();
    // Still open (the replace question answered No): the next name typed
    // gets the same treatment. Once accepted, selectedFiles() stays as chosen.
    if (isVisible()) setDefaultSuffix(suffix);
  }
};

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void QtWindowServices::ShowMessage(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) {
  QMessageBox box(ToQt(icon), caption, text, QMessageBox::Ok, owner);
  box.exec();
}

bool QtWindowServices::AskYesNo(QWidget* owner, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtWindowServices::AskSaveFileName(QWidget* owner, const QString& initialName,
                                                         const QString& defaultSuffix, const QStringList& filters) {
  SaveFileDialog dialog(owner);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);  // new names allowed
  // The replace question is Qt's own: DontConfirmOverwrite stays off.
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.selectFile(initialName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

}  // namespace plenwick::ui
