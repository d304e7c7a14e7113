# Every outside library, found once, as imported targets named velmora::<name>.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS thread)

function(_velmora_pkg name module)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(velmora::${name} ALIAS PkgConfig::${name})
endfunction()

_velmora_pkg(lzo lzo2)
_velmora_pkg(turbojpeg libturbojpeg)
_velmora_pkg(x264 x264)
_velmora_pkg(avcodec libavcodec)
_velmora_pkg(avutil libavutil)
_velmora_pkg(x11 x11)
_velmora_pkg(xext xext)
_velmora_pkg(xdamage xdamage)
_velmora_pkg(xfixes xfixes)
_velmora_pkg(xtst xtst)
_velmora_pkg(xrandr xrandr)
_velmora_pkg(xi xi)
_velmora_pkg(freetype freetype2)
_velmora_pkg(fontconfig fontconfig)
_velmora_pkg(png libpng)
_velmora_pkg(openssl openssl)
_velmora_pkg(systemd libsystemd)
_velmora_pkg(pulse libpulse)

# Debian builds cpp-httplib as a shared library; its pkg-config flags also fix the class layout
# (OpenSSL support), so they must match the library's.
_velmora_pkg(httplib cpp-httplib)

add_library(velmora_boost_thread INTERFACE)
target_link_libraries(velmora_boost_thread INTERFACE Boost::thread Threads::Threads)
add_library(velmora::boost_thread ALIAS velmora_boost_thread)

find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)

# The benchmarks use the tests' support library (Xvfb, temporary folders), which reports through
# GoogleTest, so they need it too.
if(VELMORA_BUILD_TESTS OR VELMORA_BUILD_BENCH)
  # Built from source so that the sanitizer flags reach GoogleTest as well.
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()
if(VELMORA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
