#include "ui/pane_editor.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>

#include "ui/pane_accessible.h"
#include "ui/text_pane.h"

namespace plenwick::ui {
namespace {

using Sci = QsciScintillaBase;

long ScintillaColour(const QColor& colour) { return colour.red() | colour.green() << 8 | colour.blue() << 16; }

// The editor is the pane's text for assistive technology; the TextPane
// holding it is an unnamed container.
QAccessibleInterface* PaneAccessibleFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String(PaneEditor::staticMetaObject.className())) {
    return static_cast<PaneEditor*>(object)->CreateAccessibleInterface();
  }
  if (className == QLatin1String(TextPane::staticMetaObject.className())) {
    return new PaneHolderAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

}  // namespace

void InstallPaneAccessibility() {
  // Factories installed later are asked first, so this one wins over the
  // editor's own, which it installs when the first editor is built.
  QAccessible::installFactory(PaneAccessibleFactory);
}

PaneEditor::PaneEditor(bool wordWrap, QWidget* parent) : QsciScintillaBase(parent), m_document(*this) {
  InstallPaneAccessibility();

  // No modification notifications: for each one the editor counts the
  // characters from the start of the document for its accessibility events.
  SendScintilla(SCI_SETMODEVENTMASK, 0UL);

  SendScintilla(SCI_SETPASTECONVERTENDINGS, 1UL);
  for (unsigned long margin = 0; margin < 5; ++margin) SendScintilla(SCI_SETMARGINWIDTHN, margin, 0L);
  SendScintilla(SCI_SETMARGINLEFT, 0UL, 2L);
  SendScintilla(SCI_SETMARGINRIGHT, 0UL, 2L);
  SendScintilla(SCI_SETCARETLINEVISIBLE, 0UL);
  // The layouts of the lines in view are kept: a keystroke then lays out its
  // own line only, not every line on the page (4.6 ms instead of 120 ms with
  // lines of 4 KiB).
  SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
  SendScintilla(SCI_SETVSCROLLBAR, 1UL);
  if (wordWrap) {
    SendScintilla(SCI_SETWRAPMODE, static_cast<unsigned long>(SC_WRAP_WORD));
    SendScintilla(SCI_SETHSCROLLBAR, 0UL);
  } else {
    SendScintilla(SCI_SETWRAPMODE, static_cast<unsigned long>(SC_WRAP_NONE));
    SendScintilla(SCI_SETHSCROLLBAR, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
  }
  BindEditKeys();
  ApplyLook();
  connect(this, &QsciScintillaBase::QSCN_SELCHANGED, this, &PaneEditor::OnSelectionChanged);
  m_nCaretPeriod = SendScintilla(SCI_GETCARETPERIOD);
  connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &PaneEditor::UpdateCaretBlink);
  m_accessibility = new PaneAccessibility(this);
  m_document.SetReplaceObserver([this](bool begin) {
    if (begin) {
      m_accessibility->BeginReplace();
    } else {
      m_accessibility->EndReplace();
    }
  });
}

QAccessibleInterface* PaneEditor::CreateAccessibleInterface() { return m_accessibility->CreateInterface(); }

void PaneEditor::UpdateCaretBlink() {
  const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)));
  const long period =
      SendScintilla(SCI_LINELENGTH, static_cast<unsigned long>(line)) > kSteadyCaretLine ? 0 : m_nCaretPeriod;
  if (SendScintilla(SCI_GETCARETPERIOD) != period)
    SendScintilla(SCI_SETCARETPERIOD, static_cast<unsigned long>(period));
}

void PaneEditor::ApplyLook() {
  const QFont& f = font();
  const QPalette& p = palette();
  const QByteArray family = f.family().toUtf8();
  SendScintilla(SCI_STYLESETFONT, static_cast<uintptr_t>(STYLE_DEFAULT), family.constData());
  SendScintilla(SCI_STYLESETSIZEFRACTIONAL, static_cast<unsigned long>(STYLE_DEFAULT),
                static_cast<long>(f.pointSizeF() * int{SC_FONT_SIZE_MULTIPLIER}));
  SendScintilla(SCI_STYLESETFORE, static_cast<unsigned long>(STYLE_DEFAULT), ScintillaColour(p.color(QPalette::Text)));
  SendScintilla(SCI_STYLESETBACK, static_cast<unsigned long>(STYLE_DEFAULT), ScintillaColour(p.color(QPalette::Base)));
  SendScintilla(SCI_STYLECLEARALL);
  SendScintilla(SCI_SETSELFORE, 1UL, ScintillaColour(p.color(QPalette::HighlightedText)));
  SendScintilla(SCI_SETSELBACK, 1UL, ScintillaColour(p.color(QPalette::Highlight)));
  SendScintilla(SCI_SETCARETFORE, ScintillaColour(p.color(QPalette::Text)));
}

void PaneEditor::MoveCaretToEnd() {
  SendScintilla(SCI_DOCUMENTEND);
  SendScintilla(SCI_SCROLLCARET);
}

bool PaneEditor::event(QEvent* event) {
  if (event->type() == QEvent::Paint) {
    const bool handled = QsciScintillaBase::event(event);
    PaintFrame();
    return handled;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Alt+letter is the dialog's access keys (生成(&G), 保存(&S)), not text.
    const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier)) {
      event->ignore();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      if (key->modifiers() & Qt::ControlModifier) {
        InsertTab();
      } else {
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        QWidget::focusNextPrevChild(forward);
      }
      return true;
    }
  }
  return QsciScintillaBase::event(event);
}

void PaneEditor::PaintFrame() {
  // The whole ring between the edge and the text is painted, not only the
  // frame's lines: at a fractional scale the text's edge falls between
  // device pixels, and an unpainted ring shows the window's colour there.
  QPainter painter(this);
  QStyleOptionFrame option;
  option.initFrom(this);
  option.lineWidth = frameWidth();
  option.state |= QStyle::State_Sunken;
  if (frameShadow() == QFrame::Sunken) {
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    return;
  }
  painter.fillRect(rect(), palette().color(QPalette::Base));
  const QColor line = palette().color(hasFocus() ? QPalette::Highlight : QPalette::Mid);
  const int edge = frameWidth();
  painter.fillRect(QRect(0, 0, width(), edge), line);
  painter.fillRect(QRect(0, height() - edge, width(), edge), line);
  painter.fillRect(QRect(0, 0, edge, height()), line);
  painter.fillRect(QRect(width() - edge, 0, edge, height()), line);
}

void PaneEditor::changeEvent(QEvent* event) {
  QsciScintillaBase::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) ApplyLook();
}

}  // namespace plenwick::ui
