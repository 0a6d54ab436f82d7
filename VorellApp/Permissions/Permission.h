#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Vorell {

// The three things the application needs the session to allow.
class Permission {
public:
  enum Value : std::uint8_t { screenRecording, accessibility, microphone };
  enum class State : std::uint8_t { allowed, refused, notAsked };

  constexpr Permission(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }
  static constexpr std::array<Value, 3> allCases() { return {screenRecording, accessibility, microphone}; }

private:
  Value value_;
};

// Read from the session at every call. On X11 every application may read the screen
// and record from the sound server; accessibility depends on the session's switch
// for assistive technologies.
Permission::State permissionState(Permission permission);

// While it lives, permissionState answers the given state for that permission whatever the
// session says, so that every state can be shown and pressed. Main thread only; nests.
class PermissionStateOverride {
public:
  PermissionStateOverride(Permission permission, Permission::State state);
  ~PermissionStateOverride();
  PermissionStateOverride(const PermissionStateOverride&) = delete;
  PermissionStateOverride& operator=(const PermissionStateOverride&) = delete;

private:
  Permission permission_;
  std::optional<Permission::State> previous_;
};

// System settings have no page for these permissions here: says so in the log and
// opens nothing.
void openPrivacySettings(Permission permission);

// Asks for the permission where the session can be asked, then, for screen recording
// and accessibility, brings the session's own question forward after 1.2 seconds or
// shows the way to system settings.
void askPermission(Permission permission);

// No session here shows a question of its own, so this is always false.
bool systemQuestionIsShowing();
void bringSystemQuestionForward(const std::function<void()>& fallback);

// Tells the open windows that an ask was answered at once: this desktop switches the session's
// accessibility on right at the ask, with no question of the system's whose closing would make
// the windows read the states again. Told on a later turn of the event loop, so a window may
// rebuild the row whose button asked.
class PermissionNews : public QObject {
  Q_OBJECT
public:
  static PermissionNews& shared();

signals:
  void answered();
};

// How asking for screen recording shows its notice (Traditional Chinese, English);
// until the application shell sets one, the English text goes to the log.
void setPermissionNoticePresenter(std::function<void(const std::string&, const std::string&)> presenter);

}  // namespace Vorell
