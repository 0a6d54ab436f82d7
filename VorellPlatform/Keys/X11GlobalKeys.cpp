#include "VorellPlatform/Keys/X11GlobalKeys.h"

#include "VorellPlatform/Display/ApplicationConnection.h"
#include "VorellPlatform/Keys/KeyPositions.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace VorellPlatform {

namespace {

// Caps Lock and Num Lock (Mod2 on every common keymap) must not stop a shortcut.
constexpr std::array<std::uint16_t, 4> lockVariants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr std::uint16_t comparedModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

xcb_window_t firstRoot(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Every grab of the process and the filter that turns their presses into calls.
class KeyGrabRegistry final : public QAbstractNativeEventFilter {
public:
  struct Grab {
    X11GlobalKeys* owner;
    std::uint32_t id;
    xcb_keycode_t keycode;
    std::uint16_t modifiers;
  };

  static KeyGrabRegistry& shared() {
    // Lives as long as the process: the application keeps a pointer to its filter.
    static auto* registry = new KeyGrabRegistry;
    return *registry;
  }

  std::vector<Grab> grabs;
  // Keys pressed and not yet released, so that a held key presses once.
  std::vector<xcb_keycode_t> held;
  // The server repeats a held key as a release and a press with one timestamp; such
  // a press continues the hold.
  xcb_keycode_t lastReleasedKey = 0;
  xcb_timestamp_t lastReleaseTime = 0;
  xcb_window_t root = XCB_NONE;
  xcb_connection_t* connection = nullptr;

  const Grab* find(xcb_keycode_t keycode, std::uint16_t modifiers) const {
    auto found = std::find_if(grabs.begin(), grabs.end(),
                              [&](const Grab& grab) { return grab.keycode == keycode && grab.modifiers == modifiers; });
    return found == grabs.end() ? nullptr : &*found;
  }

  bool isGrabbed(xcb_keycode_t keycode) const {
    return std::any_of(grabs.begin(), grabs.end(), [&](const Grab& grab) { return grab.keycode == keycode; });
  }
  bool isHeld(xcb_keycode_t keycode) const { return std::find(held.begin(), held.end(), keycode) != held.end(); }
  void forgetHeld(xcb_keycode_t keycode) { held.erase(std::remove(held.begin(), held.end(), keycode), held.end()); }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const auto type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (type == XCB_KEY_RELEASE) {
      // A handler that takes the keyboard (the selection overlay) receives the release
      // of the key that started it on its own window; the key is up all the same.
      forgetHeld(key->detail);
      lastReleasedKey = key->detail;
      lastReleaseTime = key->time;
      return key->event == root && isGrabbed(key->detail);
    }
    // A keyboard grab of ours (the selection overlay's) takes every key, our combinations
    // too: they are shortcuts there all the same, also one typed right after a key that
    // ends the grab, before the program has handled that key.
    if (key->event != root) return find(key->detail, key->state & comparedModifiers) != nullptr && press(key, false);
    const bool handled = press(key, true);
    // A press of our combination froze the keyboard (the grabs are synchronous): the
    // keys typed right after it wait in the server until the handler has run and, if it
    // opened the selection, taken the keyboard for it. Now they may go on.
    if (connection != nullptr) {
      xcb_allow_events(connection, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
      xcb_flush(connection);
    }
    return handled;
  }

  // A press through a grab of ours is not kept as held: the grab may end before the key is
  // up, and its release then goes to another client.
  bool press(const xcb_key_press_event_t* key, bool onRoot) {
    const bool ours = isGrabbed(key->detail);
    const bool repeated = (key->detail == lastReleasedKey && key->time == lastReleaseTime) || isHeld(key->detail);
    lastReleasedKey = 0;
    const Grab* grab = find(key->detail, key->state & comparedModifiers);
    if (grab == nullptr) return ours;
    if (onRoot && !isHeld(key->detail)) held.push_back(key->detail);
    if (repeated) return true;
    // The handler may release this grab or others, so nothing of the list is used after it.
    grab->owner->deliverPress(grab->id);
    return true;
  }

private:
  KeyGrabRegistry() { QCoreApplication::instance()->installNativeEventFilter(this); }
};

}  // namespace

X11GlobalKeys::X11GlobalKeys(xcb_connection_t* connection) : connection_(connection) {
  KeyGrabRegistry::shared().root = firstRoot(connection);
  KeyGrabRegistry::shared().connection = connection;
}

X11GlobalKeys::~X11GlobalKeys() {
  auto& registry = KeyGrabRegistry::shared();
  std::vector<std::uint32_t> ids;
  for (const auto& grab : registry.grabs) {
    if (grab.owner == this) ids.push_back(grab.id);
  }
  for (auto id : ids) release(id);
}

bool X11GlobalKeys::grab(std::uint32_t id, Vorell::KeyCombo combo) {
  release(id);
  auto keycode = KeyPositions::x11Keycode(combo.keyCode);
  if (!keycode) return false;
  const std::uint16_t modifiers = KeyPositions::x11Modifiers(combo.modifiers);
  auto& registry = KeyGrabRegistry::shared();
  if (registry.find(*keycode, modifiers) != nullptr) return false;

  const xcb_window_t root = registry.root;
  std::array<xcb_void_cookie_t, lockVariants.size()> cookies{};
  for (size_t index = 0; index < lockVariants.size(); ++index) {
    // Not owner events: a press while one of our own windows has the keyboard still
    // comes to the root as a shortcut, not to that window as typing. The keyboard
    // freezes at the press until the handler has run, so no key typed right after the
    // combination goes to another window before ours can take it.
    cookies[index] = xcb_grab_key_checked(connection_, 0, root, modifiers | lockVariants[index], *keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
  }
  std::array<bool, lockVariants.size()> granted{};
  bool all = true;
  for (size_t index = 0; index < lockVariants.size(); ++index) {
    xcb_generic_error_t* error = xcb_request_check(connection_, cookies[index]);
    granted[index] = error == nullptr;
    all = all && granted[index];
    std::free(error);
  }
  if (!all) {
    // Another client holds some variant (BadAccess): give back the ones we got, so
    // that no half of the combination stays taken.
    for (size_t index = 0; index < lockVariants.size(); ++index) {
      if (granted[index]) xcb_ungrab_key(connection_, *keycode, root, modifiers | lockVariants[index]);
    }
    xcb_flush(connection_);
    return false;
  }
  registry.forgetHeld(*keycode);
  registry.grabs.push_back({this, id, *keycode, modifiers});
  return true;
}

void X11GlobalKeys::release(std::uint32_t id) {
  auto& registry = KeyGrabRegistry::shared();
  auto found = std::find_if(registry.grabs.begin(), registry.grabs.end(),
                            [&](const auto& grab) { return grab.owner == this && grab.id == id; });
  if (found == registry.grabs.end()) return;
  for (auto variant : lockVariants) {
    xcb_ungrab_key(connection_, found->keycode, registry.root, found->modifiers | variant);
  }
  // A round trip, not just a flush: the server may read another client's grab before our
  // ungrab, so the combination is only free for others once the server has answered.
  waitForServer(connection_);
  registry.forgetHeld(found->keycode);
  registry.grabs.erase(found);
}

void X11GlobalKeys::forgetKeysNoLongerDown(xcb_connection_t* connection) {
  auto& registry = KeyGrabRegistry::shared();
  if (registry.held.empty() || connection == nullptr) return;
  auto* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
  if (keymap == nullptr) {
    registry.held.clear();
    return;
  }
  std::erase_if(registry.held,
                [&](xcb_keycode_t keycode) { return (keymap->keys[keycode / 8] & (1u << (keycode % 8))) == 0; });
  std::free(keymap);
}

void X11GlobalKeys::deliverPress(std::uint32_t id) {
  auto handler = handler_;
  if (handler) handler(id);
}

}  // namespace VorellPlatform
