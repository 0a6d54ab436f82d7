/*
 * Maps hot key ids to closures and runs the matching one when the session's key grabber reports a
 * press. `references_` holds the ids that are grabbed and `handlers_` their closures; registering
 * and unregistering change both together, so that an id is in both or in neither. The press
 * handler set on `keys_` captures this object, which is why the destructor releases the grabs and
 * then takes the handler away.
 */
#include "VorellApp/Keys/HotkeyCenter.h"

#include "VorellCore/Log/Log.h"

namespace Vorell {

namespace {

// A session without grabs says so once a run, not at every registration.
void reportUnavailableOnce(const std::string& reason) {
  // The flag is shared by all reasons: after the first one is logged, a different reason later in
  // the run is not.
  static bool reported = false;
  if (reported) return;
  reported = true;
  logError("hot keys: " + reason);
}

}  // namespace

// Lists the enumerators' values by hand, so a new enumerator needs its value added here. For
// example 12 converts, while 13 falls in a gap and gives none.
std::optional<HotkeyCenter::Identifier> HotkeyCenter::identifier(std::uint32_t rawValue) {
  if ((rawValue >= 1 && rawValue <= 7) || (rawValue >= 10 && rawValue <= 12) || (rawValue >= 20 && rawValue <= 22) ||
      rawValue == 30) {
    return static_cast<Identifier>(rawValue);
  }
  return std::nullopt;
}

HotkeyCenter::HotkeyCenter() : HotkeyCenter(VorellPlatform::GlobalKeys::forSession()) {}

HotkeyCenter::HotkeyCenter(std::unique_ptr<VorellPlatform::GlobalKeys> keys) : keys_(std::move(keys)) {
  keys_->setPressHandler([this](std::uint32_t id) { handleHotkeyPress(id); });
}

HotkeyCenter::~HotkeyCenter() {
  unregisterAllHotkeys();
  keys_->setPressHandler(nullptr);
}

bool HotkeyCenter::registerHotkey(std::uint32_t keyCode, KeyCombo::Modifiers modifiers, Identifier identifier,
                                  std::function<void()> handler) {
  const auto id = static_cast<std::uint32_t>(identifier);
  // The old grab and closure go before anything can fail, so a refused registration leaves the
  // identifier empty instead of still running its former closure.
  if (references_.erase(id) > 0) keys_->release(id);
  handlers_.erase(id);
  if (auto reason = keys_->unavailableReason(); !reason.empty()) {
    reportUnavailableOnce(reason);
    return false;
  }
  if (!keys_->grab(id, KeyCombo{keyCode, modifiers})) return false;
  // Recorded only after the grab succeeded, since an id in `references_` is one that will be
  // released later.
  references_.insert(id);
  handlers_[id] = std::move(handler);
  return true;
}

void HotkeyCenter::unregister(Identifier identifier) {
  const auto id = static_cast<std::uint32_t>(identifier);
  if (references_.erase(id) > 0) keys_->release(id);
  handlers_.erase(id);
}

void HotkeyCenter::unregisterAllHotkeys() {
  for (auto id : references_) keys_->release(id);
  references_.clear();
  handlers_.clear();
}

bool HotkeyCenter::isRegistered(Identifier identifier) const {
  return references_.count(static_cast<std::uint32_t>(identifier)) > 0;
}

void HotkeyCenter::handleHotkeyPress(std::uint32_t id) {
  auto found = handlers_.find(id);
  if (found == handlers_.end()) return;
  // The closure may unregister its own key or others, so it runs from a copy.
  auto handler = found->second;
  // Registration stores the closure unchecked, and calling an empty `std::function` would throw.
  if (handler) handler();
}

}  // namespace Vorell
