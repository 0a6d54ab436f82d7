#pragma once

#include "VorellCore/Base/JSONDocument.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/JSONValue.h"

#include <string>
#include <variant>

namespace Vorell {

// Why a stored value did not decode; the description is for the log, never for the user.
struct DecodingError {
  std::string description;
  friend bool operator==(const DecodingError&, const DecodingError&) = default;
};

template <typename Value>
using Decoded = std::variant<Value, DecodingError>;

// The stored form of marks, shapes, styles, colours, points and rectangles. Decoding follows the
// sidecar's rules exactly: required keys, optional keys that read as absent when null, the first
// two elements of a point or size array, unknown keys ignored at every level.
namespace MarkCoding {

template <typename Value>
bool failed(const Decoded<Value>& decoded) {
  return std::holds_alternative<DecodingError>(decoded);
}

// The text every shape error carries.
inline constexpr const char* shapeKeysError = "Invalid number of keys found, expected one.";

Decoded<double> decodeNumber(JSONView value);
// A number that is exactly a 64-bit integer.
Decoded<std::int64_t> decodeInteger(JSONView value);
Decoded<PicturePoint> decodePoint(JSONView value);
Decoded<PictureRect> decodeRect(JSONView value);
Decoded<RGBAColor> decodeColor(JSONView value);
Decoded<AnnotationStyle> decodeStyle(JSONView value);
Decoded<Annotation::Shape> decodeShape(JSONView value);
Decoded<Annotation> decodeAnnotation(JSONView value);
// The 36-character form, hexadecimal digits of either case.
Decoded<QUuid> decodeUUID(JSONView value);

JSONValue encodePoint(PicturePoint point);
JSONValue encodeRect(const PictureRect& rect);
JSONValue encodeColor(const RGBAColor& color);
JSONValue encodeStyle(const AnnotationStyle& style);
JSONValue encodeShape(const Annotation::Shape& shape);
// Every field is written; the id in upper case.
JSONValue encodeAnnotation(const Annotation& annotation);

}  // namespace MarkCoding

}  // namespace Vorell
