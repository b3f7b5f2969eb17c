# How long a build from nothing takes: on a two-core machine CI builds everything twice (the tests'
# build and the sanitizers'), and most of that time went to parsing the same Qt and GoogleTest
# headers again in every file, to optimising and describing test code nobody steps through, and to
# linking with debug information. Nothing here changes what a program does.

# A linker several times as fast as GNU ld where one is installed (mold, else lld): linking the test
# programs with their debug information was a good part of every build, cached or not.
# TINTARA_LINKER chooses (mold, lld, bfd, or empty for the compiler's default).
include(CheckLinkerFlag)
if(NOT DEFINED TINTARA_LINKER)
  set(linker "")
  foreach(candidate mold lld)
    find_program(TINTARA_${candidate}_PROGRAM NAMES ${candidate} ld.${candidate})
    if(TINTARA_${candidate}_PROGRAM)
      check_linker_flag(CXX -fuse-ld=${candidate} TINTARA_LINKS_WITH_${candidate})
      if(TINTARA_LINKS_WITH_${candidate})
        set(linker ${candidate})
        break()
      endif()
    endif()
  endforeach()
  set(TINTARA_LINKER "${linker}" CACHE STRING "the linker (mold, lld, bfd; empty for the compiler's default)")
endif()
if(TINTARA_LINKER)
  add_link_options(-fuse-ld=${TINTARA_LINKER})
endif()

# Headers that most files of a target include, parsed once per target instead of once per file.
# Every file still includes what it needs itself: these only speed it up.
set(TINTARA_STANDARD_HEADERS <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional>
    <string> <utility> <vector>)
set(TINTARA_QT_GUI_HEADERS <QByteArray> <QDir> <QFile> <QFileInfo> <QImage> <QPainter> <QString>)
set(TINTARA_QT_WIDGET_HEADERS <QApplication> <QHBoxLayout> <QLabel> <QPushButton> <QScreen> <QToolButton>
    <QVBoxLayout> <QWidget>)
set(TINTARA_TEST_HEADERS <gtest/gtest.h> <filesystem> <fstream> <sstream>)

# Precompiled headers and ccache: ccache caches the precompiled header and the files that use it
# when it may leave the macros a header defines, and the time stamps of the header, out of its
# check (they come from the same files, hashed by content).
if(TINTARA_CCACHE AND TINTARA_CCACHE_PROGRAM)
  set(TINTARA_CCACHE_SLOPPINESS pch_defines,time_macros,include_file_mtime,include_file_ctime)
endif()
# clang writes the headers' time stamps into a precompiled header unless told not to, which would
# make each one differ from the last and miss the cache.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(TINTARA_PCH_OPTIONS -Xclang -fno-pch-timestamp)
endif()

# tintara_precompile(TARGET HEADERS...): TARGET's files compile with HEADERS precompiled.
function(tintara_precompile target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  if(TINTARA_PCH_OPTIONS)
    target_compile_options(${target} PRIVATE ${TINTARA_PCH_OPTIONS})
  endif()
endfunction()

# tintara_test_program(TARGET): a program of tests. Its files are compiled with less optimisation
# and line tables for debug information (what a failure's stack shows) in the optimised builds:
# the code it tests is in the libraries, built as they ship.
function(tintara_test_program target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1> $<$<CONFIG:RelWithDebInfo>:-g1>)
endfunction()
