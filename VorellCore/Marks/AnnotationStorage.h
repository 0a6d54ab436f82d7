#pragma once

#include "VorellCore/Base/JSONDocument.h"
#include "VorellCore/Marks/MarkCoding.h"
#include "VorellCore/Marks/PictureEdit.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The marks sidecar: the JSON document beside a picture that holds its marks and crop.
namespace Vorell::AnnotationStorage {

// The format version written, and the highest one edited.
inline constexpr std::int64_t currentVersion = 1;
// The most bytes of one sidecar that are read, and the most a written document may take.
inline constexpr std::size_t largestSidecar = 16'777'216;
inline constexpr std::size_t mostMarks = PictureEdit::mostMarks;
inline constexpr std::size_t mostTextUnits = PictureEdit::mostTextUnits;
inline constexpr std::size_t mostPenPoints = PictureEdit::mostPenPoints;
// The description of a document with too many entries.
inline constexpr const char* tooManyMarksError = "more marks than a picture may have";

// One entry of "annotations": a mark this version understands, or any other entry kept
// as it was read so that it is written back unchanged.
struct Kept {
  struct Known {
    SharedAnnotation annotation;
    friend bool operator==(const Known&, const Known&) = default;
  };
  struct Unknown {
    // The entry as it is written back: compact, keys sorted at every depth. Shared between
    // copies of the document (the reader's cache, a reading, the next write), so carrying a
    // large entry along costs nothing however big it is.
    std::shared_ptr<const std::string> text;
    // The entry conceals part of the picture, so the picture must not be shown without it.
    bool hides = true;
    friend bool operator==(const Unknown& left, const Unknown& right) {
      return left.hides == right.hides &&
             (left.text == right.text || (left.text && right.text && *left.text == *right.text));
    }
  };

  std::variant<Known, Unknown> entry;

  static Kept known(Annotation annotation) { return {Known{std::move(annotation)}}; }
  static Kept unknown(std::string text, bool hides) {
    return {Unknown{std::make_shared<const std::string>(std::move(text)), hides}};
  }
  // Decodes one element of "annotations"; every JSON value makes an entry.
  static Kept decode(JSONView element);
  // The entry's text as written; none when a number of a mark cannot be written (not finite).
  std::optional<std::string> encoded() const;

  friend bool operator==(const Kept&, const Kept&) = default;
};

// The whole document.
struct File {
  std::int64_t version = currentVersion;
  std::vector<Kept> annotations;
  std::optional<PictureRect> crop;
  // The oldest format version that may still show this document read-only; never written.
  std::optional<std::int64_t> oldestReader;

  // At most `mostMarks` entries; over the known marks, the text and pen-point totals.
  bool isWithinLimits() const;
  // The known marks in document order, with the crop.
  PictureEdit edit() const;
  // The document to write for `edit` over the one it replaces: version 1, the marks in the
  // order given, then the replaced document's unknown entries in their order.
  static File forWriting(const PictureEdit& edit, const File* replaced);
  // Compact, keys sorted at every depth, "/" unescaped, "crop" only when present.
  // None when a number cannot be written (not finite).
  std::optional<std::string> encoded() const;
  // The bytes to write, or none when a mark or the list is beyond the limits, a number cannot
  // be written, or the bytes would exceed `largestSidecar`.
  std::optional<std::string> encodedForWriting() const;

  friend bool operator==(const File&, const File&) = default;
};

// What is read of a document that does not decode, to tell a later one from a damaged one.
struct Head {
  std::optional<std::int64_t> version;
  friend bool operator==(const Head&, const Head&) = default;
};

Decoded<File> decodeDocument(std::string_view bytes);
Decoded<Head> decodeHead(std::string_view bytes);
Decoded<File> documentFrom(JSONView root);
Decoded<Head> headFrom(JSONView root);

struct Differs {
  std::string firstName;
  std::string secondName;
  friend bool operator==(const Differs&, const Differs&) = default;
};
struct NoFile {
  friend bool operator==(const NoFile&, const NoFile&) = default;
};
struct LaterUnread {
  friend bool operator==(const LaterUnread&, const LaterUnread&) = default;
};
struct Unreadable {
  friend bool operator==(const Unreadable&, const Unreadable&) = default;
};

// What the sidecar names of a picture hold once decoded.
using Found = std::variant<File, Differs, NoFile, LaterUnread, Unreadable>;

struct Read {
  PictureEdit edit;
  friend bool operator==(const Read&, const Read&) = default;
};
// A later document this version may show but must not write.
struct ReadOnly {
  PictureEdit edit;
  friend bool operator==(const ReadOnly&, const ReadOnly&) = default;
};
struct DiffersUnderTwoNames {
  std::string firstName;
  std::string secondName;
  friend bool operator==(const DiffersUnderTwoNames&, const DiffersUnderTwoNames&) = default;
};
// A later document, or one with a concealing entry this version cannot draw. Such an entry in
// a document of this version or older is damage, not a later writer's: `damaged` tells the two
// apart for what the user is told; both are shown and written alike.
struct BeyondThisVersion {
  bool damaged = false;
  friend bool operator==(const BeyondThisVersion&, const BeyondThisVersion&) = default;
};

// The outcome callers see.
using Reading = std::variant<Read, ReadOnly, DiffersUnderTwoNames, NoFile, BeyondThisVersion, Unreadable>;

// Decodes the bytes of one sidecar: a file, a later document, or unreadable.
Found decodeFile(std::string_view bytes);
Reading readingOf(const Found& found);

}  // namespace Vorell::AnnotationStorage
