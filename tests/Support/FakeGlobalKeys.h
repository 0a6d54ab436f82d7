/*
 * Stands in for the session's global keys: grabs and releases are logged in order and update a
 * table of held combinations, and a test plays a key press through the handler that was set. All
 * of it lives in Shared, outside the object.
 */
#pragma once

#include "VorellCore/Keys/KeyCombo.h"

#include "VorellPlatform/Keys/GlobalKeys.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VorellTest {

// Keys that record what is asked of the session and refuse what a test says.
class FakeGlobalKeys final : public VorellPlatform::GlobalKeys {
public:
  // Held by reference, so it must outlive the keys that use it.
  struct Shared {
    std::vector<std::string> calls;
    std::vector<Vorell::KeyCombo> refused;
    // What each id holds now.
    std::map<std::uint32_t, Vorell::KeyCombo> grabbed;
    PressHandler handler;
    // Does not look at what is grabbed, so an id that was never grabbed or was released still
    // reaches the handler.
    void press(std::uint32_t id) const {
      if (handler) handler(id);
    }
  };
  explicit FakeGlobalKeys(Shared& shared) : shared_(shared) {}

  std::string unavailableReason() const override { return {}; }
  bool grab(std::uint32_t id, Vorell::KeyCombo combo) override {
    // Logged before the refusal check, so refused attempts show up too; a refused id keeps the
    // combination it held before.
    shared_.calls.push_back("grab " + std::to_string(id) + " " + combo.displayText());
    for (const auto& refused : shared_.refused) {
      if (refused == combo) return false;
    }
    shared_.grabbed[id] = combo;
    return true;
  }
  void release(std::uint32_t id) override {
    shared_.calls.push_back("release " + std::to_string(id));
    shared_.grabbed.erase(id);
  }
  void setPressHandler(PressHandler handler) override { shared_.handler = std::move(handler); }

private:
  Shared& shared_;
};

}  // namespace VorellTest
