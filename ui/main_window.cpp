#include "ui/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <variant>

#include "ui/busy_cursor.h"
#include "ui/dialog_builder.h"
#include "ui/dialog_edit.h"
#include "ui/dialog_template.h"
#include "ui/form_exchange.h"
#include "ui/text_pane.h"
#include "ui/window_placement.h"
#include "ui/window_services.h"
#include "ui/window_texts.h"

namespace plenwick::ui {
namespace {

const QString kUnsavedQuestion = Text(texts::kUnsavedQuestion);

// The refusal of a text of `units` UTF-16 units too large for the window;
// `fitting`, when known and not 0, is the largest count of items of the
// template the window holds.
QString TooLarge(uint64_t units, uint64_t fitting = 0) {
  const QLocale locale(QLocale::Chinese, QLocale::China);
  const QString size = locale.toString(static_cast<qulonglong>(units));
  return fitting == 0
             ? Text(texts::kTooLargeForWindow).arg(size)
             : Text(texts::kTooLargeForWindowAtMost).arg(size, locale.toString(static_cast<qulonglong>(fitting)));
}

// A PNG read by Qt's own reader. QIcon::addFile() and QPixmap's loading
// first ask every image format plugin whether it reads the file, which loads
// each of them (and their libraries) at start-up.
QPixmap ReadPng(const QString& path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

}  // namespace

CPlenwickDlg::CPlenwickDlg(WindowServices& services, QWidget* parent, uint64_t resultBound)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_services(services),
      m_nResultBound(resultBound) {
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    m_hIcon.addPixmap(ReadPng(QStringLiteral(":/plenwick/icons/plenwick-%1.png").arg(size)));
  }
  CreateControls();
  new ScreenCentring(this);
  ConnectHandlers();
  OnInitDialog();
}

CPlenwickDlg::~CPlenwickDlg() = default;

void CPlenwickDlg::CreateControls() {
  const DialogControls controls = BuildDialog(*this, MainDialogTemplate(), m_hIcon);
  m_richTemplate = controls.Get<TextPane>(IDC_TEMPLATE);
  m_editVariable = controls.Get<DialogEdit>(IDC_VARIABLE);
  m_groupValueKind = controls.Get<QRadioButton>(IDC_KIND_LETTERS)->group();
  m_editEnd = controls.Get<DialogEdit>(IDC_END);
  m_editStart = controls.Get<DialogEdit>(IDC_START);
  m_richResult = controls.Get<TextPane>(IDC_RESULT);
  m_btnGenerate = controls.Get<QPushButton>(IDC_GENERATE);
  m_editDigitWidth = controls.Get<DialogEdit>(IDC_DIGIT_WIDTH);
  m_btnPadDigits = controls.Get<QCheckBox>(IDC_PAD_DIGITS);
  m_btnSave = controls.Get<QPushButton>(IDC_SAVE);
  m_comboLetterCase = controls.Get<QComboBox>(IDC_LETTER_CASE);
  m_groupSeparatorKind = controls.Get<QRadioButton>(IDC_SEP_NEWLINE)->group();
  m_editSeparator = controls.Get<DialogEdit>(IDC_SEPARATOR);
  m_editStart->SetTrimsPastes(true);
  m_editEnd->SetTrimsPastes(true);
}

// The window's events and their handlers; the window menu connects its own
// items (main_window_chrome.cpp). Other events take Qt's default handling.
void CPlenwickDlg::ConnectHandlers() {
  connect(m_btnGenerate, &QPushButton::clicked, this, &CPlenwickDlg::OnGenerate);
  connect(m_btnPadDigits, &QCheckBox::clicked, this, &CPlenwickDlg::OnPadDigitsClicked);
  connect(m_groupValueKind, &QButtonGroup::idClicked, this, &CPlenwickDlg::OnKindChanged);
  // textChanged, not textEdited: a text set by a handler runs the filter too.
  connect(m_editStart, &DialogEdit::textChanged, this, &CPlenwickDlg::OnStartChanged);
  connect(m_editEnd, &DialogEdit::textChanged, this, &CPlenwickDlg::OnEndChanged);
  connect(m_comboLetterCase, &QComboBox::currentIndexChanged, this, &CPlenwickDlg::OnLetterCaseChanged);
  connect(m_groupSeparatorKind, &QButtonGroup::idClicked, this, &CPlenwickDlg::OnSeparatorKindChanged);
  connect(m_btnSave, &QPushButton::clicked, this, &CPlenwickDlg::OnSave);
}

void CPlenwickDlg::OnInitDialog() {
  WriteForm();
  UpdateControlStates();
  CreateSystemMenu();
  setWindowIcon(m_hIcon);
  m_comboLetterCase->setCurrentIndex(0);
  // The first tab stop in template order that is shown and enabled.
  m_richTemplate->setFocus(Qt::OtherFocusReason);
}

bool CPlenwickDlg::ReadForm() {
  bool ok = true;
  DoDataExchange(true, &ok);
  return ok;
}

void CPlenwickDlg::WriteForm() {
  bool ok = true;
  DoDataExchange(false, &ok);
}

template <typename Kind>
void CPlenwickDlg::ExchangeRadio(bool save, QButtonGroup* group, Kind& value) {
  if (save) {
    value = static_cast<Kind>(group->checkedId());
    return;
  }
  const int index = static_cast<int>(value);
  if (group->checkedId() == index) return;
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == index);
  group->setExclusive(true);
}

// The bindings in their fixed order; a failed read stops at once, so the
// order decides what has been read before a failure.
void CPlenwickDlg::DoDataExchange(bool save, bool* ok) {
  ExchangeRadio(save, m_groupValueKind, m_nValueKind);
  ExchangeText(save, m_editStart, m_strStart);
  ExchangeText(save, m_editEnd, m_strEnd);
  ExchangePane(save, m_richTemplate, m_strTemplate, m_nTemplateShown);
  ExchangeText(save, m_editVariable, m_strVariable);
  ExchangeRadio(save, m_groupSeparatorKind, m_nSeparatorKind);
  if (!ExchangePane(save, m_richResult, m_strResult, m_nResultShown)) ShowError(TooLarge(m_strResult.Value().size()));
  ExchangeText(save, m_editSeparator, m_strSeparator);
  if (!ExchangeInteger(save, m_editDigitWidth, m_nDigitWidth) ||
      !ValidateRange(save, m_editDigitWidth, m_nDigitWidth, 0, kMaxDigitWidth)) {
    *ok = false;
  }
}

void CPlenwickDlg::ExchangeText(bool save, DialogEdit* edit, std::u16string& value) {
  if (save) {
    value = edit->text().toStdU16String();
    return;
  }
  const QString text = QString::fromStdU16String(value);
  if (edit->text() != text) edit->setText(text);
}

// Reads are deferred: the field's copy is made when something asks for it,
// as converting millions of lines on every keystroke in a range field would
// freeze the window. Every handler reads before it writes, so the pane is
// still in sync whenever the copy is made. A pane is written only when its
// field was assigned since the last exchange.
bool CPlenwickDlg::ExchangePane(bool save, TextPane* pane, TrackedText& value, uint64_t& shownRevision) {
  if (save) {
    value.SetDeferred([pane] { return pane->Text(); });
    shownRevision = value.Revision();
    return true;
  }
  if (value.Revision() == shownRevision) return true;  // the pane shows the field
  const bool shown = pane->SetText(value.Value());
  shownRevision = value.Revision();
  return shown;
}

bool CPlenwickDlg::ExchangeInteger(bool save, DialogEdit* edit, int32_t& value) {
  if (!save) {
    const QString text = QString::number(value);
    if (edit->text() != text) edit->setText(text);
    return true;
  }
  const std::optional<int32_t> number = ScanInteger(edit->text().toStdU16String());
  if (!number) {
    FailOn(edit, Text(texts::kEnterWholeNumber));
    return false;
  }
  value = *number;
  return true;
}

bool CPlenwickDlg::ValidateRange(bool save, DialogEdit* edit, int32_t value, int32_t min, int32_t max) {
  if (!save || (value >= min && value <= max)) return true;
  FailOn(edit, Text(texts::kEnterNumberBetween).arg(min).arg(max));
  return false;
}

void CPlenwickDlg::FailOn(DialogEdit* edit, const QString& prompt) {
  m_services.ShowMessage(this, prompt, QCoreApplication::applicationName(), MessageIcon::Exclamation);
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
}

FormFields CPlenwickDlg::MakeForm() const {
  FormFields form;
  form.templateText = m_strTemplate.Value();
  form.variable = m_strVariable;
  form.startText = m_strStart;
  form.endText = m_strEnd;
  form.kind = m_nValueKind;
  form.letterCase = ChosenLetterCase();
  form.padEnabled = m_btnPadDigits->isChecked();
  if (form.padEnabled) form.widthText = m_editDigitWidth->text().toStdU16String();
  form.digitWidth = m_nDigitWidth;
  form.separatorKind = m_nSeparatorKind;
  form.separator = m_strSeparator;
  return form;
}

LetterCase CPlenwickDlg::ChosenLetterCase() const { return static_cast<LetterCase>(m_comboLetterCase->currentIndex()); }

void CPlenwickDlg::OnGenerate() {
  ReadForm();  // a bad width has been prompted for; generation goes on
  const FormFields form = MakeForm();
  std::variant<Request, FormRefusal> read = RequestFromForm(form);
  if (const FormRefusal* refusal = std::get_if<FormRefusal>(&read)) {
    // An empty width with padding on was prompted for while reading the form.
    if (refusal->reason != FormRefusal::Reason::NoWidth) {
      ShowError(QString::fromStdU16String(FormMessage(*refusal, form)));
    }
    return;
  }
  const Request request = std::get<Request>(std::move(read));
  const ResultLengths lengths = LengthsOf(request);
  const uint64_t units = lengths.utf16;
  const uint64_t bytes = lengths.utf8;
  if (!Fits(units, bytes)) {
    ShowError(TooLarge(units, LargestFittingCount(request, [this](uint64_t u, uint64_t b) { return Fits(u, b); })));
    return;
  }
  // The batch goes from the generator straight into the pane as UTF-8; the
  // result field is built in UTF-16 only if something asks for it (the
  // generation is deterministic), so a large result is never held twice.
  m_strResult.SetDeferred([request] {
    std::variant<std::u16string, Refusal> result = GenerateUtf16(request);
    return std::holds_alternative<std::u16string>(result) ? std::get<std::u16string>(std::move(result))
                                                          : std::u16string();
  });
  bool shown = false;
  {
    const BusyCursor busy;
    m_richResult->BeginReplace(bytes, KeptResultBytes(units, bytes));
    (void)StreamUtf8(request, [this](std::string_view chunk) {
      m_richResult->AppendUtf8(chunk);
      return true;
    });
    shown = m_richResult->EndReplace();
    // Scrolling the caret into view and the first paint lay out the lines in
    // view, which takes seconds for a line of megabytes: both belong to the
    // wait.
    m_richResult->RepaintNow();
  }
  if (!shown) {
    m_strResult.Set({});
    ShowError(TooLarge(units));
  }
  m_nResultShown = m_strResult.Revision();
  WriteForm();
}

uint64_t CPlenwickDlg::KeptResultBytes(uint64_t units, uint64_t utf8Bytes) const {
  const uint64_t footprint = 4 * utf8Bytes + 2 * units;
  return footprint < m_nResultBound ? (m_nResultBound - footprint) / kKeptResultCost : 0;
}

bool CPlenwickDlg::Fits(uint64_t units, uint64_t utf8Bytes) const {
  return FitsWindow(units, utf8Bytes, m_nResultBound);
}

void CPlenwickDlg::ShowError(const QString& message) {
  m_services.ShowMessage(this, message, kErrorCaption, MessageIcon::Exclamation);
}

bool CPlenwickDlg::HasUnsavedResult() const { return !m_richResult->IsEmpty() && !m_richResult->IsSaved(); }

void CPlenwickDlg::MarkResultSaved() { m_richResult->MarkSaved(); }

bool CPlenwickDlg::ConfirmEnd() {
  if (!HasUnsavedResult()) return true;
  return m_services.AskYesNo(this, kUnsavedQuestion, QCoreApplication::applicationName());
}

void CPlenwickDlg::accept() {
  if (m_bSaving || !ReadForm()) return;
  if (!ConfirmEnd()) return;
  QDialog::accept();
}

void CPlenwickDlg::reject() {
  if (m_bSaving || !ConfirmEnd()) return;
  QDialog::reject();
}

void CPlenwickDlg::keyPressEvent(QKeyEvent* event) {
  // Enter reaches the dialog only when the focused control does not take it:
  // a focused push button is pressed, anything else is the OK command.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
      button->click();
    } else {
      accept();
    }
    return;
  }
  if (IsMenuKey(*event) && !FocusHasOwnMenu()) {
    ShowSystemMenu();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace plenwick::ui
