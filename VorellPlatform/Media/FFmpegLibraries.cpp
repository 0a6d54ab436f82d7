#include "VorellPlatform/Media/FFmpegLibraries.h"

#include "VorellCore/Log/Log.h"

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

namespace VorellPlatform::FFmpeg {

namespace {

#define VORELL_SONAME(library, major) "lib" #library ".so." AV_STRINGIFY(major)

// The names the program was built against, the ones below first.
constexpr const char* libraryNames[] = {
    VORELL_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),         VORELL_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
    VORELL_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),       VORELL_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    VORELL_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
};

#undef VORELL_SONAME

struct Libraries {
  std::vector<void*> handles;
  std::optional<std::string> failure;
};

Libraries& libraries() {
  static Libraries loaded = [] {
    Libraries opened;
    for (const char* name : libraryNames) {
      void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        const char* why = dlerror();
        opened.failure = std::string("FFmpeg's ") + name + " cannot be loaded (" + (why ? why : "not found") +
                         "); videos and recordings need FFmpeg's libraries installed";
        Vorell::logError("media: " + *opened.failure);
        return opened;
      }
      opened.handles.push_back(handle);
    }
    return opened;
  }();
  return loaded;
}

}  // namespace

const std::optional<std::string>& loadLibraries() {
  return libraries().failure;
}

bool isLoaded() {
  for (const char* name : libraryNames) {
    if (void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD)) {
      dlclose(handle);
      return true;
    }
  }
  return false;
}

void* function(const char* name) {
  const Libraries& loaded = libraries();
  for (void* handle : loaded.handles) {
    if (void* found = dlsym(handle, name)) return found;
  }
  Vorell::logError(std::string("media: ") +
           (loaded.failure ? *loaded.failure : std::string("FFmpeg's libraries have no function ") + name));
  std::abort();
}

}  // namespace VorellPlatform::FFmpeg
