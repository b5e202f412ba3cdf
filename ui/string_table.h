// The program's string table, kept as a resource (res/strings.txt).
#pragma once

class QString;

namespace plenwick::ui {

// The string with number `id`; empty when there is none.
[[nodiscard]] QString LoadResourceString(int id);

}  // namespace plenwick::ui
