# The download for Windows: plenwick-batch.exe, its command-line page, the
# Windows page and the licence in one zip, made by `cpack -G ZIP` in the
# Windows build folder.
install(TARGETS plenwick-batch RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/docs/command-line.md ${PROJECT_SOURCE_DIR}/docs/windows.md
              ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME plenwick-batch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME plenwick-batch-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
