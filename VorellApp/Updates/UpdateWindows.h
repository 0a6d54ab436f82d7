#pragma once

#include "VorellPlatform/Updates/Updater.h"

#include <functional>
#include <memory>

namespace Vorell {

// The updater's user driver: the standard windows draw everything, but a scheduled update that
// is found is remembered, so that it can be put away a day later.
class UpdateWindows : public VorellPlatform::UpdateUserDriver, public std::enable_shared_from_this<UpdateWindows> {
public:
  // The pending reply to a found update; answered at most once.
  struct Answer {
    std::function<void(VorellPlatform::UpdateChoice)> reply;
    void give(VorellPlatform::UpdateChoice choice);
  };

  explicit UpdateWindows(std::shared_ptr<VorellPlatform::UpdateUserDriver> standard);

  std::shared_ptr<VorellPlatform::UpdateUserDriver> windows;
  std::shared_ptr<Answer> open;

  void showFound(const VorellPlatform::FoundUpdate& update, const VorellPlatform::UpdateState& state,
                 std::function<void(VorellPlatform::UpdateChoice)> reply) override;
  void dismissInstallation() override;
  void tellOutcome(const QString& text, bool failure) override;
  void showInstalling(const VorellPlatform::FoundUpdate& update) override;
  void showLooking(std::function<void()> cancel) override;
};

}  // namespace Vorell
