// Text a pane offers to the clipboard, the primary selection or a drag,
// kept as UTF-8 and converted only for a reader that asks for a QString.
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

  QStringList formats() const override { return {TextPlain(), TextPlainUtf8()}; }
  bool hasFormat(const QString& format) const override { return format == TextPlain() || format == TextPlainUtf8(); }

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (!hasFormat(format)) return {};
    if (type.id() == QMetaType::QString) return QString::fromUtf8(Bytes());
    return Bytes();
  }

 private:
  static QString TextPlain() { return QStringLiteral("text/plain"); }
  static QString TextPlainUtf8() { return QStringLiteral("text/plain;charset=utf-8"); }

  QByteArray m_bytes;
  QPointer<const PaneEditor> m_pane;
  bool m_live = false;
};

}  // namespace plenwick::ui
