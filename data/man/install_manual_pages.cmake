# Run when installing: writes each page of TINTARA_MAN_PAGES with the sample folder under the
# prefix being installed to, compresses it (gzip -9n: no name or time stamp inside, so the bytes
# depend on the text alone) in a temporary folder (the build tree may not be the installer's to
# write) and installs it into TINTARA_MAN_FOLDER.
cmake_path(ABSOLUTE_PATH TINTARA_SAMPLE_SUBFOLDER BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE sample)
cmake_path(ABSOLUTE_PATH TINTARA_MAN_FOLDER BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE destination)
# troff reads a "-" as a hyphen; the page wants the minus sign that a path has.
string(REPLACE "-" "\\-" sample "${sample}")
set(temporary "$ENV{TMPDIR}")
if(NOT temporary)
  set(temporary /tmp)
endif()
string(RANDOM LENGTH 12 suffix)
set(work "${temporary}/tintara-manual-pages-${suffix}")
file(MAKE_DIRECTORY "${work}")
set(compressed)
foreach(page IN LISTS TINTARA_MAN_PAGES)
  cmake_path(GET page FILENAME name)
  file(READ "${page}" text)
  string(REPLACE "@TINTARA_SAMPLE_FOLDER@" "${sample}" text "${text}")
  file(WRITE "${work}/${name}" "${text}")
  execute_process(COMMAND gzip -9 -n -c "${work}/${name}"
                  OUTPUT_FILE "${work}/${name}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "gzip could not compress the manual page ${name}: ${status}")
  endif()
  list(APPEND compressed "${work}/${name}.gz")
endforeach()
file(INSTALL DESTINATION "${destination}" TYPE FILE FILES ${compressed})
file(REMOVE_RECURSE "${work}")
