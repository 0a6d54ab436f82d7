/*
 * Opens a list of shared libraries at first use and looks functions up in them. One call_once
 * guards the opening, so threads arriving together share a single attempt, and a failure is
 * remembered, not retried. The lookup triggers the opening itself, so it needs no earlier call.
 */
#include "VorellPlatform/Process/LateLibraries.h"

#include "VorellCore/Log/Log.h"

#include <dlfcn.h>

#include <cstdlib>

namespace VorellPlatform {

LateLibraries::LateLibraries(std::vector<std::string> names, std::string neededFor)
    : names_(std::move(names)), neededFor_(std::move(neededFor)) {}

const std::optional<std::string>& LateLibraries::load() {
  std::call_once(opened_, [this] {
    for (const std::string& name : names_) {
      // RTLD_NOW makes an unresolved function fail here, where the reason can be reported, instead
      // of at some later call.
      void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        const char* why = dlerror();
        failure_ = name + " cannot be loaded (" + (why ? why : "not found") + "); " + neededFor_;
        Vorell::logError("libraries: " + *failure_);
        return;
      }
      handles_.push_back(handle);
    }
  });
  return failure_;
}

bool LateLibraries::isLoaded() const {
  if (names_.empty()) return false;
  // RTLD_NOLOAD loads nothing, but it takes a reference when the library is present, which dlclose
  // gives back.
  void* handle = dlopen(names_.front().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

void* LateLibraries::function(const char* name) {
  load();
  for (void* handle : handles_) {
    if (void* found = dlsym(handle, name)) return found;
  }
  Vorell::logError("libraries: " + (failure_ ? *failure_ : names_.front() + " has no function " + std::string(name)));
  std::abort();
}

}  // namespace VorellPlatform
