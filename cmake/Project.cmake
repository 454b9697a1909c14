# SPDX-License-Identifier: GPL-3.0-or-later
# Common flags and helpers shared by every target.

# Audio arithmetic must be bit-reproducible: no contraction into FMA, no
# fast-math, baseline x86-64 only.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  add_compile_options(-march=x86-64 -mtune=generic)
endif()

# Loadable modules must be unloadable: gcc's unique global symbols (static
# locals of inline functions, template statics) would pin a module in
# memory, whichever static library they come from.
if(NOT WIN32)
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/Windows.cmake)
endif()

if(TW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer: the runtime goes into executables only, so a module
# loaded with dlopen runs under its host executable's runtime.
option(TW_TSAN "Build with ThreadSanitizer" OFF)
option(TW_AVX512 "Build the AVX-512 path (chosen at run time where the CPU has it)" ON)
if(TW_AVX512)
  add_compile_definitions(TW_AVX512=1)
endif()
if(TW_TSAN)
  if(TW_SANITIZE)
    message(FATAL_ERROR "TW_TSAN and TW_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(TW_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TW_FUZZ needs clang")
endif()

# GoogleTest from the Debian source package, built with this tree's flags.
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

# tw_add_gtest(NAME SOURCES a.cpp b.cpp LIBS x y [ENV VAR=VAL ...])
function(tw_add_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "${A_ENV}"
                       DISCOVERY_TIMEOUT 60)
endfunction()

# tw_add_fuzzer(NAME SOURCES a.cpp LIBS x [CORPUS dir] [SECONDS n])
# Builds a libFuzzer target when TW_FUZZ is on and registers a bounded run
# of it as a test (fuzz_NAME).
function(tw_add_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT TW_FUZZ)
    return()
  endif()
  if(NOT A_SECONDS)
    set(A_SECONDS 20)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${work})
  set(seed "")
  if(A_CORPUS)
    set(seed ${A_CORPUS})
  endif()
  add_test(NAME fuzz_${name}
           COMMAND ${name} -max_total_time=${A_SECONDS} -timeout=10
                   -rss_limit_mb=2048 ${work} ${seed})
  set_property(GLOBAL APPEND PROPERTY TW_FUZZERS ${name})
endfunction()

# Adds an area of the tree (a folder below the project root). A Windows build
# adds only the areas listed in TW_WINDOWS_AREAS (cmake/Windows.cmake).
function(tw_add_area dir)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(WIN32 AND NOT rel IN_LIST TW_WINDOWS_AREAS)
    return()
  endif()
  add_subdirectory(${dir})
endfunction()

# Adds every immediate subdirectory of the current source dir that has a
# CMakeLists.txt (each area of the tree owns its own).
function(tw_add_present_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      tw_add_area(${child})
    endif()
  endforeach()
endfunction()

# tw_mark_avx2_sources(file...)
# Compiles each file named *Avx2.cpp among the given ones for AVX2, and each
# *Avx512.cpp for AVX-512F (no FMA; contraction stays off), in the calling
# directory's scope. Only those units hold such code; the engine picks them
# at run time from the CPU. Where TW_AVX512 is off the *Avx512.cpp units are
# compiled for AVX2 and the engine never offers the AVX-512 path.
# On Windows the stack is aligned to 16 bytes (4 on 32-bit) while gcc
# spills AVX registers with aligned moves; the assembler writes those as
# unaligned moves there, which cost the same.
function(tw_mark_avx2_sources)
  set(flags -mavx2 -mno-fma)
  if(WIN32)
    list(APPEND flags -Wa,-muse-unaligned-vector-move)
  endif()
  set(flags512 ${flags})
  if(TW_AVX512)
    set(flags512 -mavx512f ${flags})
  endif()
  foreach(f ${ARGN})
    if(f MATCHES "Avx2\\.cpp$")
      set_source_files_properties(${f} PROPERTIES COMPILE_OPTIONS "${flags}")
    elseif(f MATCHES "Avx512\\.cpp$")
      set_source_files_properties(${f} PROPERTIES COMPILE_OPTIONS "${flags512}")
    endif()
  endforeach()
endfunction()
