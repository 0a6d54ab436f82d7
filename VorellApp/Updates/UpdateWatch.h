#pragma once

#include "VorellCore/Updates/UpdateKnown.h"
#include "VorellPlatform/Updates/Updater.h"

#include <functional>

namespace Vorell {

// What the build says about updates: the key that checks archives, the feed, the running version.
struct UpdateBundle {
  std::optional<QString> publicKey;
  std::optional<QString> feedAddress;
  QString runningVersion;
};

// The updater's delegate: answers its questions and keeps the waiting version's text.
class UpdateWatch : public VorellPlatform::UpdaterDelegate {
public:
  explicit UpdateWatch(UpdateBundle host);

  UpdateBundle host;
  UpdateKnown known;
  std::function<void()> changed = [] {};
  std::function<QString()> running;
  bool looksAnewWhenTheCycleEnds = false;
  std::function<void(VorellPlatform::Updater&)> lookAnew = [](VorellPlatform::Updater& updater) {
    updater.checkForUpdatesInBackground();
  };
  bool lookAnewUnderWay = false;
  std::function<void()> lookAnewFailed = [] {};

  std::optional<QString> feedURLString() override;
  std::optional<VorellPlatform::UpdateError> mayCheck(VorellPlatform::Updater& updater,
                                                      VorellPlatform::CheckKind kind) override;
  void downloadBegan(const VorellPlatform::FoundUpdate& update) override;
  void foundUpdate(const VorellPlatform::FoundUpdate& update) override;
  void nothingFound() override;
  void cycleFinished(VorellPlatform::Updater& updater, VorellPlatform::CheckKind kind,
                     const std::optional<VorellPlatform::UpdateError>& error) override;
  void choiceMade(VorellPlatform::UpdateChoice choice, const VorellPlatform::FoundUpdate& update) override;
};

}  // namespace Vorell
