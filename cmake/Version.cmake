# SPDX-License-Identifier: GPL-3.0-or-later
# The release version from project(): TanglewireVersion.h for the tools and
# the Windows version resource (tw_version), and version.txt for the
# packaging scripts.
configure_file(${CMAKE_CURRENT_LIST_DIR}/TanglewireVersion.h.in
               ${CMAKE_BINARY_DIR}/generated/TanglewireVersion.h @ONLY)
file(WRITE ${CMAKE_BINARY_DIR}/version.txt "${PROJECT_VERSION}\n")
add_library(tw_version INTERFACE)
target_include_directories(tw_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
