#pragma once

#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>

namespace Vorell {

class AppDelegate;
class UpdateCenter;

// The application's updates: the update centre with its notices beside the bar, its automatic
// checks kept equal to the setting, and the program an installed update starts once this copy
// has quit. Main thread only.
class AppUpdates : public QObject {
  Q_OBJECT

public:
  explicit AppUpdates(AppDelegate& delegate);
  ~AppUpdates() override;

  // Made at launch, or on first use; without an update key it has no updater.
  UpdateCenter& center();
  // Keeps the updater's automatic checks equal to the setting.
  void followAutomaticChecks();
  // The program an installed update starts once this copy has quit; none otherwise.
  const std::optional<std::filesystem::path>& relaunchAfterQuit() const { return relaunchAfterQuit_; }

private:
  AppDelegate& delegate_;
  std::unique_ptr<UpdateCenter> center_;
  std::optional<std::filesystem::path> relaunchAfterQuit_;
};

}  // namespace Vorell
