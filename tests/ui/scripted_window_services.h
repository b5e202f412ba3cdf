// Window services for tests: records every prompt and answers questions from
// a script instead of a person.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

#include "ui/window_services.h"

namespace plenwick::ui {

class ScriptedWindowServices final : public WindowServices {
 public:
  struct Prompt {
    QString text;
    QString caption;
    MessageIcon icon;
    bool question;
    bool busyCursor = QApplication::overrideCursor() != nullptr;  // shown under a busy cursor
  };
  struct SavePrompt {
    QString initialName;
    QString defaultSuffix;
    QStringList filters;
  };

  // Answers for the coming questions, in order; an unscripted question is
  // answered No.
  void AnswerNext(bool yes) { m_answers.push_back(yes); }

  void ShowMessage(QWidget*, const QString& text, const QString& caption, MessageIcon icon) override {
    prompts.push_back({text, caption, icon, false});
  }

  bool AskYesNo(QWidget*, const QString& text, const QString& caption) override {
    prompts.push_back({text, caption, MessageIcon::Question, true});
    if (m_answers.empty()) return false;
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
  }

  // The path the next save prompt returns; an unscripted prompt is cancelled.
  void AnswerSaveWith(const std::optional<QString>& path) { m_savePaths.push_back(path.value_or(QString())); }

  std::optional<QString> AskSaveFileName(QWidget*, const QString& initialName, const QString& defaultSuffix,
                                         const QStringList& filters) override {
    savePrompts.push_back({initialName, defaultSuffix, filters});
    if (m_savePaths.empty()) return std::nullopt;
    const QString path = m_savePaths.front();
    m_savePaths.pop_front();
    if (path.isNull()) return std::nullopt;  // scripted as a cancel
    return path;
  }

  std::vector<Prompt> prompts;
  std::vector<SavePrompt> savePrompts;

 private:
  std::deque<bool> m_answers;
  std::deque<QString> m_savePaths;  // a null string cancels
};

}  // namespace plenwick::ui
