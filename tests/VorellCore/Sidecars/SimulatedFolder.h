#pragma once

#include "VorellCore/Sidecars/FolderAccess.h"

#include <functional>
#include <string>

namespace VorellTest {

// The real file system seen through the rules of another kind of folder: names compared
// without regard to ASCII case and/or to Unicode normal form (as ext4 casefold, vfat, exfat
// or a network share compare them), a shorter name limit, U+FEFF ignored in names, or calls
// that fail. Files live in a real temporary folder; only lookups follow the simulated rules.
class SimulatedFolder : public Vorell::FolderAccess {
public:
  bool ignoresCase = false;
  bool ignoresNormalForm = false;
  bool ignoresByteOrderMarks = false;
  std::size_t longestName = 255;
  int statAtFailure = 0;  // errno for every lookup, 0 for none
  int openAtFailure = 0;
  std::function<void()> beforeListing;
  std::string typeName = "ext4";

  int statAt(int folder, const char* name, struct ::stat* status) const override;
  int openAt(int folder, const char* name, int flags) const override;
  int lstat(const char* path, struct ::stat* status) const override;
  bool list(const char* path, const Visit& visit) const override;
  std::string fileSystemType(int) const override { return typeName; }

  std::string folded(const std::string& name) const;
};

}  // namespace VorellTest
