/*
 * Keeps a video's cuts as a small JSON document and settles what the several names that may hold
 * it say together. Reading takes a snapshot of the candidate names, decides them into one outcome,
 * and only then parses the JSON, judges its version and decodes the edit. Writing takes a fresh
 * snapshot, compares it with the caller's baseline, refuses outcomes it must not replace, and
 * hands that same snapshot to a transaction. Nothing is remembered between calls, so a caller that
 * wants changes noticed has to keep the snapshot from its reading and pass it to the write.
 */
#include "VorellCore/Video/VideoEditStore.h"

#include "VorellCore/Base/JSONDocument.h"
#include "VorellCore/Marks/JSONValue.h"
#include "VorellCore/Sidecars/CaptureItem.h"
#include "VorellCore/Sidecars/SidecarStem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

namespace Vorell::VideoEditStore {

namespace {

// The document when the bytes are one JSON object.
std::optional<JSONDocument> parseObject(std::string_view bytes) {
  auto read = JSONDocument::read(bytes, JSONDocument::Limits{static_cast<std::size_t>(largestSidecar)});
  auto* document = std::get_if<JSONDocument>(&read);
  if (!document || !document->root().isObject()) return std::nullopt;
  return std::move(*document);
}

// A JSON number with a whole value that fits a 64-bit integer.
std::optional<std::int64_t> integerOf(JSONView value) {
  const auto number = value.number();
  if (!number || value.isNumberKeptAsText()) return std::nullopt;
  return number->exactInteger();
}

// Kept apart from the edit so that the version can be judged before the rest of the document,
// whose shape a later version may have changed.
struct Head {
  std::optional<std::int64_t> version;
  std::optional<std::int64_t> oldestReader;
};

// "version" must be an integer when present; an "oldestReader" of another type counts as absent.
std::optional<Head> headOf(JSONView document) {
  Head head;
  // Null counts as absent here, but a version of another type, such as the text "1", turns the
  // whole document away.
  if (const auto version = document.member("version"); version && !version->isNull()) {
    head.version = integerOf(*version);
    if (!head.version) return std::nullopt;
  }
  if (const auto oldest = document.member("oldestReader")) head.oldestReader = integerOf(*oldest);
  return head;
}

// Version 3 with oldestReader 1 can still be read; version 3 without oldestReader falls back to 3,
// which is above 1, and cannot. Below version 2 oldestReader is not consulted.
bool beyondThisVersion(const Head& head) {
  if (!head.version || *head.version < 2) return false;
  return head.oldestReader.value_or(*head.version) > VideoEdit::formatVersion;
}

// All or nothing: one bad cut rejects the document instead of being skipped. Absent or null
// members keep their defaults, so an empty object decodes to the original edit.
std::optional<VideoEdit> decodeDocument(JSONView document) {
  auto head = headOf(document);
  if (!head || beyondThisVersion(*head)) return std::nullopt;
  VideoEdit edit;
  if (const auto cuts = document.member("cuts"); cuts && !cuts->isNull()) {
    // Checking the count before normalizing is enough, since joining overlapping cuts can only
    // lower it.
    if (!cuts->isArray() || cuts->size() > VideoEdit::maximumCuts) return std::nullopt;
    for (const JSONView element : cuts->elements()) {
      if (!element.isArray() || element.size() != 2) return std::nullopt;
      auto bound = element.elements().begin();
      const auto start = (*bound).number();
      const auto end = (*++bound).number();
      if (!start || !end) return std::nullopt;
      const double from = start->toDouble();
      const double to = end->toDouble();
      // Written as !(from < to) to refuse empty and reversed cuts alike: [2, 2] and [3, 1] both
      // fail.
      if (!std::isfinite(from) || !std::isfinite(to) || from < 0 || !(from < to)) return std::nullopt;
      edit.cuts.push_back({from, to});
    }
    // The file may list cuts in any order or overlapping; [5, 7], [1, 3], [2, 4] becomes 1 to 4
    // and 5 to 7, which restores the order the edit relies on.
    edit.cuts = VideoEdit::normalized(std::move(edit.cuts));
  }
  if (const auto removesSound = document.member("removesSound"); removesSound && !removesSound->isNull()) {
    if (!removesSound->boolean()) return std::nullopt;
    edit.removesSound = *removesSound->boolean();
  }
  return edit;
}

// The current name first, then the earlier ones.
std::vector<std::filesystem::path> candidateURLs(const std::filesystem::path& video) {
  return SidecarStem::candidateSidecarURLs(video, SidecarStem::suffixes(CaptureItem::Kind::video));
}

// Looks only at whether a name exists, not at what it holds. stat follows links, so a dangling
// link is passed over, as is a name whose stat fails for another reason.
std::optional<std::filesystem::path> firstExisting(const std::filesystem::path& video) {
  for (const auto& url : candidateURLs(video)) {
    struct ::stat status {};
    if (::stat(url.c_str(), &status) == 0) return url;
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path sidecarURL(const std::filesystem::path& video) {
  return SidecarStem::sidecarURL(video, SidecarStem::suffixes(CaptureItem::Kind::video).front());
}

// Relies on the candidate list being non-empty with the current name first.
std::vector<std::filesystem::path> earlierSidecarURLs(const std::filesystem::path& video) {
  auto names = candidateURLs(video);
  names.erase(names.begin());
  return names;
}

Reading readingOf(const std::vector<std::filesystem::path>& urls, const std::vector<SidecarFile::Reading>& readings,
                  std::int64_t /*largest: the readings already kept to it*/) {
  SidecarFile::Decided decided = SidecarFile::decide(2, urls, readings);
  switch (decided.kind()) {
    case SidecarFile::Decided::Case::absent:
      return Reading::noFile();
    case SidecarFile::Decided::Case::unreadable:
      return Reading::unreadable();
    case SidecarFile::Decided::Case::differ:
      return Reading::differsUnderTwoNames(decided.firstName(), decided.secondName());
    case SidecarFile::Decided::Case::contents:
      break;
  }
  const auto document = parseObject(decided.bytes());
  if (!document) return Reading::unreadable();
  auto head = headOf(document->root());
  if (!head) return Reading::unreadable();
  // Must come before decoding: decodeDocument gives nothing for both a later version and a
  // malformed document, and the caller needs to tell them apart.
  if (beyondThisVersion(*head)) return Reading::beyondThisVersion();
  bool later = head->version && *head->version >= 2;
  auto edit = decodeDocument(document->root());
  if (!edit) return Reading::unreadable();
  // A later document that version 1 may still read, say version 2 with oldestReader 1, is shown
  // but not written, because encode would put it back as version 1 with only the members known
  // here.
  return later ? Reading::readOnly(std::move(*edit)) : Reading::read(std::move(*edit));
}

// Drops the difference between an ordinary and a read-only document; readingOf keeps it.
std::optional<VideoEdit> decode(std::string_view bytes) {
  const auto document = parseObject(bytes);
  if (!document) return std::nullopt;
  return decodeDocument(document->root());
}

// Applies the same limits as decodeDocument, so what is written can be read back. Cuts are written
// in the order they stand, without normalizing. One cut gives
// {"cuts":[[1.5,3.25]],"removesSound":false,"version":1}.
std::optional<std::string> encode(const VideoEdit& edit) {
  if (edit.cuts.size() > VideoEdit::maximumCuts) return std::nullopt;
  JSONValue::Array cuts;
  cuts.reserve(edit.cuts.size());
  for (const auto& cut : edit.cuts) {
    if (!std::isfinite(cut.start) || !std::isfinite(cut.end) || !(cut.start >= 0) || !(cut.start < cut.end)) {
      return std::nullopt;
    }
    cuts.push_back(JSONValue::Array{cut.start, cut.end});
  }
  JSONValue::Object document{{"cuts", std::move(cuts)},
                             {"removesSound", edit.removesSound},
                             {"version", std::int64_t{VideoEdit::formatVersion}}};
  return JSONValue(std::move(document)).encoded();
}

SidecarFile::Snapshot snapshot(const std::filesystem::path& video) {
  return SidecarFile::snapshot(candidateURLs(video), largestSidecar);
}

Reading reading(const SidecarFile::Snapshot& snapshot) {
  return readingOf(snapshot.urls, snapshot.readings, snapshot.largest);
}

Reading read(const std::filesystem::path& video) {
  return reading(snapshot(video));
}

// Both halves come from one snapshot; taking a second one for the baseline could take in a change
// the caller was never shown.
std::pair<Reading, SidecarFile::Snapshot> readingAndSnapshot(const std::filesystem::path& video) {
  auto now = snapshot(video);
  auto found = reading(now);
  return {std::move(found), std::move(now)};
}

std::optional<VideoEdit> readableEdit(const std::filesystem::path& video) {
  auto now = read(video);
  if (now.kind() != Reading::Case::read) return std::nullopt;
  return now.edit();
}

std::filesystem::path existingSidecarURL(const std::filesystem::path& video) {
  return firstExisting(video).value_or(sidecarURL(video));
}

bool hasSidecar(const std::filesystem::path& video) {
  return firstExisting(video).has_value();
}

// An empty result means success.
std::optional<WriteFailure> write(const VideoEdit& edit, const std::filesystem::path& video,
                                  const SidecarFile::Snapshot* baseline, const std::optional<SidecarFile::Owner>& owner,
                                  const TransactionCalls& calls) {
  constexpr auto kind = CaptureItem::Kind::video;
  SidecarFile::Ownership ownership{owner.value_or(SidecarFile::Owner(video, std::nullopt, kind)), video, kind};

  auto now = snapshot(video);
  // Compared before the contents are judged, so a change under any candidate name is a conflict
  // even when the new contents read well. Without a baseline, whatever is there now is accepted as
  // the starting point.
  if (baseline && *baseline != now) return SidecarFile::Failure(SidecarFile::Refusal::conflict);
  switch (reading(now).kind()) {
    case Reading::Case::readOnly:
    case Reading::Case::beyondThisVersion:
      return Refusal::laterVersion;
    case Reading::Case::differsUnderTwoNames:
    case Reading::Case::unreadable:
      return Refusal::unreadable;
    case Reading::Case::read:
    case Reading::Case::noFile:
      break;
  }

  // Left empty for the original edit, which tells the transaction to remove the sidecar instead of
  // storing a document without cuts.
  std::optional<std::string> bytes;
  if (!edit.isOriginal()) {
    bytes = encode(edit);
    // Bytes that would read back as unreadable are never written over the cuts kept now.
    if (!bytes) return SidecarFile::Failure(SidecarFile::PosixError{EINVAL});
  }
  // Built on the snapshot judged above, not a newer one, so the transaction starts from the state
  // that passed the checks.
  auto made = SidecarFile::Transaction::make(now, bytes, ownership, calls);
  if (auto* error = std::get_if<SidecarFile::PosixError>(&made)) return SidecarFile::Failure(*error);
  if (auto failure = std::get<std::unique_ptr<SidecarFile::Transaction>>(made)->commit()) return *failure;
  if (bytes) return std::nullopt;

  // A caller must never believe the cuts are gone while a name still holds some.
  if (read(video).kind() != Reading::Case::noFile) return SidecarFile::Failure(SidecarFile::existsError());
  return std::nullopt;
}

// Test the value, not just the optional: a present false means no edits, while an empty result
// means they could not be determined. A sidecar that decodes to the original edit also gives
// false.
std::optional<bool> holdsEdits(const std::filesystem::path& video) {
  auto now = read(video);
  switch (now.kind()) {
    case Reading::Case::read:
    case Reading::Case::readOnly:
      return !now.edit().isOriginal();
    case Reading::Case::noFile:
      return false;
    case Reading::Case::differsUnderTwoNames:
    case Reading::Case::beyondThisVersion:
    case Reading::Case::unreadable:
      break;
  }
  return std::nullopt;
}

}  // namespace Vorell::VideoEditStore
