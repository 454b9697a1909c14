# SPDX-License-Identifier: GPL-3.0-or-later
# Windows (mingw-w64) builds: flags, static runtime, the wine runner, and
# the areas of the tree that build for Windows.

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  # SSE2 arithmetic instead of x87 extended precision: the same bits as
  # x86-64.
  add_compile_options(-msse2 -mfpmath=sse -march=pentium4 -mtune=generic)
endif()

# Resource scripts compiled by windres into the modules.
enable_language(RC)

# Only system DLLs at run time: libgcc, libstdc++ and winpthread linked in.
add_link_options(-static -static-libgcc -static-libstdc++)

# Programs built here run under wine: a prefix of this build folder's own,
# headless, quiet (tools/wine/prefix.sh creates it). tools/test.d/70-windows.sh
# gives it one persistent wineserver for the whole ctest run
# (tools/wine/server.sh); a ctest run started by hand can do the same.
set(TW_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${PROJECT_SOURCE_DIR}/tools/wine/wine-run.sh.in
               ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# Areas (folders relative to the project root) that build for Windows; every
# other folder is skipped by tw_add_present_subdirs and tw_add_area.
set(TW_WINDOWS_AREAS
  platform
  platform/vst2
  platform/vstgui
  engine
  editor
  plugin
  hosts
  hosts/tanglewire-render
  tests
  tests/editor
  tests/support
  tests/engine-blocks
  tests/plugin
  tests/engine-voice
  tests/engine-steal
  tests/golden
  tests/render-host
  tests/maths
  platform/buzz
  platform/win
  platform/mfc
  scalepeer
  scalepeer/dialogs
  hosts/tonalink-host
  tests/scalepeer
  tests/buzz-abi
  tests/scalepeer-dialogs
)
