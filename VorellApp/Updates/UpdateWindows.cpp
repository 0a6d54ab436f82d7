/*
 * Passes the updater's messages on to the standard windows and wraps the reply to a found update
 * in a shared Answer. Both the window and a holder of `open` can then answer, and only the first
 * answer gets through.
 */
#include "VorellApp/Updates/UpdateWindows.h"

namespace Vorell {

void UpdateWindows::Answer::give(VorellPlatform::UpdateChoice choice) {
  if (!reply) return;
  // Emptied before the call, so a second give() from inside the reply does nothing.
  auto once = std::move(reply);
  reply = nullptr;
  once(choice);
}

UpdateWindows::UpdateWindows(std::shared_ptr<VorellPlatform::UpdateUserDriver> standard)
    : windows(std::move(standard)) {}

void UpdateWindows::showFound(const VorellPlatform::FoundUpdate& update, const VorellPlatform::UpdateState& state,
                              std::function<void(VorellPlatform::UpdateChoice)> reply) {
  auto answer = std::make_shared<Answer>(Answer{std::move(reply)});
  open = (!state.userInitiated && state.stage == 0) ? answer : nullptr;
  // The user may answer after this driver is gone.
  windows->showFound(update, state, [self = weak_from_this(), answer](VorellPlatform::UpdateChoice choice) {
    // Compared by identity: a late answer to an earlier update must not clear the Answer of a
    // newer one.
    if (const auto driver = self.lock(); driver && driver->open == answer) driver->open = nullptr;
    answer->give(choice);
  });
}

void UpdateWindows::dismissInstallation() {
  open = nullptr;
  windows->dismissInstallation();
}

void UpdateWindows::tellOutcome(const QString& text, bool failure) {
  windows->tellOutcome(text, failure);
}

void UpdateWindows::showInstalling(const VorellPlatform::FoundUpdate& update) {
  windows->showInstalling(update);
}

void UpdateWindows::showLooking(std::function<void()> cancel) {
  windows->showLooking(std::move(cancel));
}

}  // namespace Vorell
