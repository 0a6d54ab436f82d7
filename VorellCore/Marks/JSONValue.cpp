/*
 * Writes a value tree out as compact JSON text and gives typed access to its parts. Encoding walks
 * the tree depth first into one string and gives up at the first number that is not finite. Arrays
 * and objects sit behind shared pointers, so the accessors that allow changes split off a private
 * copy first, while the const ones hand out the shared storage.
 */
#include "VorellCore/Marks/JSONValue.h"

#include "VorellCore/Base/JSONDocument.h"

#include <type_traits>

namespace Vorell {

namespace {

// On false, out may already hold part of the text, so encoded() drops it whole.
bool appendEncoded(std::string& out, const JSONValue& value) {
  switch (value.kind()) {
    case JSONValue::Kind::null:
      out += "null";
      return true;
    case JSONValue::Kind::boolean:
      out += *value.boolean() ? "true" : "false";
      return true;
    case JSONValue::Kind::number:
      if (!value.number()->isFinite()) return false;
      out += value.number()->text();
      return true;
    case JSONValue::Kind::string:
      JSONDocument::appendQuoted(out, *value.string());
      return true;
    case JSONValue::Kind::array: {
      out.push_back('[');
      bool first = true;
      for (const JSONValue& element : *value.array()) {
        if (!first) out.push_back(',');
        first = false;
        if (!appendEncoded(out, element)) return false;
      }
      out.push_back(']');
      return true;
    }
    case JSONValue::Kind::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : *value.object()) {
        if (!first) out.push_back(',');
        first = false;
        JSONDocument::appendQuoted(out, key);
        out.push_back(':');
        if (!appendEncoded(out, member)) return false;
      }
      out.push_back('}');
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> JSONValue::encoded() const {
  std::string out;
  if (!appendEncoded(out, *this)) return std::nullopt;
  return out;
}

JSONValue::Kind JSONValue::kind() const {
  // Works only while Kind lists its members in the order of the variant's alternatives: a string
  // is at index 2 in both. Change the two together.
  return static_cast<Kind>(storage_.index());
}

const JSONValue::Array* JSONValue::array() const {
  const auto* shared = std::get_if<std::shared_ptr<Array>>(&storage_);
  return shared ? shared->get() : nullptr;
}

const JSONValue::Object* JSONValue::object() const {
  const auto* shared = std::get_if<std::shared_ptr<Object>>(&storage_);
  return shared ? shared->get() : nullptr;
}

JSONValue::Array* JSONValue::array() {
  auto* shared = std::get_if<std::shared_ptr<Array>>(&storage_);
  if (!shared) return nullptr;
  // Copies one level only when another value holds the same storage. Call this again after copying
  // the value, since a pointer got earlier still reaches the storage both copies now share.
  if (shared->use_count() > 1) *shared = std::make_shared<Array>(**shared);
  return shared->get();
}

JSONValue::Object* JSONValue::object() {
  auto* shared = std::get_if<std::shared_ptr<Object>>(&storage_);
  if (!shared) return nullptr;
  if (shared->use_count() > 1) *shared = std::make_shared<Object>(**shared);
  return shared->get();
}

bool operator==(const JSONValue& left, const JSONValue& right) {
  if (left.storage_.index() != right.storage_.index()) return false;
  return std::visit(
      [&](const auto& a) -> bool {
        using Held = std::decay_t<decltype(a)>;
        // Cannot throw, as the indexes were found equal above.
        const auto& b = std::get<Held>(right.storage_);
        if constexpr (std::is_same_v<Held, std::shared_ptr<JSONValue::Array>> ||
                      std::is_same_v<Held, std::shared_ptr<JSONValue::Object>>) {
          // The same storage is equal without a walk; separate storage is compared by its
          // contents.
          return a == b || *a == *b;
        } else {
          return a == b;
        }
      },
      left.storage_);
}

const JSONValue* JSONValue::member(const std::string& key) const {
  // This picks the const object(), so looking up a member does not split shared storage.
  const Object* members = object();
  if (!members) return nullptr;
  auto found = members->find(key);
  return found == members->end() ? nullptr : &found->second;
}

}  // namespace Vorell
