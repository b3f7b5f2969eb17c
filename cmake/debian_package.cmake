# The Debian package of both programs, built by `cpack -G DEB` from a build made with Debian's
# hardening flags (cmake/hardening.cmake), with what debhelper would give it: the copyright file
# and the changelog, compressed manual pages, binaries stripped of their symbols and of the
# compiler's notes, the folders readable by all. The libraries the programs link are found by
# dpkg-shlibdeps; what they load at run time without linking is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tintara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour analysis of stained microscope pictures")
set(CPACK_PACKAGE_DESCRIPTION "Tintara places numbered targets on cell nuclei (by hand, as a random
grid or by detection), sorts them into colour types under one of eleven sort
methods and gives counts, percentages, a positive share and a weighted score.
tintara-batch runs the same analysis over many pictures and whole scanned
slides from the command line. A sample picture with its setup files is
included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The project has no mail address yet: the reserved .invalid domain says so rather than inventing
# one. Whoever builds the package for a lab puts theirs here.
set(TINTARA_PACKAGE_MAINTAINER "Tintara developers <tintara@tintara.invalid>" CACHE STRING
    "the Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TINTARA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Loaded at run time without being linked: TIFF (and WebP) are read and written by the Qt image
# plug-ins of qt6-image-formats-plugins; the help's pictures and the icons are SVG, read by the
# plug-ins of libqt6svg6; libwmf draws the text of metafiles with the fonts of fonts-urw-base35
# and draws nothing without them; slides are read by OpenSlide, opened the first time one is read;
# regions are joined and measured by GEOS's C library, opened the first time regions are used.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins, libqt6svg6, fonts-urw-base35, libopenslide0, libgeos-c1v5")
# The 3D graph needs an OpenGL driver; without one the program draws a flat graph.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)

# A packaged binary keeps no compiler notes (the .comment and .note sections), and the libraries no
# symbols beyond those they export, as dh_strip leaves them. Runs after CMake's own strip, when the
# install strips (cpack with CPACK_STRIP_FILES, or cmake --install --strip).
set(stripped "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:tintara>"
             "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:tintara-batch>"
             "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/tintara/$<TARGET_FILE_NAME:tintara-wmf-draw>")
set(library "\${CMAKE_INSTALL_PREFIX}/${TINTARA_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:tintara-stain-steps>")
if(TARGET versolin)
  list(APPEND library "\${CMAKE_INSTALL_PREFIX}/${TINTARA_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:versolin>")
endif()
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file ${stripped})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"\$ENV{DESTDIR}\${file}\")
    endforeach()
    foreach(file ${library})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
                              \"\$ENV{DESTDIR}\${file}\")
    endforeach()
  endif()")
