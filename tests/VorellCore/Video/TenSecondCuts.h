#pragma once

#include "VorellCore/Video/HeldCuts.h"

#include <memory>
#include <utility>

namespace VorellTest {

// Held cuts of a video taken to be ten seconds long. The cuts never read the media's tracks
// (the platform's session does), so any bytes stand for a video here.
class TenSecondCuts : public Vorell::HeldCuts {
public:
  static Opened open(const Vorell::HeldCaptureFiles& files, Hooks hooks = {}) {
    std::shared_ptr<TenSecondCuts> cuts(new TenSecondCuts(files, std::move(hooks)));
    if (auto error = cuts->readFiles()) return *error;
    return cuts;
  }

private:
  TenSecondCuts(const Vorell::HeldCaptureFiles& files, Hooks hooks) : HeldCuts(files, std::move(hooks)) {
    duration_ = 10;
  }
  Opened reopen(const Vorell::HeldCaptureFiles& files) const override { return open(files, hooks_); }
};

}  // namespace VorellTest
