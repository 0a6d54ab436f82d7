/*
 * Turns marks into JSON bytes for the clipboard and back. Both directions give a whole result or
 * none, except that decoding drops single marks beyond the storage limits.
 */
#include "VorellCore/Canvas/MarksClipboard.h"

#include "VorellCore/Base/JSONDocument.h"
#include "VorellCore/Marks/JSONValue.h"
#include "VorellCore/Marks/MarkCoding.h"
#include "VorellCore/Base/Product.h"

#include <string_view>

namespace Vorell::MarksClipboard {

const QString& annotationsType() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const QString type = QString::fromStdString(Product::bundleIdentifier()) + QStringLiteral(".annotations");
  return type;
}

std::optional<QByteArray> encoded(const std::vector<SharedAnnotation>& marks) {
  JSONValue::Array array;
  array.reserve(marks.size());
  for (const SharedAnnotation& mark : marks) array.push_back(MarkCoding::encodeAnnotation(*mark));
  const std::optional<std::string> text = JSONValue(std::move(array)).encoded();
  // One mark that cannot be written fails the whole array, so no partial list is handed out.
  if (!text) return std::nullopt;
  return QByteArray::fromStdString(*text);
}

std::optional<std::vector<Annotation>> decoded(const QByteArray& data) {
  const auto read = JSONDocument::read(std::string_view(data.constData(), static_cast<std::size_t>(data.size())),
                                       JSONDocument::Limits{largestData});
  // Points into read, which has to live as long as the document is used.
  const auto* document = std::get_if<JSONDocument>(&read);
  if (!document || !document->root().isArray()) return std::nullopt;
  // Grown as marks decode, never sized by the count another program wrote: a megabyte of
  // numbers would otherwise ask for a hundred of marks.
  std::vector<Annotation> marks;
  for (const JSONView element : document->root().elements()) {
    Decoded<Annotation> mark = MarkCoding::decodeAnnotation(element);
    // A malformed element rejects all the data, while one that decodes but exceeds the limits is
    // only skipped: of three marks with the second too large, two come back. An empty array gives
    // an empty list, not none.
    if (MarkCoding::failed(mark)) return std::nullopt;
    if (std::get<Annotation>(mark).isWithinLimits()) marks.push_back(std::move(std::get<Annotation>(mark)));
  }
  return marks;
}

}  // namespace Vorell::MarksClipboard
