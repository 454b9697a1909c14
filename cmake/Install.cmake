# SPDX-License-Identifier: GPL-3.0-or-later
# Where `cmake --install` puts things, below the install prefix unless a
# folder is given as an absolute path:
#   bin/                  the command-line tools
#   TW_INSTALL_VSTDIR     the VST 2.x plug-in (lib/vst: the system folder
#                         hosts scan with a prefix of /usr; ./run install
#                         gives ~/.vst for a user's own install)
#   TW_INSTALL_LV2DIR     the LV2 bundle tanglewire.lv2/ (lib/lv2: the system
#                         folder with a prefix of /usr; ./run install gives
#                         ~/.lv2)
#   TW_INSTALL_LIBDIR     Tonalink, the libraries it and tonalink-host share,
#                         and gear/generators/scales.txt below it: the folder
#                         a machine host is pointed at
#   share/doc/tanglewire  README
set(TW_INSTALL_VSTDIR "lib/vst" CACHE STRING "VST 2.x plug-in folder (relative to the prefix, or absolute)")
set(TW_INSTALL_LV2DIR "lib/lv2" CACHE STRING "LV2 plug-in folder (relative to the prefix, or absolute)")
set(TW_INSTALL_LIBDIR "lib/tanglewire" CACHE STRING "Tonalink and its scales (relative to the prefix)")
set(TW_INSTALL_DOCDIR "share/doc/tanglewire")

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${TW_INSTALL_DOCDIR} COMPONENT tools)
