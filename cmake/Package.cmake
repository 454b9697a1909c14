# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (./run package: cpack -G DEB from a build configured
# with the system layout): plug-in in /usr/lib/vst, tools in /usr/bin,
# Tonalink and its scales in /usr/lib/tanglewire, the README, copyright and
# changelog in /usr/share/doc/tanglewire, a man page per tool made from its
# --help (help2man, when found).
set(TW_VERSION ${PROJECT_VERSION})  # project() in CMakeLists.txt

find_program(TW_HELP2MAN help2man)
set(TW_MAN_PAGES "")
if(TW_HELP2MAN AND TARGET tanglewire-render AND TARGET tonalink-host)
  set(summary_tanglewire-render "render MIDI songs through a VST 2.x instrument")
  set(summary_tonalink-host "run song scripts with the Tonalink machine")
  foreach(tool tanglewire-render tonalink-host)
    set(page ${CMAKE_BINARY_DIR}/man/${tool}.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${TW_HELP2MAN} --no-info --version-string=${TW_VERSION}
              "--name=${summary_${tool}}" --output=${CMAKE_BINARY_DIR}/man/${tool}.1 $<TARGET_FILE:${tool}>
      COMMAND gzip -n -9 -f ${CMAKE_BINARY_DIR}/man/${tool}.1
      DEPENDS ${tool} VERBATIM)
    list(APPEND TW_MAN_PAGES ${page})
  endforeach()
  add_custom_target(tw_man_pages DEPENDS ${TW_MAN_PAGES})
  install(FILES ${TW_MAN_PAGES} DESTINATION share/man/man1 COMPONENT tools OPTIONAL)
endif()

# Debian's changelog of a native package, dated by the last commit.
set(TW_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${TW_INSTALL_DOCDIR} COMPONENT tools)
install(FILES ${TW_CHANGELOG} DESTINATION ${TW_INSTALL_DOCDIR} COMPONENT tools OPTIONAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tanglewire)
set(CPACK_PACKAGE_VERSION ${TW_VERSION})
set(CPACK_PACKAGE_CONTACT "Tanglewire developers <dev@tanglewire-audio.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plucked-string synthesizer plug-in and scale control machine")
# The extended description (CPack puts the summary above it).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tanglewire VS is a VST 2.x instrument for Linux hosts: a polyphonic
plucked-string synthesizer with two coupled waveguide strings per voice and
a warped body resonator, 38 parameters, 32 programs and an editor. The
same instrument is included as an LV2 plug-in, with its presets and editor.
.
The package also holds Tonalink, a control machine for modular tracker
hosts that maps values onto the notes of a scale, and the command-line
tools tanglewire-render (renders MIDI files through a VST 2.x instrument)
and tonalink-host (runs Tonalink song scripts).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/platform/win ${CMAKE_BINARY_DIR}/platform/mfc)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL vst lv2 tools)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
