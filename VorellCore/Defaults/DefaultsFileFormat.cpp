#include "VorellCore/Defaults/DefaultsFileFormat.h"

#include "VorellCore/Base/JSONDocument.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdint>

namespace Vorell::DefaultsFileFormat {
namespace {

using Json = nlohmann::json;

constexpr const char* dataMarker = "$data";
constexpr const char* dateMarker = "$date";

std::optional<DefaultsValue> fromJson(JSONView json) {
  switch (json.kind()) {
    case JSONView::Kind::boolean:
      return DefaultsValue(*json.boolean());
    case JSONView::Kind::number: {
      const JSONNumber number = *json.number();
      if (!number.isFinite()) return std::nullopt;
      // An integer beyond 64 signed bits reads as a float; a whole float stays a float.
      const auto integer = number.isInteger() ? number.exactInteger() : std::nullopt;
      return integer ? DefaultsValue(*integer) : DefaultsValue(number.toDouble());
    }
    case JSONView::Kind::string:
      return DefaultsValue(std::string(*json.string()));
    case JSONView::Kind::array: {
      DefaultsArray array;
      array.reserve(json.size());
      for (const JSONView element : json.elements()) {
        if (auto value = fromJson(element)) array.push_back(std::move(*value));
      }
      return DefaultsValue(std::move(array));
    }
    case JSONView::Kind::object: {
      if (json.size() == 1) {
        const auto data = json.member(dataMarker);
        if (data && data->string()) {
          return DefaultsValue(QByteArray::fromBase64(
              QByteArray(data->string()->data(), static_cast<qsizetype>(data->string()->size()))));
        }
        const auto dateText = json.member(dateMarker);
        if (dateText && dateText->string()) {
          const auto text = *dateText->string();
          auto date = QDateTime::fromString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                            Qt::ISODateWithMs);
          if (date.isValid()) return DefaultsValue(date);
        }
      }
      DefaultsDictionary dictionary;
      for (const auto& [key, member] : json.members()) {
        if (auto value = fromJson(member)) dictionary.emplace(std::string(key), std::move(*value));
      }
      return DefaultsValue(std::move(dictionary));
    }
    case JSONView::Kind::null:
      break;
  }
  return std::nullopt;  // null holds nothing a setting can be
}

Json toJson(const DefaultsValue& value) {
  switch (value.kind()) {
    case DefaultsValue::Kind::boolean:
      return *value.boolean();
    case DefaultsValue::Kind::integer:
      return *value.integer();
    case DefaultsValue::Kind::real:
      return std::isfinite(*value.real()) ? Json(*value.real()) : Json(0.0);
    case DefaultsValue::Kind::string:
      return *value.string();
    case DefaultsValue::Kind::data:
      return Json{{dataMarker, value.data()->toBase64().toStdString()}};
    case DefaultsValue::Kind::date:
      return Json{{dateMarker, value.date()->toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    case DefaultsValue::Kind::array: {
      Json array = Json::array();
      for (const auto& element : *value.array()) array.push_back(toJson(element));
      return array;
    }
    case DefaultsValue::Kind::dictionary: {
      Json object = Json::object();
      for (const auto& [key, element] : *value.dictionary()) object[key] = toJson(element);
      return object;
    }
  }
  return nullptr;
}

// The size of compact JSON text once laid out as the writer indents it: a line of its own,
// indented two spaces a level, for each element and member of a container that is not empty, and
// a space after each key.
std::size_t indentedSize(std::string_view compact) {
  std::size_t size = compact.size();
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t at = 0; at < compact.size(); ++at) {
    const char c = compact[at];
    if (inString) {
      if (c == '\\') {
        ++at;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (at + 1 < compact.size() && (compact[at + 1] == ']' || compact[at + 1] == '}')) {
          ++at;
        } else {
          size += 1 + 2 * ++depth;
        }
        break;
      case ']':
      case '}':
        size += 1 + 2 * --depth;
        break;
      case ',':
        size += 1 + 2 * depth;
        break;
      case ':':
        size += 1;
        break;
      default:
        break;
    }
  }
  return size;
}

}  // namespace

std::optional<DefaultsDictionary> decode(std::string_view bytes) {
  // Reading, converting and freeing the values all recurse once per level, which the
  // document's nesting limit bounds.
  const auto read = JSONDocument::read(bytes, JSONDocument::Limits{largestFile});
  const auto* document = std::get_if<JSONDocument>(&read);
  if (!document || !document->root().isObject()) return std::nullopt;
  auto value = fromJson(document->root());
  if (!value || !value->dictionary()) return std::nullopt;
  return *value->dictionary();
}

std::string encode(const DefaultsDictionary& contents) {
  const Json json = toJson(DefaultsValue(contents));
  std::string compact = json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  // Laid out for reading by hand, unless the indents would take the file past what is read
  // back: each level indents every line below it, so a small file nested deep would grow a
  // hundredfold.
  if (indentedSize(compact) > largestFile) return compact;
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace Vorell::DefaultsFileFormat
