#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// What the update centre needs of an updater: it looks for, fetches and installs new versions,
// asks its delegate on the way, and shows its windows through a user driver.
namespace VorellPlatform {

enum class CheckKind { userInitiated = 0, background = 1, informationOnly = 2 };
enum class UpdateChoice { skip = 0, install = 1, dismiss = 2 };

struct UpdateError {
  static constexpr long noUpdateFound = 1001;
  static constexpr long userCancelled = 3072;
  // Our updater's refusals; the description is the English text, `shown` the user's.
  static constexpr long notSigned = 4001;
  static constexpr long olderFeed = 4002;
  static constexpr long unreadableFeed = 4003;
  static constexpr long insecureAddress = 4004;
  static constexpr long untrustedServer = 4005;
  static constexpr long unreachable = 4006;
  static constexpr long downloadFailed = 4007;
  static constexpr long unsafeArchive = 4008;
  static constexpr long installFailed = 4009;

  long code = 0;
  QString description;
  QString shown;
};

struct FoundUpdate {
  QString displayVersion;
  QString version;
  // Plain text, never markup.
  QString notes;
  // This copy cannot replace its own files: the window only tells of the update.
  bool tellOnly = false;
  QString releasePage;
};

struct UpdateState {
  bool userInitiated = false;
  // 0: found, not yet downloaded.
  int stage = 0;
};

class Updater;

// The updater's questions and notes, asked on the main thread.
class UpdaterDelegate {
public:
  virtual ~UpdaterDelegate() = default;
  virtual std::optional<QString> feedURLString() = 0;
  // Absent allows the check; an error refuses it.
  virtual std::optional<UpdateError> mayCheck(Updater& updater, CheckKind kind) = 0;
  virtual void downloadBegan(const FoundUpdate& update) = 0;
  virtual void foundUpdate(const FoundUpdate& update) = 0;
  virtual void nothingFound() = 0;
  virtual void cycleFinished(Updater& updater, CheckKind kind, const std::optional<UpdateError>& error) = 0;
  virtual void choiceMade(UpdateChoice choice, const FoundUpdate& update) = 0;
};

// Draws the update windows. The standard windows implement every operation; the centre's own
// driver passes them on, taking over two.
class UpdateUserDriver {
public:
  virtual ~UpdateUserDriver() = default;
  virtual void showFound(const FoundUpdate& update, const UpdateState& state,
                         std::function<void(UpdateChoice)> reply) = 0;
  virtual void dismissInstallation() = 0;
  // The outcome of a check the user started, when it found nothing to show or was refused.
  virtual void tellOutcome(const QString& text, bool failure) = 0;
  // The chosen update is being fetched and put in place.
  virtual void showInstalling(const FoundUpdate& update) = 0;
  // A check the user started is under way; what is shown next replaces it. Closing it by the
  // user calls `cancel`.
  virtual void showLooking(std::function<void()> cancel) = 0;
};

// The standard windows' questions to the application.
class StandardWindowsDelegate {
public:
  virtual ~StandardWindowsDelegate() = default;
  virtual bool supportsGentleReminders() = 0;
  virtual bool shouldShowScheduledUpdate(const FoundUpdate& update, const UpdateState& state) = 0;
  virtual void willHandle(const FoundUpdate& update) = 0;
};

class Updater {
public:
  virtual ~Updater() = default;
  virtual void setRequestHeaders(const std::map<QString, QString>& headers) = 0;
  // Absent on success.
  virtual std::optional<UpdateError> start() = 0;
  virtual void checkForUpdates() = 0;
  virtual void checkForUpdatesInBackground() = 0;
  virtual bool automaticallyChecksForUpdates() const = 0;
  virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
  virtual bool sessionInProgress() const = 0;
  virtual bool canCheckForUpdates() const = 0;
};

// How a centre makes its updater and the standard windows; tests hand in fakes.
struct UpdaterMaking {
  std::function<std::shared_ptr<UpdateUserDriver>(std::weak_ptr<StandardWindowsDelegate> delegate)> standardWindows;
  std::function<std::shared_ptr<Updater>(std::shared_ptr<UpdateUserDriver> driver,
                                         std::weak_ptr<UpdaterDelegate> delegate)>
      updater;
};

}  // namespace VorellPlatform
