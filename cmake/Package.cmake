# `cpack -G DEB` in the build folder makes the Debian package of what `cmake --install` puts
# under /usr. Its dependencies come from the shared libraries the program links (dpkg-shlibdeps)
# and from those it opens when first needed, which a probe linked to them stands for.
add_executable(vorell-late-libraries ${PROJECT_SOURCE_DIR}/tools/LateLibrariesProbe.c)
target_link_options(vorell-late-libraries PRIVATE "LINKER:--no-as-needed")
# Only the libraries the program opens itself: what they need in turn, their own packages name.
target_link_libraries(vorell-late-libraries PRIVATE ${FFMPEG_LIBRARIES} tesseract)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(VORELL_SHORT_VERSION)
  set(CPACK_PACKAGE_VERSION ${VORELL_SHORT_VERSION})
endif()
set(CPACK_PACKAGE_VENDOR "${VORELL_DEVELOPER_NAME}")
set(CPACK_PACKAGE_CONTACT "${VORELL_DEVELOPER_NAME} <${VORELL_SUPPORT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen capture, mark-up, recording and text reading for X11")
set(CPACK_PACKAGE_DESCRIPTION
  "Vorell takes pictures of the screen (an area, a window, a part of a window or
a whole screen, at once or after a delay), reads text off the screen, records
the screen with its sound into MPEG-4, and lets you mark pictures up and cut
videos afterwards. It lives in the tray of an X11 desktop.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VORELL_BUILD_NUMBER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VORELL_WEBSITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Reading text needs the languages' trained data, which no library record names.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tesseract-ocr-eng, tesseract-ocr-chi-tra, tesseract-ocr-chi-sim, \
tesseract-ocr-jpn, tesseract-ocr-kor, tesseract-ocr-deu, tesseract-ocr-fra, tesseract-ocr-spa")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake
  INPUT ${PROJECT_SOURCE_DIR}/cmake/PackageDependencies.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)
