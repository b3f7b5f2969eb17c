# Run when installing: writes each page of TINTARA_MAN_PAGES with the sample folder under the
# prefix being installed to, compresses it (gzip -9n: no name or time stamp inside, so the bytes
# depend on the text alone) in TINTARA_MAN_WORK and installs it into TINTARA_MAN_FOLDER.
cmake_path(ABSOLUTE_PATH TINTARA_SAMPLE_SUBFOLDER BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE sample)
cmake_path(ABSOLUTE_PATH TINTARA_MAN_FOLDER BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE destination)
# troff reads a "-" as a hyphen; the page wants the minus sign that a path has.
string(REPLACE "-" "\\-" sample "${sample}")
file(MAKE_DIRECTORY "${TINTARA_MAN_WORK}")
set(compressed)
foreach(page IN LISTS TINTARA_MAN_PAGES)
  cmake_path(GET page FILENAME name)
  file(READ "${page}" text)
  string(REPLACE "@TINTARA_SAMPLE_FOLDER@" "${sample}" text "${text}")
  file(WRITE "${TINTARA_MAN_WORK}/${name}" "${text}")
  execute_process(COMMAND gzip -9 -n -c "${TINTARA_MAN_WORK}/${name}"
                  OUTPUT_FILE "${TINTARA_MAN_WORK}/${name}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the manual page ${name}: ${status}")
  endif()
  list(APPEND compressed "${TINTARA_MAN_WORK}/${name}.gz")
endforeach()
file(INSTALL DESTINATION "${destination}" TYPE FILE FILES ${compressed})
