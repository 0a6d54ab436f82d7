#include "VorellCore/Defaults/DefaultsFileFormat.h"

#include "VorellCore/Base/JsonDepth.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdint>

namespace Vorell::DefaultsFileFormat {
namespace {

using Json = nlohmann::json;

constexpr const char* dataMarker = "$data";
constexpr const char* dateMarker = "$date";

std::optional<DefaultsValue> fromJson(const Json& json) {
  switch (json.type()) {
    case Json::value_t::boolean:
      return DefaultsValue(json.get<bool>());
    case Json::value_t::number_integer:
      return DefaultsValue(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      auto value = json.get<std::uint64_t>();
      if (value <= static_cast<std::uint64_t>(INT64_MAX)) return DefaultsValue(static_cast<std::int64_t>(value));
      return DefaultsValue(static_cast<double>(value));
    }
    case Json::value_t::number_float:
      return DefaultsValue(json.get<double>());
    case Json::value_t::string:
      return DefaultsValue(json.get<std::string>());
    case Json::value_t::array: {
      DefaultsArray array;
      for (const auto& element : json) {
        if (auto value = fromJson(element)) array.push_back(std::move(*value));
      }
      return DefaultsValue(std::move(array));
    }
    case Json::value_t::object: {
      if (json.size() == 1 && json.contains(dataMarker) && json[dataMarker].is_string()) {
        auto text = json[dataMarker].get<std::string>();
        return DefaultsValue(QByteArray::fromBase64(QByteArray::fromStdString(text)));
      }
      if (json.size() == 1 && json.contains(dateMarker) && json[dateMarker].is_string()) {
        auto date =
            QDateTime::fromString(QString::fromStdString(json[dateMarker].get<std::string>()), Qt::ISODateWithMs);
        if (date.isValid()) return DefaultsValue(date);
      }
      DefaultsDictionary dictionary;
      for (auto it = json.begin(); it != json.end(); ++it) {
        if (auto value = fromJson(it.value())) dictionary.emplace(it.key(), std::move(*value));
      }
      return DefaultsValue(std::move(dictionary));
    }
    default:
      return std::nullopt;  // null and binary hold nothing a setting can be
  }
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

}  // namespace

std::optional<DefaultsDictionary> decode(std::string_view bytes) {
  // Reading, converting and freeing the values all recurse once per level.
  if (!JsonDepth::within(bytes, JsonDepth::limit)) return std::nullopt;
  Json json = Json::parse(bytes, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  auto value = fromJson(json);
  if (!value || !value->dictionary()) return std::nullopt;
  return *value->dictionary();
}

std::string encode(const DefaultsDictionary& contents) {
  return toJson(DefaultsValue(contents)).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace Vorell::DefaultsFileFormat
