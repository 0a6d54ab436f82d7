#pragma once

#include "VorellCore/Sidecars/FolderAccess.h"
#include "VorellCore/Sidecars/SidecarFile.h"

#include <cerrno>
#include <filesystem>

namespace VorellTest {

// Refuses stat, lstat and open of one path with a permission error, as a folder of another
// user would; the tests run as root, where permission bits refuse nothing.
class RefusingCalls : public Vorell::FileCalls {
public:
  explicit RefusingCalls(std::filesystem::path refused) : refused_(std::move(refused)) {}
  int stat(const char* path, struct ::stat* status) const override {
    return refuse(path) ? -1 : FileCalls::stat(path, status);
  }
  int lstat(const char* path, struct ::stat* status) const override {
    return refuse(path) ? -1 : FileCalls::lstat(path, status);
  }
  int open(const char* path, int flags) const override { return refuse(path) ? -1 : FileCalls::open(path, flags); }

private:
  bool refuse(const char* path) const {
    if (refused_ != path) return false;
    errno = EACCES;
    return true;
  }
  std::filesystem::path refused_;
};

// A folder whose listing fails, as an unmounted or unreadable share would.
class FailingListing : public Vorell::FolderAccess {
public:
  bool list(const char*, const Visit&) const override { return false; }
};

}  // namespace VorellTest
