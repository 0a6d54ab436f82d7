/*
 * Turns sidecar bytes into a File of marks, kept entries and a crop, turns a File back into JSON
 * text, and reduces what was found to the Reading callers act on. Bytes go through readSidecar and
 * documentFrom, which hands each array element to Kept::decode; decodeFile adds the limits and
 * sorts failures into later or unreadable documents. On the way back, forWriting merges an edit
 * with the entries kept as text, and encoded prints the result. Nothing here touches the disk or
 * keeps state between calls.
 */
#include "VorellCore/Marks/AnnotationStorage.h"

#include "VorellCore/Marks/JSONValue.h"

namespace Vorell::AnnotationStorage {

namespace {

// A null member counts as absent, so a document with `"crop":null` has no crop and the null never
// reaches decodeRect.
std::optional<JSONView> presentMember(JSONView object, const std::string& key) {
  std::optional<JSONView> member = object.member(key);
  if (member && member->isNull()) return std::nullopt;
  return member;
}

std::variant<JSONDocument, JSONDocument::Refusal> readSidecar(std::string_view bytes) {
  return JSONDocument::read(bytes, JSONDocument::Limits{largestSidecar});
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

Kept Kept::decode(JSONView element) {
  auto mark = MarkCoding::decodeAnnotation(element);
  if (auto* annotation = std::get_if<Annotation>(&mark)) {
    if (annotation->isWithinLimits()) return known(std::move(*annotation));
    // A mark beyond the limits is kept as it was; only a hiding one keeps the picture from showing.
    return unknown(element.encoded(), annotation->hidingKind().has_value());
  }
  // An entry that does not decode as a mark counts as hiding unless it carries a boolean `hides`
  // of false. A missing or non-boolean value gives true, so in doubt the picture is withheld
  // rather than shown uncovered.
  const auto hides = element.member("hides");
  return unknown(element.encoded(), hides && hides->boolean() ? *hides->boolean() : true);
}

std::optional<std::string> Kept::encoded() const {
  if (const auto* known = std::get_if<Known>(&entry)) return MarkCoding::encodeAnnotation(*known->annotation).encoded();
  return *std::get<Unknown>(entry).text;
}

bool File::isWithinLimits() const {
  return annotations.size() <= mostMarks && PictureEdit::withinLimits(annotations.size(), knownMarks(annotations));
}

// Entries kept as text are left out, so writing an edit back also needs the File it came from,
// which forWriting takes as `replaced`.
PictureEdit File::edit() const {
  return PictureEdit{knownMarks(annotations), crop};
}

// Known marks of the replaced document are dropped, because the edit's list stands in for them.
// Replacing [K1, U1, K2], where U1 is kept as text, by an edit holding [M] gives [M, U1].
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
  // Put together by hand rather than as one value, so that the large entries kept as text are
  // copied once, into a text made at its size. The keys stand in their sorted order.
  std::vector<std::string> marks;
  std::size_t size = 0;
  for (const Kept& kept : annotations) {
    if (const auto* unknown = std::get_if<Kept::Unknown>(&kept.entry)) {
      size += unknown->text->size() + 1;
    } else {
      auto text = kept.encoded();
      if (!text) return std::nullopt;
      size += text->size() + 1;
      marks.push_back(std::move(*text));
    }
  }
  std::optional<std::string> cropText;
  if (crop) {
    cropText = JSONValue(MarkCoding::encodeRect(*crop)).encoded();
    if (!cropText) return std::nullopt;
    size += cropText->size();
  }
  // The current version is written whatever `version` the File holds, so a later document has to
  // be turned away before it gets here.
  const std::string versionText = std::to_string(currentVersion);
  std::string out;
  // The 64 spare bytes cover the fixed keys and brackets, which take 37 characters with a crop;
  // commas were counted with the entries.
  out.reserve(size + versionText.size() + 64);
  out += "{\"annotations\":[";
  // The first loop pushed the encoded known marks in document order, so advancing once per known
  // entry puts each back in its place. Both loops must keep the same order and the same test.
  auto mark = marks.begin();
  for (const Kept& kept : annotations) {
    if (&kept != &annotations.front()) out += ',';
    if (const auto* unknown = std::get_if<Kept::Unknown>(&kept.entry)) {
      out += *unknown->text;
    } else {
      out += *mark++;
    }
  }
  out += ']';
  if (cropText) out += ",\"crop\":" + *cropText;
  out += ",\"version\":" + versionText + '}';
  return out;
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

Decoded<File> documentFrom(JSONView root) {
  auto head = headFrom(root);
  if (failed(head)) return std::get<DecodingError>(head);
  File file;
  file.version = std::get<Head>(head).version.value_or(currentVersion);
  if (const auto crop = presentMember(root, "crop")) {
    auto decoded = MarkCoding::decodeRect(*crop);
    if (failed(decoded)) return std::get<DecodingError>(decoded);
    file.crop = std::get<PictureRect>(decoded);
  }
  if (const auto oldest = presentMember(root, "oldestReader")) {
    // A malformed value counts as absent.
    if (auto decoded = MarkCoding::decodeInteger(*oldest); !failed(decoded)) {
      file.oldestReader = std::get<std::int64_t>(decoded);
    }
  }
  if (const auto entries = presentMember(root, "annotations")) {
    if (!entries->isArray()) return DecodingError{"Expected to decode an array."};
    // Checked before the loop so that an overlong list costs no decoding of marks. Text and
    // pen-point totals need decoded marks and are left to isWithinLimits.
    if (entries->size() > mostMarks) return DecodingError{tooManyMarksError};
    file.annotations.reserve(entries->size());
    for (const JSONView element : entries->elements()) file.annotations.push_back(Kept::decode(element));
  }
  return file;
}

Decoded<Head> headFrom(JSONView root) {
  if (!root.isObject()) return DecodingError{"Expected to decode a dictionary."};
  Head head;
  if (const auto version = presentMember(root, "version")) {
    auto decoded = MarkCoding::decodeInteger(*version);
    if (failed(decoded)) return std::get<DecodingError>(decoded);
    head.version = std::get<std::int64_t>(decoded);
  }
  return head;
}

Decoded<File> decodeDocument(std::string_view bytes) {
  const auto read = readSidecar(bytes);
  const auto* document = std::get_if<JSONDocument>(&read);
  if (!document) return DecodingError{"The data is not valid JSON."};
  return documentFrom(document->root());
}

Decoded<Head> decodeHead(std::string_view bytes) {
  const auto read = readSidecar(bytes);
  const auto* document = std::get_if<JSONDocument>(&read);
  if (!document) return DecodingError{"The data is not valid JSON."};
  return headFrom(document->root());
}

Found decodeFile(std::string_view bytes) {
  // Nothing larger is ever read from disk; a caller handing more gets the same answer.
  const auto read = readSidecar(bytes);
  const auto* json = std::get_if<JSONDocument>(&read);
  if (!json) return Unreadable{};
  const JSONView root = json->root();
  auto document = documentFrom(root);
  if (auto* file = std::get_if<File>(&document); file && file->isWithinLimits()) return std::move(*file);
  // The document failed or is over the limits, so its version decides: with a broken crop, version
  // 2 gives LaterUnread, while version 1 or none gives Unreadable. A version that does not itself
  // decode also gives Unreadable.
  auto head = headFrom(root);
  const auto* decodedHead = std::get_if<Head>(&head);
  if (!decodedHead || !decodedHead->version || *decodedHead->version <= currentVersion) return Unreadable{};
  return LaterUnread{};
}

Reading readingOf(const Found& found) {
  struct Visitor {
    Reading operator()(const File& file) const {
      // Looked at before the version, so a concealing entry prevents showing even where
      // `oldestReader` would allow it.
      for (const Kept& kept : file.annotations) {
        const auto* unknown = std::get_if<Kept::Unknown>(&kept.entry);
        if (unknown && unknown->hides) return BeyondThisVersion{file.version <= currentVersion};
      }
      if (file.version <= currentVersion) return Read{file.edit()};
      // For version 2, an `oldestReader` of 1 gives ReadOnly. Without one the version stands in
      // for it, and as 2 is above 1 the document is not shown.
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
