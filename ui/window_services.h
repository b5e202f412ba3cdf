// What the main window asks of the platform: its prompts. The window calls
// only these, so tests can answer them without a person (a scripted
// implementation) while the program uses Qt's message boxes and file dialog.
#pragma once

#include <QtCore/qcontainerfwd.h>  // QStringList
#include <QString>

#include "ui/window_texts.h"

#include <optional>

class QWidget;

namespace plenwick::ui {

enum class MessageIcon { None, Exclamation, Question };

// The caption of every error box the window shows.
inline const QString kErrorCaption = Text(texts::kErrorCaption);

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // A modal message box with one OK button; returns when it is dismissed.
  virtual void ShowMessage(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) = 0;

  // A modal Yes/No question with No as the default button; true for Yes.
  virtual bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) = 0;

  // The modal save-file prompt, opened on `initialName` (a name in the
  // working folder, or a path: that name in that folder) with the name
  // filters in the order given. A new name typed without an extension gets
  // `defaultSuffix`; a name that exists (a device, a file without an
  // extension) is taken as typed. New names are allowed, and choosing an
  // existing file asks before replacing it. The full path chosen, or nothing
  // on cancel.
  virtual std::optional<QString> AskSaveFileName(QWidget* owner, const QString& initialName,
                                                 const QString& defaultSuffix, const QStringList& filters) = 0;
};

// The program's implementation, on QMessageBox.
class QtWindowServices final : public WindowServices {
 public:
  void ShowMessage(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) override;
  bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) override;
  // Qt's own (non-native) file dialog, so its texts follow the loaded
  // translation and its options are the same on every desktop.
  std::optional<QString> AskSaveFileName(QWidget* owner, const QString& initialName, const QString& defaultSuffix,
                                         const QStringList& filters) override;
};

}  // namespace plenwick::ui
