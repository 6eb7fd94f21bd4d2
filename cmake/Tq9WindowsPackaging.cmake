# Installing and packaging on Windows: the program in bin\ with a Start-menu
# entry, and the VST3 bundle, made by CPack into an NSIS installer and a zip
# of the same files (scripts/package windows).
#
# NSIS installs everything under one folder; hosts look for VST3 bundles in
# the common files' VST3 folder, so the installer copies the bundle there and
# the uninstaller takes it away again. The installer's script is our own
# template (cmake/nsis/NSIS.template.in): it upgrades in place, in the folder
# of the earlier install, closes a running copy of the program first, and
# fails when a file cannot be replaced.

set (TQ9_PACKAGE_NAME "vostrel-tq9-control")
set (tq9_program_title "Vostrel TQ9 Control")

set (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install (TARGETS vostrel_tq9_control RUNTIME DESTINATION bin)

# What the program is made of and under which licenses; the installer shows
# it first.
set (tq9_copyright "${PROJECT_SOURCE_DIR}/packaging/windows/copyright.txt")
install (FILES "${tq9_copyright}" DESTINATION .)
install (DIRECTORY "${TQ9_WINDOWS_DEPS}/licenses/" DESTINATION licenses)
install (FILES /usr/share/common-licenses/GPL-3 DESTINATION licenses RENAME GPL-3.txt)
install (FILES /usr/share/doc/libz-mingw-w64-dev/copyright DESTINATION licenses RENAME zlib.txt)
set (CPACK_RESOURCE_FILE_LICENSE "${tq9_copyright}")

# CPack strips the targets it installs, not a bundle installed as a folder.
target_link_options (vostrel_tq9_plugin_VST3 PRIVATE -s)
set (tq9_vst3_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:vostrel_tq9_plugin_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
install (DIRECTORY "${tq9_vst3_bundle}" DESTINATION VST3)

set (CPACK_GENERATOR NSIS ZIP)
set (CPACK_PACKAGE_NAME "${tq9_program_title}")
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_VENDOR "Tamberlyn Audio")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control program for the Vostrel TQ9 hardware equalizer")
set (CPACK_PACKAGE_FILE_NAME "${TQ9_PACKAGE_NAME}-${PROJECT_VERSION}-win64")
set (CPACK_PACKAGE_INSTALL_DIRECTORY "${tq9_program_title}")
set (CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${tq9_program_title}")
set (CPACK_STRIP_FILES ON)

# The Start-menu entry: bin\vostrel-tq9-control.exe under the program's name.
set (CPACK_PACKAGE_EXECUTABLES "vostrel-tq9-control" "${tq9_program_title}")
set (CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set (CPACK_NSIS_DISPLAY_NAME "${tq9_program_title}")
set (CPACK_NSIS_PACKAGE_NAME "${tq9_program_title}")
# The names the template uses: the program's file, whose running copy the
# installer closes, and the VST3 bundle's.
set (CPACK_TQ9_PROGRAM "vostrel-tq9-control.exe")
set (CPACK_TQ9_VST3 "${tq9_program_title}.vst3")
set (CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\${CPACK_TQ9_PROGRAM}")
# The program's own icon (src/shell), on the installer and the uninstaller.
get_target_property (CPACK_NSIS_MUI_ICON vostrel_tq9_control TQ9_WINDOWS_ICON)
set (CPACK_NSIS_MUI_UNIICON "${CPACK_NSIS_MUI_ICON}")
set (CPACK_NSIS_URL_INFO_ABOUT "${TQ9_MAKER_URL}")
set (CPACK_MODULE_PATH "${PROJECT_SOURCE_DIR}/cmake/nsis")
# A 64-bit installer, like the program it installs.
set (CPACK_NSIS_DEFINES "Target amd64-unicode")

# Only the installer's name says what it is; the zip keeps the plain name.
# The bundle goes in twice, under the install folder and in the common VST3
# folder, so the space the installer asks for counts it twice: its size in
# KiB, when CPack runs, after the build.
set (TQ9_WINDOWS_INSTALLER "${CPACK_PACKAGE_FILE_NAME}-setup.exe")
set (tq9_cpack_options "${PROJECT_BINARY_DIR}/Tq9CPackOptions.cmake")
file (GENERATE OUTPUT "${tq9_cpack_options}" CONTENT "
if (CPACK_GENERATOR STREQUAL \"NSIS\")
    set (CPACK_PACKAGE_FILE_NAME \"${CPACK_PACKAGE_FILE_NAME}-setup\")
    file (GLOB_RECURSE files \"${tq9_vst3_bundle}/*\")
    set (bytes 0)
    foreach (file IN LISTS files)
        file (SIZE \"\${file}\" size)
        math (EXPR bytes \"\${bytes} + \${size}\")
    endforeach()
    math (EXPR CPACK_TQ9_VST3_KB \"(\${bytes} + 1023) / 1024\")
endif()
")
set (CPACK_PROJECT_CONFIG_FILE "${tq9_cpack_options}")

include (CPack)
