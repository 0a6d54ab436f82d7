#include "VorellCore/Marks/AnnotationStorage.h"

namespace Vorell::AnnotationStorage {

namespace {

const JSONValue* presentMember(const JSONValue& object, const std::string& key) {
  const JSONValue* member = object.member(key);
  return member && !member->isNull() ? member : nullptr;
}

using MarkCoding::failed;

std::vector<SharedAnnotation> knownMarks(const std::vector<Kept>& entries) {
  std::vector<SharedAnnotation> marks;
  for (const Kept& kept : entries) {
    if (const auto* known = std::get_if<Kept::Known>(&kept.entry)) marks.push_back(known->annotation);
  }
  return marks;
}

}  // namespace

Kept Kept::decode(const JSONValue& element) {
  auto mark = MarkCoding::decodeAnnotation(element);
  if (auto* annotation = std::get_if<Annotation>(&mark)) {
    if (annotation->isWithinLimits()) return known(std::move(*annotation));
    // A mark beyond the limits is kept as it was; only a hiding one keeps the picture from showing.
    return unknown(element, annotation->hidingKind().has_value());
  }
  const JSONValue* hides = element.member("hides");
  return unknown(element, hides && hides->boolean() ? *hides->boolean() : true);
}

JSONValue Kept::encode() const {
  if (const auto* known = std::get_if<Known>(&entry)) return MarkCoding::encodeAnnotation(*known->annotation);
  return std::get<Unknown>(entry).value;
}

bool File::isWithinLimits() const {
  return annotations.size() <= mostMarks && PictureEdit::withinLimits(annotations.size(), knownMarks(annotations));
}

PictureEdit File::edit() const {
  return PictureEdit{knownMarks(annotations), crop};
}

File File::forWriting(const PictureEdit& edit, const File* replaced) {
  File file;
  for (const SharedAnnotation& mark : edit.annotations) file.annotations.push_back({Kept::Known{mark}});
  if (replaced) {
    for (const Kept& kept : replaced->annotations) {
      if (std::holds_alternative<Kept::Unknown>(kept.entry)) file.annotations.push_back(kept);
    }
  }
  file.crop = edit.crop;
  return file;
}

std::optional<std::string> File::encoded() const {
  JSONValue::Array entries;
  entries.reserve(annotations.size());
  for (const Kept& kept : annotations) entries.push_back(kept.encode());
  JSONValue::Object document{{"version", currentVersion}, {"annotations", std::move(entries)}};
  if (crop) document.emplace("crop", MarkCoding::encodeRect(*crop));
  return JSONValue(std::move(document)).encoded();
}

std::optional<std::string> File::encodedForWriting() const {
  for (const Kept& kept : annotations) {
    const auto* known = std::get_if<Kept::Known>(&kept.entry);
    if (known && !known->annotation->isWithinLimits()) return std::nullopt;
  }
  if (!isWithinLimits()) return std::nullopt;
  auto bytes = encoded();
  if (!bytes || bytes->size() > largestSidecar) return std::nullopt;
  return bytes;
}

Decoded<File> documentFrom(const JSONValue& root) {
  auto head = headFrom(root);
  if (failed(head)) return std::get<DecodingError>(head);
  File file;
  file.version = std::get<Head>(head).version.value_or(currentVersion);
  if (const JSONValue* crop = presentMember(root, "crop")) {
    auto decoded = MarkCoding::decodeRect(*crop);
    if (failed(decoded)) return std::get<DecodingError>(decoded);
    file.crop = std::get<PictureRect>(decoded);
  }
  if (const JSONValue* oldest = presentMember(root, "oldestReader")) {
    // A malformed value counts as absent.
    if (auto decoded = MarkCoding::decodeInteger(*oldest); !failed(decoded)) {
      file.oldestReader = std::get<std::int64_t>(decoded);
    }
  }
  if (const JSONValue* entries = presentMember(root, "annotations")) {
    const JSONValue::Array* elements = entries->array();
    if (!elements) return DecodingError{"Expected to decode an array."};
    if (elements->size() > mostMarks) return DecodingError{tooManyMarksError};
    file.annotations.reserve(elements->size());
    for (const JSONValue& element : *elements) file.annotations.push_back(Kept::decode(element));
  }
  return file;
}

Decoded<Head> headFrom(const JSONValue& root) {
  if (!root.object()) return DecodingError{"Expected to decode a dictionary."};
  Head head;
  if (const JSONValue* version = presentMember(root, "version")) {
    auto decoded = MarkCoding::decodeInteger(*version);
    if (failed(decoded)) return std::get<DecodingError>(decoded);
    head.version = std::get<std::int64_t>(decoded);
  }
  return head;
}

Decoded<File> decodeDocument(std::string_view bytes) {
  auto root = JSONValue::parse(bytes);
  if (!root) return DecodingError{"The data is not valid JSON."};
  return documentFrom(*root);
}

Decoded<Head> decodeHead(std::string_view bytes) {
  auto root = JSONValue::parse(bytes);
  if (!root) return DecodingError{"The data is not valid JSON."};
  return headFrom(*root);
}

Found decodeFile(std::string_view bytes) {
  // Nothing larger is ever read from disk; a caller handing more gets the same answer.
  if (bytes.size() > largestSidecar) return Unreadable{};
  auto root = JSONValue::parse(bytes);
  if (!root) return Unreadable{};
  auto document = documentFrom(*root);
  if (auto* file = std::get_if<File>(&document); file && file->isWithinLimits()) return std::move(*file);
  auto head = headFrom(*root);
  const auto* decodedHead = std::get_if<Head>(&head);
  if (!decodedHead || !decodedHead->version || *decodedHead->version <= currentVersion) return Unreadable{};
  return LaterUnread{};
}

Reading readingOf(const Found& found) {
  struct Visitor {
    Reading operator()(const File& file) const {
      for (const Kept& kept : file.annotations) {
        const auto* unknown = std::get_if<Kept::Unknown>(&kept.entry);
        if (unknown && unknown->hides) return BeyondThisVersion{file.version <= currentVersion};
      }
      if (file.version <= currentVersion) return Read{file.edit()};
      if (file.oldestReader.value_or(file.version) <= currentVersion) return ReadOnly{file.edit()};
      return BeyondThisVersion{};
    }
    Reading operator()(const Differs& differs) const {
      return DiffersUnderTwoNames{differs.firstName, differs.secondName};
    }
    Reading operator()(const NoFile&) const { return NoFile{}; }
    Reading operator()(const LaterUnread&) const { return BeyondThisVersion{}; }
    Reading operator()(const Unreadable&) const { return Unreadable{}; }
  };
  return std::visit(Visitor{}, found);
}

}  // namespace Vorell::AnnotationStorage
