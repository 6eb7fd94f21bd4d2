# Installing and packaging on Linux: the program with its udev rule, desktop
# entry, icons, AppStream metadata, manual page and documents, and a Debian
# package of exactly those files made by CPack (scripts/package).
#
# The install rules have no component and no absolute path, so that
# `cmake --install build/release --prefix ~/.local` installs the same files
# without root. With the plug-ins built (TQ9_BUILD_PLUGINS), their VST3 and
# LV2 bundles are installed and packaged too.

include (GNUInstallDirs)

set (TQ9_PACKAGE_NAME "vostrel-tq9-control")
# The maker's domain reversed; AppStream ids take '_' where a domain has '-'.
set (TQ9_APP_ID "com.tamberlyn_audio.VostrelTQ9Control")
set (TQ9_PACKAGE_MAINTAINER "Tamberlyn Audio <${TQ9_MAKER_EMAIL}>"
     CACHE STRING "Maintainer named in the Debian package")

set (tq9_linux_data "${PROJECT_SOURCE_DIR}/packaging/linux")
set (tq9_generated "${PROJECT_BINARY_DIR}/packaging")

# sysfs shows the vendor id as four lowercase hex digits; the udev rule must
# match that text, whatever way the build setting writes the number.
math (EXPR tq9_vendor_number "${TQ9_VENDOR_ID}")
if (tq9_vendor_number LESS 0 OR tq9_vendor_number GREATER 65535)
    message (FATAL_ERROR "TQ9_VENDOR_ID ${TQ9_VENDOR_ID} is not a 16-bit USB vendor id")
endif()
math (EXPR tq9_vendor_hex "${tq9_vendor_number} + 65536" OUTPUT_FORMAT HEXADECIMAL)
string (SUBSTRING "${tq9_vendor_hex}" 3 4 TQ9_UDEV_VENDOR_ID)
string (TOUPPER "${TQ9_UDEV_VENDOR_ID}" TQ9_MODALIAS_VENDOR_ID)

# The date of the release in the changelog and the AppStream metadata: the
# last commit's, so that the package does not change with the day it is
# built (SOURCE_DATE_EPOCH, when set, wins).
if (NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process (COMMAND git log -1 --format=%ct
                     WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                     OUTPUT_VARIABLE tq9_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                     RESULT_VARIABLE tq9_git_result ERROR_QUIET)
    if (tq9_git_result EQUAL 0 AND tq9_commit_time MATCHES "^[0-9]+$")
        set (ENV{SOURCE_DATE_EPOCH} "${tq9_commit_time}")
        set (tq9_unset_epoch ON)
    endif()
endif()
string (TIMESTAMP TQ9_RELEASE_DATE "%Y-%m-%d" UTC)
string (TIMESTAMP TQ9_RELEASE_YEAR "%Y" UTC)
string (TIMESTAMP TQ9_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if (tq9_unset_epoch)
    unset (ENV{SOURCE_DATE_EPOCH})
endif()

configure_file ("${tq9_linux_data}/70-vostrel-tq9.rules.in" "${tq9_generated}/70-vostrel-tq9.rules" @ONLY)
configure_file ("${tq9_linux_data}/app.desktop.in" "${tq9_generated}/${TQ9_APP_ID}.desktop" @ONLY)
configure_file ("${tq9_linux_data}/app.metainfo.xml.in" "${tq9_generated}/${TQ9_APP_ID}.metainfo.xml" @ONLY)
configure_file ("${tq9_linux_data}/vostrel-tq9-control.1.in" "${tq9_generated}/vostrel-tq9-control.1" @ONLY)
configure_file ("${tq9_linux_data}/tq9-unit.1.in" "${tq9_generated}/tq9-unit.1" @ONLY)
configure_file ("${tq9_linux_data}/changelog.in" "${tq9_generated}/changelog" @ONLY)
configure_file ("${tq9_linux_data}/copyright.in" "${tq9_generated}/copyright" @ONLY)

# Manual pages and changelog gzipped at the highest level and without a
# timestamp, as Debian wants them.
set (tq9_gzipped)
foreach (file vostrel-tq9-control.1 tq9-unit.1 changelog)
    add_custom_command (OUTPUT "${tq9_generated}/${file}.gz"
                        COMMAND gzip -9nkf "${tq9_generated}/${file}"
                        DEPENDS "${tq9_generated}/${file}"
                        VERBATIM)
    list (APPEND tq9_gzipped "${tq9_generated}/${file}.gz")
endforeach()

# The PNG icons are drawn from the one SVG at build time, so they never
# disagree with it.
find_program (TQ9_RSVG_CONVERT rsvg-convert)
set (tq9_icon_sizes 16 32 48 64 128 256)
set (tq9_icons)
if (TQ9_RSVG_CONVERT)
    foreach (size IN LISTS tq9_icon_sizes)
        set (png "${tq9_generated}/icons/${size}.png")
        add_custom_command (OUTPUT "${png}"
                            COMMAND "${CMAKE_COMMAND}" -E make_directory "${tq9_generated}/icons"
                            COMMAND "${TQ9_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${tq9_linux_data}/icon.svg"
                            DEPENDS "${tq9_linux_data}/icon.svg"
                            VERBATIM)
        list (APPEND tq9_icons "${png}")
    endforeach()
else()
    message (STATUS "rsvg-convert not found (librsvg2-bin): only the scalable icon is installed")
endif()

add_custom_target (tq9_linux_files ALL DEPENDS ${tq9_gzipped} ${tq9_icons})

#==============================================================================
# Install rules

# Installing (and CPack, which installs first) would otherwise build every
# target, test suites included; scripts/package builds what is installed.
set (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Directories 0755 whatever the umask of whoever builds.
set (CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install (TARGETS vostrel_tq9_control RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# A read-only GOT in what users run. Fortified libc calls would need every
# source compiled with _FORTIFY_SOURCE, the framework's too; lintian only
# notes their absence (hardening-no-fortify-functions, info).
target_link_options (vostrel_tq9_control PRIVATE "LINKER:-z,relro,-z,now")

# lib/udev/rules.d rather than CMAKE_INSTALL_LIBDIR: with the prefix /usr that
# is a multiarch folder, where udev never looks.
install (FILES "${tq9_generated}/70-vostrel-tq9.rules" DESTINATION "lib/udev/rules.d")

install (FILES "${tq9_generated}/${TQ9_APP_ID}.desktop"
         DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install (FILES "${tq9_generated}/${TQ9_APP_ID}.metainfo.xml"
         DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
install (FILES "${tq9_linux_data}/icon.svg"
         DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps"
         RENAME "${TQ9_APP_ID}.svg")
foreach (png IN LISTS tq9_icons)
    get_filename_component (size "${png}" NAME_WE)
    install (FILES "${png}"
             DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps"
             RENAME "${TQ9_APP_ID}.png")
endforeach()
# tq9-unit itself is installed with the tools.
install (FILES "${tq9_generated}/vostrel-tq9-control.1.gz" "${tq9_generated}/tq9-unit.1.gz"
         DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# Where bash-completion loads completions on demand, named after the command.
install (FILES "${tq9_linux_data}/vostrel-tq9-control.bash-completion"
         DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions"
         RENAME "vostrel-tq9-control")
# CMAKE_INSTALL_DOCDIR would name the folder after the CMake project.
install (FILES "${tq9_generated}/copyright" "${tq9_generated}/changelog.gz"
         DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${TQ9_PACKAGE_NAME}")

# The plug-in bundles go where hosts look for them: /usr/lib/vst3 and
# /usr/lib/lv2 (never a multiarch folder) or <prefix>/lib/..., and ~/.vst3 and
# ~/.lv2 for an install into the home folder (--prefix ~/.local), since no host
# looks in ~/.local/lib. Which one is known only when installing, from the
# prefix given then. CPack stages its install under DESTDIR, and a prefix in
# the build tree is a staging folder too: both get the system layout.
if (TARGET vostrel_tq9_plugin_VST3)
    # Hardened like the program (lintian notes hardening-no-bindnow otherwise).
    target_link_options (vostrel_tq9_plugin_VST3 PRIVATE "LINKER:-z,relro,-z,now")
    target_link_options (vostrel_tq9_plugin_LV2 PRIVATE "LINKER:-z,relro,-z,now")
    install (CODE "set (tq9_plugin_bundles
        \"$<GENEX_EVAL:$<TARGET_PROPERTY:vostrel_tq9_plugin_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\"
        \"$<GENEX_EVAL:$<TARGET_PROPERTY:vostrel_tq9_plugin_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>\")
    set (tq9_build_tree \"${CMAKE_BINARY_DIR}\")
    set (tq9_strip \"${CMAKE_STRIP}\")")
    install (CODE [[
        set (tq9_plugin_folders "${CMAKE_INSTALL_PREFIX}/lib/vst3" "${CMAKE_INSTALL_PREFIX}/lib/lv2")
        if (NOT "$ENV{HOME}" STREQUAL "" AND "$ENV{DESTDIR}" STREQUAL "")
            file (REAL_PATH "${CMAKE_INSTALL_PREFIX}" tq9_prefix)
            file (REAL_PATH "$ENV{HOME}" tq9_home)
            file (REAL_PATH "${tq9_build_tree}" tq9_build)
            string (FIND "${tq9_prefix}/" "${tq9_home}/" tq9_in_home)
            string (FIND "${tq9_prefix}/" "${tq9_build}/" tq9_in_build)
            if (tq9_in_home EQUAL 0 AND NOT tq9_in_build EQUAL 0)
                set (tq9_plugin_folders "${tq9_home}/.vst3" "${tq9_home}/.lv2")
            endif()
        endif()
        foreach (tq9 IN ZIP_LISTS tq9_plugin_bundles tq9_plugin_folders)
            # Shared objects 0644 like every library: loading one needs no
            # execute bit.
            file (INSTALL "${tq9_0}" DESTINATION "${tq9_1}"
                  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
                  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
            # Stripped as a Debian package would strip a library.
            if (CMAKE_INSTALL_DO_STRIP)
                get_filename_component (tq9_bundle "${tq9_0}" NAME)
                file (GLOB_RECURSE tq9_objects "$ENV{DESTDIR}${tq9_1}/${tq9_bundle}/*.so")
                foreach (tq9_object IN LISTS tq9_objects)
                    execute_process (COMMAND "${tq9_strip}" --strip-unneeded --remove-section=.comment
                                             "${tq9_object}"
                                     COMMAND_ERROR_IS_FATAL ANY)
                endforeach()
            endif()
        endforeach()
    ]])
endif()

#==============================================================================
# The Debian package

set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME "${TQ9_PACKAGE_NAME}")
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_VENDOR "Tamberlyn Audio")
set (CPACK_PACKAGE_CONTACT "${TQ9_PACKAGE_MAINTAINER}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "control program for the Vostrel TQ9 hardware equalizer")
set (CPACK_PACKAGE_DESCRIPTION
"Vostrel TQ9 Control mirrors the front panel of a Vostrel TQ9, a two-channel
hardware equalizer connected by USB: bands, filters, gains and the
Dual Mono, Stereo and Mid Side modes. Changes made on screen go to the unit,
changes made on the unit show on screen, and per-channel presets are saved
and recalled.

A udev rule gives the user logged in at the seat access to the unit,
so that the program runs without root. The program's demo shows a
simulated unit, whose front panel tq9-unit turns.")
if (TARGET vostrel_tq9_plugin_VST3)
    string (APPEND CPACK_PACKAGE_DESCRIPTION "

The same control comes as VST3 and LV2 plug-ins for audio workstations,
which keep the unit's settings in the session; audio passes through them
unaltered.")
endif()
set (CPACK_STRIP_FILES ON)

set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TQ9_MAKER_URL}")
# Everything the binary links is found by dpkg-shlibdeps. The framework opens
# the X libraries with dlopen, out of its sight: X11 and Xext it cannot do
# without, the others (cursors, screens) it uses when present. The fonts are
# the sans face the framework looks for first among those Debian has.
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set (CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set (CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, fonts-dejavu-core")
set (CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${tq9_linux_data}/postinst;${tq9_linux_data}/postrm")
set (CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include (CPack)
