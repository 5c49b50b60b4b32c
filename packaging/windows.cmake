# The Windows zip (packaging/CMakeLists.txt includes this for a Windows build):
#
#   cpack -G ZIP (in BUILD)    skorv-VERSION-windows-x86_64.zip: skorv.exe and install.exe, the
#                              manual pages as text, README.md and NOTICE, in one folder
#
# The programs carry their runtime (no DLL beside them); the setup program keeps its name
# install.exe, as no system command of that name exists on Windows.
set(skorv_folder skorv-${PROJECT_VERSION})

install(TARGETS skorv skorv_setup_program RUNTIME DESTINATION .)

# The manual pages as plain UTF-8 text, without the overstriking of a terminal's bold and
# underline.
find_program(GROFF groff REQUIRED)
foreach(page skorv skorv-install)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${page}.txt
    COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1 ${GROFF} -man -Tutf8 -P-cbou
            ${CMAKE_CURRENT_SOURCE_DIR}/${page}.1 > ${CMAKE_CURRENT_BINARY_DIR}/${page}.txt
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${page}.1
    VERBATIM)
  list(APPEND manual_texts ${CMAKE_CURRENT_BINARY_DIR}/${page}.txt)
endforeach()
add_custom_target(skorv_manual_texts ALL DEPENDS ${manual_texts})
install(FILES ${manual_texts} ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NOTICE
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME skorv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME skorv-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
