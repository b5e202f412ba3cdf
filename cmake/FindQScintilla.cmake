# FindQScintilla
# --------------
# Finds QScintilla built for Qt 6 (Debian: libqscintilla2-qt6-dev), which ships
# no CMake package of its own. Find Qt6 Widgets first.
#
# Result: QScintilla_FOUND, QScintilla_VERSION (from Qsci/qsciglobal.h) and the
# imported target QScintilla::QScintilla (links Qt6::Widgets).
find_path(QScintilla_INCLUDE_DIR Qsci/qsciscintilla.h HINTS ${Qt6Widgets_INCLUDE_DIRS} PATH_SUFFIXES qt6)
find_library(QScintilla_LIBRARY NAMES qscintilla2_qt6)

if(QScintilla_INCLUDE_DIR AND EXISTS ${QScintilla_INCLUDE_DIR}/Qsci/qsciglobal.h)
  file(STRINGS ${QScintilla_INCLUDE_DIR}/Qsci/qsciglobal.h version_line REGEX "^#define[ \t]+QSCINTILLA_VERSION_STR[ \t]")
  string(REGEX REPLACE "^#define[ \t]+QSCINTILLA_VERSION_STR[ \t]+\"([^\"]+)\".*" "\\1" QScintilla_VERSION "${version_line}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QScintilla
  REQUIRED_VARS QScintilla_LIBRARY QScintilla_INCLUDE_DIR
  VERSION_VAR QScintilla_VERSION
  REASON_FAILURE_MESSAGE "on Debian, install libqscintilla2-qt6-dev")

if(QScintilla_FOUND AND NOT TARGET QScintilla::QScintilla)
  # Global: the window library links it publicly, so its users in other
  # folders see it too.
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED GLOBAL)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION ${QScintilla_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${QScintilla_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES Qt6::Widgets)
endif()
mark_as_advanced(QScintilla_INCLUDE_DIR QScintilla_LIBRARY)
