// Qt's own texts (standard buttons, edit menus, the file prompt) in the
// interface's language, simplified Chinese, whatever the user's locale.
#pragma once

class QCoreApplication;

namespace plenwick::ui {

// Loads qtbase_zh_CN from Qt's translations (Debian: qt6-translations-l10n).
// Returns false when it is not installed; Qt's texts then stay English.
bool InstallQtTranslation(QCoreApplication& app);

}  // namespace plenwick::ui
