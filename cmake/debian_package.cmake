# The Debian package of both programs, built by `cpack -G DEB`. The libraries the programs link
# are found by dpkg-shlibdeps; what they load at run time without linking is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tintara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour analysis of stained microscope pictures")
set(CPACK_PACKAGE_DESCRIPTION "Tintara places numbered targets on cell nuclei (by hand, as a random grid
or by detection), sorts them into colour types under one of eleven sort methods and gives counts,
percentages, a positive share and a weighted score. tintara-batch runs the same analysis over
many pictures from the command line. A sample picture with its setup files is included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tintara developers <tintara@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libwmf draws text of metafiles with these fonts and draws nothing without them; the help's
# pictures are SVG, read by Qt's SVG plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-urw-base35, libqt6svg6")
# The 3D graph needs an OpenGL driver; without one the program draws a flat graph.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
