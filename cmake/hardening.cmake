# The compiler and linker protections Debian builds its packages with (what dpkg-buildflags gives
# with hardening=+all): stack protector, format checks, fortified libc calls, stack clash and
# control-flow protection, position-independent executables and a read-only relocation table bound
# at start. The Debian package is made from this build, so these are on by default; the sanitizer
# and fuzz builds leave them out, as the sanitizers replace the same libc calls themselves.
option(TINTARA_HARDENING "build with Debian's hardening flags" ON)
if(NOT TINTARA_HARDENING OR TINTARA_SANITIZE OR TINTARA_FUZZ)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "TINTARA_HAS${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    add_compile_options(${flag})
  endif()
endforeach()
# glibc's fortified calls need the optimiser, and warn without it. A compiler that sets a level of
# its own by default would warn of the redefinition, hence the -U first.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
if(build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
