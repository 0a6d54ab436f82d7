#include "VorellPlatform/Media/FFmpegLibraries.h"

namespace VorellPlatform::FFmpeg {

#define VORELL_SONAME(library, major) "lib" #library ".so." AV_STRINGIFY(major)

LateLibraries& libraries() {
  // The names the program was built against, each after the ones it needs.
  static LateLibraries opened(
      {VORELL_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), VORELL_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
       VORELL_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR), VORELL_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
       VORELL_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR)},
      "videos and recordings need FFmpeg's libraries installed");
  return opened;
}

#undef VORELL_SONAME

void* function(const char* name) {
  return libraries().function(name);
}

}  // namespace VorellPlatform::FFmpeg
