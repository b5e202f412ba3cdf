// Window services for tests: records every prompt and answers questions from
// a script instead of a person.
#pragma once

#include <QString>

#include <deque>
#include <vector>

#include "window_services.h"

namespace plenwick::ui {

class ScriptedWindowServices final : public WindowServices {
 public:
  struct Prompt {
    QString text;
    QString caption;
    MessageIcon icon;
    bool question;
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

  std::vector<Prompt> prompts;

 private:
  std::deque<bool> m_answers;
};

}  // namespace plenwick::ui
