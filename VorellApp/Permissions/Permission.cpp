/*
 * Works out whether the session allows a permission and carries out the user's request for one.
 * permissionState looks for an override first and otherwise asks the session afresh. askPermission
 * is done at once for the microphone; for the other two it waits, reads the state again and,
 * unless it is now allowed, falls back to openPrivacySettings. The overrides and the notice
 * presenter are shared by the whole process.
 */
#include "VorellApp/Permissions/Permission.h"

#include "VorellCore/Log/Log.h"
#include "VorellApp/Timing/RunAfterDelay.h"

#include "VorellPlatform/Accessibility/AccessibilityBus.h"

#include <QGuiApplication>
#include <QTimer>

namespace Vorell {

namespace {

constexpr double questionDelaySeconds = 1.2;

// Returns a reference to the one stored function, so the setter replaces it by plain assignment.
// Until then the Chinese text is dropped and the English one logged.
std::function<void(const std::string&, const std::string&)>& noticePresenter() {
  static std::function<void(const std::string&, const std::string&)> presenter =
      [](const std::string&, const std::string& english) { log("notice: " + english); };
  return presenter;
}

std::optional<Permission::State>& stateOverride(Permission permission) {
  static std::array<std::optional<Permission::State>, Permission::allCases().size()> overrides;
  // The enum value is the index, from screenRecording at 0 to microphone at 2, so the values must
  // stay contiguous and all be listed in allCases.
  return overrides[static_cast<std::size_t>(Permission::Value(permission))];
}

const char* permissionName(Permission permission) {
  switch (permission) {
    case Permission::screenRecording:
      return "screen recording";
    case Permission::accessibility:
      return "accessibility";
    case Permission::microphone:
      return "the microphone";
  }
  return "";
}

}  // namespace

// The initializer saves the earlier override before the body replaces it. With refused set outside
// and allowed inside, the inner destructor brings refused back and the outer one the empty state,
// so overrides must end in reverse order.
PermissionStateOverride::PermissionStateOverride(Permission permission, Permission::State state)
    : permission_(permission), previous_(stateOverride(permission)) {
  stateOverride(permission) = state;
}

PermissionStateOverride::~PermissionStateOverride() {
  stateOverride(permission_) = previous_;
}

Permission::State permissionState(Permission permission) {
  if (const auto& forced = stateOverride(permission)) return *forced;
  switch (permission) {
    case Permission::screenRecording:
      // Any X client may read the screen; other sessions offer us no way to.
      return QGuiApplication::platformName() == QStringLiteral("xcb") ? Permission::State::allowed
                                                                      : Permission::State::refused;
    case Permission::accessibility:
      // When the bus gives no answer, accessibility counts as refused.
      return VorellPlatform::AccessibilityBus::isEnabled().value_or(false) ? Permission::State::allowed
                                                                           : Permission::State::refused;
    case Permission::microphone:
      // The sound server lets every application of the user record.
      return Permission::State::allowed;
  }
  return Permission::State::refused;
}

void openPrivacySettings(Permission permission) {
  log(std::string("permission: system settings have no page for ") + permissionName(permission) +
      " here; nothing was opened");
}

PermissionNews& PermissionNews::shared() {
  static PermissionNews news;
  return news;
}

void askPermission(Permission permission) {
  switch (permission) {
    case Permission::microphone:
      // Without an override the state is allowed, so this only writes the log line; an override of
      // notAsked skips even that.
      if (permissionState(permission) != Permission::State::notAsked) {
        openPrivacySettings(permission);
      }
      // Nothing here asks the user about the microphone, so an undecided one stays so.
      return;
    case Permission::accessibility:
      if (!VorellPlatform::AccessibilityBus::enable()) {
        logError("permission: the session did not let accessibility be switched on");
      } else {
        log("permission: accessibility switched on for this session");
      }
      // Sent whether or not the switch succeeded; the zero timer delays it until the button's
      // click handler has returned.
      QTimer::singleShot(0, &PermissionNews::shared(), [] { emit PermissionNews::shared().answered(); });
      break;
    case Permission::screenRecording:
      // Nothing to request from an X server; the notice still tells the way.
      noticePresenter()("Vorell 只能在 X11 工作階段讀取螢幕：請用 X11 工作階段登入，再開一次 Vorell",
                        "Vorell can read the screen only in an X11 session: log in to one, then open Vorell again");
      break;
  }
  runAfterDelay(questionDelaySeconds, [permission] {
    // Granted meanwhile: there is no way left to show.
    if (permissionState(permission) == Permission::State::allowed) return;
    // systemQuestionIsShowing is always false, so the fallback runs each time this line is
    // reached.
    bringSystemQuestionForward([permission] { openPrivacySettings(permission); });
  });
}

bool systemQuestionIsShowing() {
  return false;
}

void bringSystemQuestionForward(const std::function<void()>& fallback) {
  if (systemQuestionIsShowing()) {
    log("permission: the system's own question is on screen and was brought forward");
    return;
  }
  log("permission: the system has nothing to ask; showing the way to system settings");
  if (fallback) fallback();
}

void setPermissionNoticePresenter(std::function<void(const std::string&, const std::string&)> presenter) {
  noticePresenter() = std::move(presenter);
}

}  // namespace Vorell
