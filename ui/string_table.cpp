/*
 * Looks up a numbered string by reading the whole resource file on every call and scanning its
 * lines for the number and a tab.
 */
#include "ui/string_table.h"

#include <QFile>
#include <QString>

namespace plenwick::ui {

QString LoadResourceString(int id) {
  QFile file(QStringLiteral(":/plenwick/strings.txt"));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  const QString prefix = QString::number(id) + u'\t';
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
    // The tab in the prefix keeps id 7 from matching a line for 70; the first matching line wins.
    if (line.startsWith(prefix)) return line.mid(prefix.size());
  }
  return {};
}

}  // namespace plenwick::ui
