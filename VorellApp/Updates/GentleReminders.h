#pragma once

#include "VorellCore/Updates/LookAnew.h"
#include "VorellCore/Updates/UpdateHeldBack.h"
#include "VorellPlatform/Updates/Updater.h"

#include <QMetaObject>

#include <functional>
#include <memory>

namespace Vorell {

// The standard update windows' delegate: a scheduled update is held back for a day and brought
// up when the user next comes to the application with one of its windows open, unless a capture,
// the welcome, a question or our own coming forward stands in the way.
class GentleReminders : public VorellPlatform::StandardWindowsDelegate,
                        public std::enable_shared_from_this<GentleReminders> {
public:
  // Cancels a pending timer.
  using CallOff = std::function<void()>;

  GentleReminders();
  ~GentleReminders() override;
  GentleReminders(const GentleReminders&) = delete;
  GentleReminders& operator=(const GentleReminders&) = delete;

  std::function<void()> sayWaiting = [] {};
  std::function<bool()> isActive;
  std::function<bool()> isOfItsOwnAsking;
  std::function<bool()> hasWindowsOfItsOwn;
  std::function<bool()> isCapturing = [] { return false; };
  std::function<bool()> isAnswering;
  std::function<bool()> isWelcoming = [] { return false; };
  std::function<void()> show = [] {};
  std::function<bool()> putOff = [] { return false; };
  std::function<void()> lookAgain = [] {};
  LookAnew anew;
  // Seconds against a fixed reference.
  std::function<double()> now;
  // Single-shot timers, which also fire while a menu or a modal loop runs.
  std::function<CallOff(double seconds, std::function<void()> action)> after;
  UpdateHeldBack held;
  CallOff callOff;

  bool supportsGentleReminders() override { return true; }
  // Always no: the update is held instead.
  bool shouldShowScheduledUpdate(const VorellPlatform::FoundUpdate& update,
                                 const VorellPlatform::UpdateState& state) override;
  void willHandle(const VorellPlatform::FoundUpdate&) override {}

  void holdScheduledUpdate();
  // Runs on every activation of the application while watching.
  void bringUpIfFitting();
  void armDueTimer();
  void dueReached();
  void stopWatching();
  bool isWatching() const { return watching; }

private:
  void startWatching();

  bool watching = false;
  QMetaObject::Connection activation;
};

}  // namespace Vorell
