#pragma once

#include "VorellCore/Sidecars/FolderAccess.h"

namespace VorellTest {

// A folder whose listing fails while `failing` is set, as a share that drops away and comes
// back would; a picture edited meanwhile holds its edit only on screen.
class SwitchableListing : public Vorell::FolderAccess {
public:
  bool failing = true;
  bool list(const char* path, const Visit& visit) const override { return !failing && FolderAccess::list(path, visit); }
};

}  // namespace VorellTest
