# Every library comes from Debian's packages; scripts/setup-debian.sh installs them.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets DBus Network)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET
  xcb xcb-randr xcb-shm xcb-xfixes xcb-keysyms xcb-ewmh xcb-icccm xcb-composite xcb-render xcb-xtest xcb-xinput xcb-shape)
# The desktop's cursor theme, for drawing the application's badged arrow cursors.
pkg_check_modules(XCURSOR REQUIRED IMPORTED_TARGET xcursor)
# FFmpeg and Tesseract are found now for their headers (the program opens them when first
# needed); libzip is linked by the code that comes to use it.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse-simple libpulse)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
# atspi-2.pc does not name gobject, so the link fails without it.
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0 glib-2.0)
# libzip's CMake package is broken on Debian 12; pkg-config works.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(SPNG IMPORTED_TARGET spng)
# Thumbnails inflate a PNG's whole image data at once with it.
pkg_check_modules(LIBDEFLATE IMPORTED_TARGET libdeflate)
# The updater unpacks release archives.
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)

if(VORELL_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VORELL_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
