/*
 * Reads containers out of their shared pointers, turns Booleans and numbers into a real, and
 * compares two values by kind first, then by content, so integer 1 and real 1.0 differ.
 */
#include "VorellCore/Defaults/DefaultsValue.h"

namespace Vorell {

const DefaultsArray* DefaultsValue::array() const {
  auto held = std::get_if<std::shared_ptr<DefaultsArray>>(&storage_);
  return held ? held->get() : nullptr;
}

const DefaultsDictionary* DefaultsValue::dictionary() const {
  auto held = std::get_if<std::shared_ptr<DefaultsDictionary>>(&storage_);
  return held ? held->get() : nullptr;
}

std::optional<double> DefaultsValue::numberValue() const {
  if (auto value = boolean()) return *value ? 1.0 : 0.0;
  if (auto value = integer()) return static_cast<double>(*value);
  if (auto value = real()) return *value;
  return std::nullopt;
}

bool operator==(const DefaultsValue& left, const DefaultsValue& right) {
  if (left.kind() != right.kind()) return false;
  switch (left.kind()) {
    // Comparing the storage here would compare the shared pointers' addresses, so equal arrays
    // built separately would differ.
    case DefaultsValue::Kind::array:
      return *left.array() == *right.array();
    case DefaultsValue::Kind::dictionary:
      return *left.dictionary() == *right.dictionary();
    default:
      return left.storage_ == right.storage_;
  }
}

}  // namespace Vorell
