# Installs the build into a fresh prefix and checks that each file a user's desktop needs is
# there and well formed. Called with BUILD_DIR, WORK_DIR, VERSION and COMPONENT_FOLDER (where the
# program looks for the text control library, from its own folder).
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

set(expected
  bin/tintara
  bin/tintara-batch
  bin/${COMPONENT_FOLDER}/libversolin.so
  bin/${COMPONENT_FOLDER}/libtintara-stain-steps.so
  share/applications/tintara.desktop
  share/metainfo/org.tintara.Tintara.metainfo.xml
  share/mime/packages/tintara.xml
  share/icons/hicolor/scalable/apps/tintara.svg
  share/man/man1/tintara.1.gz
  share/man/man1/tintara-batch.1.gz
  share/doc/tintara/copyright
  share/doc/tintara/changelog.gz
  share/tintara/sample/stained-nuclei.bmp
  share/tintara/sample/brown-blue.ini
  share/tintara/sample/detect-nuclei.ini)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/tintara.png)
endforeach()
foreach(path IN LISTS expected)
  if(NOT EXISTS ${WORK_DIR}/${path})
    fail("missing: ${path}")
  endif()
endforeach()

# Each icon is a PNG of the size its folder names.
foreach(size 16 32 256)
  set(icon ${WORK_DIR}/share/icons/hicolor/${size}x${size}/apps/tintara.png)
  if(EXISTS ${icon})
    file(READ ${icon} header LIMIT 24 HEX)
    math(EXPR want "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${header}" 32 8 width)
    if(NOT header MATCHES "^89504e47" OR NOT "0x${width}" EQUAL "${want}")
      fail("icon ${size}x${size} is not a PNG of that size: ${header}")
    endif()
  endif()
endforeach()

# The menu entry starts the program with the picture chosen in "Open with".
set(desktop ${WORK_DIR}/share/applications/tintara.desktop)
if(EXISTS ${desktop})
  file(READ ${desktop} text)
  foreach(line "Exec=tintara %f" "Icon=tintara" "Type=Application")
    string(FIND "${text}" "${line}\n" at)
    if(at EQUAL -1)
      fail("tintara.desktop has no line ${line}")
    endif()
  endforeach()
  foreach(type image/bmp image/jpeg image/gif image/png image/tiff image/x-aperio-svs)
    if(NOT text MATCHES "\nMimeType=[^\n]*${type};")
      fail("tintara.desktop does not offer the program for ${type}")
    endif()
  endforeach()
endif()

# The metainfo file validates and names this version.
set(metainfo ${WORK_DIR}/share/metainfo/org.tintara.Tintara.metainfo.xml)
if(EXISTS ${metainfo})
  execute_process(COMMAND appstreamcli validate --no-net ${metainfo}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    fail("appstreamcli validate failed (${status}):\n${out}")
  endif()
  file(READ ${metainfo} text)
  if(NOT text MATCHES "<release version=\"${VERSION}\"")
    fail("the metainfo file has no release ${VERSION}")
  endif()
  if(NOT text MATCHES "<project_license>GPL-3.0-or-later</project_license>")
    fail("the metainfo file names no project licence")
  endif()
endif()

# The manual pages are compressed, name the sample folder under the prefix installed to (a hyphen
# written as troff's minus sign), and the batch page carries the options of the program it was
# made from.
string(REPLACE "-" "\\-" sample_folder "${WORK_DIR}/share/tintara/sample")
foreach(page tintara tintara-batch)
  set(file ${WORK_DIR}/share/man/man1/${page}.1.gz)
  if(NOT EXISTS ${file})
    continue()
  endif()
  execute_process(COMMAND gzip -d -c ${file} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("${page}.1.gz is not compressed with gzip")
  endif()
  string(FIND "${text}" "${sample_folder}" at)
  if(at EQUAL -1)
    fail("${page}.1 does not name the installed sample folder ${sample_folder}")
  endif()
  if(text MATCHES "@TINTARA_SAMPLE_FOLDER@")
    fail("${page}.1 keeps the stand-in for the sample folder")
  endif()
  if(page STREQUAL "tintara-batch")
    foreach(option "\\-\\-method\\-setup" "\\-\\-detect\\-setup" "\\-\\-annotate" "\\-\\-version")
      string(FIND "${text}" "${option}" at)
      if(at EQUAL -1)
        fail("tintara-batch.1 does not mention ${option}")
      endif()
    endforeach()
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  message(FATAL_ERROR "The installed files are not as they should be:\n${failures}")
endif()
message(STATUS "every installed file is in place")
