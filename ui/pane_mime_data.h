// Text a pane offers to the clipboard, the primary selection or a drag,
// kept as UTF-8 with the pane's CR LF line breaks (for a paste into a pane)
// and given to every other reader with the platform's line breaks, LF, so
// that a terminal or an editor shows no ^M. Converted only when read.
#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "ui/pane_editor.h"

namespace plenwick::ui {

// Either a copy made when it was offered, or a pane's selection read when it
// is asked for.
class Utf8MimeData final : public QMimeData {
 public:
  explicit Utf8MimeData(QByteArray bytes) : m_bytes(std::move(bytes)) {}
  explicit Utf8MimeData(const PaneEditor* pane) : m_pane(pane), m_live(true) {}

  [[nodiscard]] QByteArray Bytes() const {
    if (!m_live) return m_bytes;
    return m_pane ? m_pane->Document().SelectedUtf8() : QByteArray();
  }
  [[nodiscard]] bool IsSelectionOf(const PaneEditor* pane) const { return m_live && m_pane == pane; }

  // `bytes` with each CR LF as LF; a bare CR stays.
  // Example: WithLfLineBreaks("a\r\nb\r") is "a\nb\r".
  [[nodiscard]] static QByteArray WithLfLineBreaks(QByteArray bytes) {
    if (!bytes.contains('\r')) return bytes;
    char* data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype kept = 0;
    for (qsizetype at = 0; at < size; ++at) {
      if (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n') continue;
      data[kept++] = data[at];
    }
    bytes.truncate(kept);
    return bytes;
  }

  QStringList formats() const override { return {TextPlain(), TextPlainUtf8()}; }
  bool hasFormat(const QString& format) const override { return format == TextPlain() || format == TextPlainUtf8(); }

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (!hasFormat(format)) return {};
    QByteArray bytes = WithLfLineBreaks(Bytes());
    if (type.id() == QMetaType::QString) return QString::fromUtf8(bytes);
    return bytes;
  }

 private:
  static QString TextPlain() { return QStringLiteral("text/plain"); }
  static QString TextPlainUtf8() { return QStringLiteral("text/plain;charset=utf-8"); }

  QByteArray m_bytes;
  QPointer<const PaneEditor> m_pane;
  bool m_live = false;
};

}  // namespace plenwick::ui
