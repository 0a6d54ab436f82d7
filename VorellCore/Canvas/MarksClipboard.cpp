#include "VorellCore/Canvas/MarksClipboard.h"

#include "VorellCore/Marks/JSONValue.h"
#include "VorellCore/Marks/MarkCoding.h"
#include "VorellCore/Base/Product.h"

#include <string_view>

namespace Vorell::MarksClipboard {

const QString& annotationsType() {
  static const QString type = QString::fromStdString(Product::bundleIdentifier()) + QStringLiteral(".annotations");
  return type;
}

std::optional<QByteArray> encoded(const std::vector<SharedAnnotation>& marks) {
  JSONValue::Array array;
  array.reserve(marks.size());
  for (const SharedAnnotation& mark : marks) array.push_back(MarkCoding::encodeAnnotation(*mark));
  const std::optional<std::string> text = JSONValue(std::move(array)).encoded();
  if (!text) return std::nullopt;
  return QByteArray::fromStdString(*text);
}

std::optional<std::vector<Annotation>> decoded(const QByteArray& data) {
  if (static_cast<std::size_t>(data.size()) > largestData) return std::nullopt;
  const std::optional<JSONValue> root = JSONValue::parse(std::string_view(data.constData(), data.size()));
  if (!root || root->array() == nullptr) return std::nullopt;
  std::vector<Annotation> marks;
  marks.reserve(root->array()->size());
  for (const JSONValue& element : *root->array()) {
    Decoded<Annotation> mark = MarkCoding::decodeAnnotation(element);
    if (MarkCoding::failed(mark)) return std::nullopt;
    if (std::get<Annotation>(mark).isWithinLimits()) marks.push_back(std::move(std::get<Annotation>(mark)));
  }
  return marks;
}

}  // namespace Vorell::MarksClipboard
