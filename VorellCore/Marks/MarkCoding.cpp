/*
 * Turns stored JSON into marks and marks back into JSON values. Decoding runs down from
 * decodeAnnotation through id, shape and style to colours, points and numbers. Each step returns
 * its value or a DecodingError, and the first error is passed up unchanged, so a mark is decoded
 * whole or not at all. Encoding builds JSONValue trees in the same layout and reports no errors
 * itself. The two halves share key names and array orders, so a change to one needs the matching
 * change to the other.
 */
#include "VorellCore/Marks/MarkCoding.h"

#include <array>
#include <utility>

namespace Vorell::MarkCoding {

namespace {

DecodingError typeMismatch(const char* expected) {
  return {std::string("Expected ") + expected + "."};
}

DecodingError missingKey(const std::string& key) {
  return {"No value associated with key \"" + key + "\"."};
}

// A required member: absent or null is an error.
Decoded<JSONView> required(JSONView object, const std::string& key) {
  const std::optional<JSONView> member = object.member(key);
  if (!member || member->isNull()) return missingKey(key);
  return *member;
}

// An optional member: absent and null both read as none.
std::optional<JSONView> optionalMember(JSONView object, const std::string& key) {
  std::optional<JSONView> member = object.member(key);
  if (member && member->isNull()) return std::nullopt;
  return member;
}

// The first two elements of an array; none when it has fewer.
std::optional<std::pair<JSONView, JSONView>> firstTwo(JSONView array) {
  if (array.size() < 2) return std::nullopt;
  auto element = array.elements().begin();
  const JSONView first = *element;
  return std::pair{first, *++element};
}

// Carries an error from one Decoded type to another. Call it only after failed() has said so,
// since std::get throws when a value is held.
template <typename Value>
DecodingError errorOf(const Decoded<Value>& decoded) {
  return std::get<DecodingError>(decoded);
}

// The first two numbers of an array, as a point and a size are stored.
Decoded<std::pair<double, double>> decodePair(JSONView value) {
  if (!value.isArray()) return typeMismatch("an array");
  const auto elements = firstTwo(value);
  // Elements past the second are ignored, so [1,2,3] reads as 1 and 2, while [1] ends here.
  if (!elements) return DecodingError{"Unkeyed container is at end."};
  auto first = decodeNumber(elements->first);
  if (failed(first)) return errorOf(first);
  auto second = decodeNumber(elements->second);
  if (failed(second)) return errorOf(second);
  return std::pair{std::get<double>(first), std::get<double>(second)};
}

// An absent or null member gives the missing-key error; a member of another kind gives
// decodeNumber's mismatch.
Decoded<double> requiredNumber(JSONView object, const std::string& key) {
  auto member = required(object, key);
  if (failed(member)) return errorOf(member);
  return decodeNumber(std::get<JSONView>(member));
}

Decoded<PicturePoint> requiredPoint(JSONView object, const std::string& key) {
  auto member = required(object, key);
  if (failed(member)) return errorOf(member);
  return decodePoint(std::get<JSONView>(member));
}

Decoded<PictureRect> requiredRect(JSONView object, const std::string& key) {
  auto member = required(object, key);
  if (failed(member)) return errorOf(member);
  return decodeRect(std::get<JSONView>(member));
}

// decodeShape looks for these keys, one for each shape. A new shape needs its key here, a branch
// there and an overload in encodeShape.
constexpr std::array<const char*, 9> shapeKeys{"arrow", "rectangle", "ellipse",   "text", "blur",
                                               "block", "pen",       "highlight", "step"};

// Case is the struct of the shape to make; it must accept a single PictureRect in braces.
template <typename Case>
Decoded<Annotation::Shape> rectangleShape(JSONView inner) {
  auto rect = requiredRect(inner, "_0");
  if (failed(rect)) return errorOf(rect);
  return Annotation::Shape(Case{std::get<PictureRect>(rect)});
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Nests the rectangle as {"blur":{"_0":[[x,y],[width,height]]}}, with the given key outermost,
// which is the form that decodeShape and rectangleShape take apart.
JSONValue::Object rectangleCase(const char* key, const PictureRect& rect) {
  return {{key, JSONValue(JSONValue::Object{{"_0", encodeRect(rect)}})}};
}

}  // namespace

Decoded<double> decodeNumber(JSONView value) {
  if (const auto number = value.number()) return number->toDouble();
  return typeMismatch("a number");
}

// Tells two failures apart: a value that is not a number, and a number with no exact 64-bit form,
// which is refused and not rounded.
Decoded<std::int64_t> decodeInteger(JSONView value) {
  const auto number = value.number();
  if (!number) return typeMismatch("an integer");
  // A number kept as its text has no exact 64-bit form.
  const auto integer = value.isNumberKeptAsText() ? std::nullopt : number->exactInteger();
  if (integer) return *integer;
  return DecodingError{"Number does not fit in a 64-bit integer."};
}

Decoded<PicturePoint> decodePoint(JSONView value) {
  auto pair = decodePair(value);
  if (failed(pair)) return errorOf(pair);
  const auto [x, y] = std::get<std::pair<double, double>>(pair);
  return PicturePoint{x, y};
}

// Reads an origin and a size, not two corners: [[10,20],[30,40]] is x 10, y 20, width 30, height
// 40. Negative sizes are kept as stored.
Decoded<PictureRect> decodeRect(JSONView value) {
  if (!value.isArray()) return typeMismatch("an array");
  const auto elements = firstTwo(value);
  if (!elements) return DecodingError{"Unkeyed container is at end."};
  auto origin = decodePair(elements->first);
  if (failed(origin)) return errorOf(origin);
  auto size = decodePair(elements->second);
  if (failed(size)) return errorOf(size);
  const auto [x, y] = std::get<std::pair<double, double>>(origin);
  const auto [width, height] = std::get<std::pair<double, double>>(size);
  return PictureRect{x, y, width, height};
}

Decoded<RGBAColor> decodeColor(JSONView value) {
  if (!value.isObject()) return typeMismatch("an object");
  RGBAColor color;
  // Pairs each key with the field it fills. All four are required and are read in this order, so
  // the first bad one decides the error.
  const std::array<std::pair<const char*, double*>, 4> components{
      {{"red", &color.red}, {"green", &color.green}, {"blue", &color.blue}, {"alpha", &color.alpha}}};
  for (const auto& [key, component] : components) {
    auto number = requiredNumber(value, key);
    if (failed(number)) return errorOf(number);
    *component = std::get<double>(number);
  }
  return color;
}

Decoded<AnnotationStyle> decodeStyle(JSONView value) {
  if (!value.isObject()) return typeMismatch("an object");
  AnnotationStyle style;
  auto colorMember = required(value, "color");
  if (failed(colorMember)) return errorOf(colorMember);
  auto color = decodeColor(std::get<JSONView>(colorMember));
  if (failed(color)) return errorOf(color);
  style.color = std::get<RGBAColor>(color);
  auto lineWidth = requiredNumber(value, "lineWidth");
  if (failed(lineWidth)) return errorOf(lineWidth);
  style.lineWidth = std::get<double>(lineWidth);
  auto fontSize = requiredNumber(value, "fontSize");
  if (failed(fontSize)) return errorOf(fontSize);
  style.fontSize = std::get<double>(fontSize);
  // Dashes and arrow heads may be absent or null and then take their default. A member of the
  // wrong kind still fails, so a damaged value is not taken for a missing one.
  style.isDashed = false;
  if (const auto dashed = optionalMember(value, "isDashed")) {
    if (!dashed->boolean()) return typeMismatch("a Boolean");
    style.isDashed = *dashed->boolean();
  }
  style.arrowHeads = ArrowHeads::end;
  if (const auto heads = optionalMember(value, "arrowHeads")) {
    const auto text = heads->string();
    if (!text) return typeMismatch("a text");
    // An unknown word is an error and does not fall back to end.
    auto known = arrowHeadsFromText(std::string(*text));
    if (!known) return DecodingError{"Cannot initialize ArrowHeads from invalid String value " + std::string(*text)};
    style.arrowHeads = *known;
  }
  return style;
}

Decoded<Annotation::Shape> decodeShape(JSONView value) {
  if (!value.isObject()) return typeMismatch("an object");
  const char* found = nullptr;
  int count = 0;
  // A member counts even when it is null, so {"arrow":null,"text":{}} has two shape keys and is
  // refused. Keys outside the list are not counted.
  for (const char* key : shapeKeys) {
    if (value.member(key)) {
      found = key;
      ++count;
    }
  }
  // Past this test found is set and its member exists, which the next line relies on.
  if (count != 1) return DecodingError{shapeKeysError};
  const JSONView inner = *value.member(found);
  if (!inner.isObject()) return typeMismatch("an object");
  // Held as a std::string so that == compares the letters and not the pointers.
  const std::string kind = found;
  if (kind == "arrow") {
    auto from = requiredPoint(inner, "from");
    if (failed(from)) return errorOf(from);
    auto to = requiredPoint(inner, "to");
    if (failed(to)) return errorOf(to);
    return Annotation::Shape(Annotation::Arrow{std::get<PicturePoint>(from), std::get<PicturePoint>(to)});
  }
  if (kind == "text") {
    auto origin = requiredPoint(inner, "origin");
    if (failed(origin)) return errorOf(origin);
    auto string = required(inner, "string");
    if (failed(string)) return errorOf(string);
    const auto text = std::get<JSONView>(string).string();
    if (!text) return typeMismatch("a text");
    // The length is passed along, so the text needs no terminator and may hold null characters.
    return Annotation::Shape(Annotation::Text{std::get<PicturePoint>(origin),
                                              QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()))});
  }
  if (kind == "pen") {
    auto list = required(inner, "_0");
    if (failed(list)) return errorOf(list);
    const JSONView elements = std::get<JSONView>(list);
    if (!elements.isArray()) return typeMismatch("an array");
    // Every point is checked before the list is sized by their count: a pen of bare numbers
    // would otherwise ask for eight times its text.
    for (const JSONView element : elements.elements()) {
      if (auto point = decodePoint(element); failed(point)) return errorOf(point);
    }
    Annotation::Pen pen;
    pen.points.reserve(elements.size());
    // std::get cannot throw here, as the loop above decoded these same elements without an error.
    for (const JSONView element : elements.elements())
      pen.points.push_back(std::get<PicturePoint>(decodePoint(element)));
    return Annotation::Shape(std::move(pen));
  }
  if (kind == "step") {
    auto center = requiredPoint(inner, "center");
    if (failed(center)) return errorOf(center);
    return Annotation::Shape(Annotation::Step{std::get<PicturePoint>(center)});
  }
  if (kind == "rectangle") return rectangleShape<Annotation::Rectangle>(inner);
  if (kind == "ellipse") return rectangleShape<Annotation::Ellipse>(inner);
  if (kind == "blur") return rectangleShape<Annotation::Blur>(inner);
  if (kind == "block") return rectangleShape<Annotation::Block>(inner);
  // Reached only for highlight while the branches above cover the other keys. A key added to
  // shapeKeys without a branch would be read as a highlight.
  return rectangleShape<Annotation::Highlight>(inner);
}

Decoded<QUuid> decodeUUID(JSONView value) {
  const auto text = value.string();
  if (!text) return typeMismatch("a text");
  // The form is checked first because QUuid::fromString answers malformed text with a null id and
  // no error. The 36 characters are 32 hex digits and 4 hyphens; the form in braces has 38 and is
  // refused, while digits of either case pass.
  bool wellFormed = text->size() == 36;
  for (std::size_t i = 0; wellFormed && i < text->size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    wellFormed = hyphen ? (*text)[i] == '-' : isHexDigit((*text)[i]);
  }
  if (!wellFormed) return DecodingError{"Attempted to decode UUID from invalid UUID string."};
  return QUuid::fromString(QLatin1StringView(text->data(), static_cast<qsizetype>(text->size())));
}

// Reads id, shape and style in that order and returns at the first failure, so with a bad id and a
// bad shape only the id is reported. Limits on sizes and positions are not checked here.
Decoded<Annotation> decodeAnnotation(JSONView value) {
  if (!value.isObject()) return typeMismatch("an object");
  auto idMember = required(value, "id");
  if (failed(idMember)) return errorOf(idMember);
  auto id = decodeUUID(std::get<JSONView>(idMember));
  if (failed(id)) return errorOf(id);
  auto shapeMember = required(value, "shape");
  if (failed(shapeMember)) return errorOf(shapeMember);
  auto shape = decodeShape(std::get<JSONView>(shapeMember));
  if (failed(shape)) return errorOf(shape);
  auto styleMember = required(value, "style");
  if (failed(styleMember)) return errorOf(styleMember);
  auto style = decodeStyle(std::get<JSONView>(styleMember));
  if (failed(style)) return errorOf(style);
  return Annotation(std::get<QUuid>(id), std::move(std::get<Annotation::Shape>(shape)),
                    std::get<AnnotationStyle>(style));
}

// Coordinates go in as they are; one that is not finite only makes itself known when the finished
// tree is encoded.
JSONValue encodePoint(PicturePoint point) {
  return JSONValue::Array{point.x, point.y};
}

JSONValue encodeRect(const PictureRect& rect) {
  return JSONValue::Array{JSONValue::Array{rect.x, rect.y}, JSONValue::Array{rect.width, rect.height}};
}

// The object sorts its keys, so they are written as alpha, blue, green, red whatever the order
// here.
JSONValue encodeColor(const RGBAColor& color) {
  return JSONValue::Object{{"red", color.red}, {"green", color.green}, {"blue", color.blue}, {"alpha", color.alpha}};
}

// Writes the dash flag and the arrow heads even when they hold the values that decodeStyle would
// assume without them.
JSONValue encodeStyle(const AnnotationStyle& style) {
  return JSONValue::Object{{"color", encodeColor(style.color)},
                           {"lineWidth", style.lineWidth},
                           {"fontSize", style.fontSize},
                           {"isDashed", style.isDashed},
                           {"arrowHeads", std::string(arrowHeadsText(style.arrowHeads))}};
}

JSONValue encodeShape(const Annotation::Shape& shape) {
  // One overload for each shape: std::visit does not compile if the variant has an alternative
  // that none of these accepts.
  struct Encoder {
    JSONValue::Object operator()(const Annotation::Arrow& s) const {
      return {{"arrow", JSONValue::Object{{"from", encodePoint(s.from)}, {"to", encodePoint(s.to)}}}};
    }
    JSONValue::Object operator()(const Annotation::Rectangle& s) const { return rectangleCase("rectangle", s.rect); }
    JSONValue::Object operator()(const Annotation::Ellipse& s) const { return rectangleCase("ellipse", s.rect); }
    JSONValue::Object operator()(const Annotation::Text& s) const {
      // toStdString gives UTF-8, which decodeShape reads back with fromUtf8.
      return {{"text", JSONValue::Object{{"origin", encodePoint(s.origin)}, {"string", s.string.toStdString()}}}};
    }
    JSONValue::Object operator()(const Annotation::Blur& s) const { return rectangleCase("blur", s.rect); }
    JSONValue::Object operator()(const Annotation::Block& s) const { return rectangleCase("block", s.rect); }
    JSONValue::Object operator()(const Annotation::Pen& s) const {
      JSONValue::Array points;
      points.reserve(s.points.size());
      for (const PicturePoint& point : s.points) points.push_back(encodePoint(point));
      return {{"pen", JSONValue::Object{{"_0", std::move(points)}}}};
    }
    JSONValue::Object operator()(const Annotation::Highlight& s) const { return rectangleCase("highlight", s.rect); }
    JSONValue::Object operator()(const Annotation::Step& s) const {
      return {{"step", JSONValue::Object{{"center", encodePoint(s.center)}}}};
    }
  };
  return std::visit(Encoder{}, shape);
}

JSONValue encodeAnnotation(const Annotation& annotation) {
  // Without braces this is the 36-character form that decodeUUID insists on; the capitals make no
  // difference to it.
  return JSONValue::Object{{"id", annotation.id().toString(QUuid::WithoutBraces).toUpper().toStdString()},
                           {"shape", encodeShape(annotation.shape())},
                           {"style", encodeStyle(annotation.style())}};
}

}  // namespace Vorell::MarkCoding
