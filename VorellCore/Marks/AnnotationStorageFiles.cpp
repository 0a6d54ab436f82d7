/*
 * Finds, reads and writes the sidecars of a picture on disk. Reading takes a snapshot of the
 * possible names, lets SidecarFile::decide settle what they hold together, and passes the contents
 * through foundOf and readingOf. Writing repeats the snapshot and decision, refuses what it must
 * not replace, and commits through a SidecarFile::Transaction. A Reader adds a cache of the last
 * decoded document, guarded by its lock; the free functions do the same work without one.
 */
#include "VorellCore/Marks/AnnotationStorageFiles.h"

#include "VorellCore/Sidecars/CaptureSidecars.h"

#include <sys/stat.h>

namespace Vorell::AnnotationStorage {

namespace {

constexpr int namesPerStem = 2;
constexpr auto picture = CaptureItem::Kind::image;

Found foundOf(const SidecarFile::Decided& decided, Reader* reader) {
  switch (decided.kind()) {
    case SidecarFile::Decided::Case::contents:
      return reader ? reader->found(decided.bytes()) : decodeFile(decided.bytes());
    case SidecarFile::Decided::Case::differ:
      return Differs{decided.firstName(), decided.secondName()};
    case SidecarFile::Decided::Case::absent:
      return NoFile{};
    case SidecarFile::Decided::Case::unreadable:
      break;
  }
  return Unreadable{};
}

// The snapshot returned is the one the reading came from, so a caller can hand it to `write` as
// the baseline and be refused if the files changed in between.
std::pair<Reading, SidecarFile::Snapshot> readThrough(const std::filesystem::path& media, Reader* reader) {
  auto now = snapshot(media);
  const auto decided = SidecarFile::decide(namesPerStem, now.urls, now.readings);
  return {readingOf(foundOf(decided, reader)), std::move(now)};
}

SidecarFile::Failure asFailure(SidecarFile::PosixError error) {
  return error;
}

}  // namespace

std::filesystem::path sidecarURL(const std::filesystem::path& media) {
  return allSidecarURLs(media).front();
}

std::vector<std::filesystem::path> candidateURLs(const std::filesystem::path& media) {
  auto urls = allSidecarURLs(media);
  urls.erase(urls.begin());
  return urls;
}

std::vector<std::filesystem::path> allSidecarURLs(const std::filesystem::path& media) {
  return CaptureSidecars::sidecarURLs(media, picture);
}

std::filesystem::path existingSidecarURL(const std::filesystem::path& media) {
  const auto urls = allSidecarURLs(media);
  for (const auto& url : urls) {
    // stat follows links, so a dangling link counts as no file, as does a name that cannot be
    // examined. With no match the first name is returned, so a result does not prove that a file
    // exists.
    struct ::stat status {};
    if (::stat(url.c_str(), &status) == 0) return url;
  }
  return urls.front();
}

SidecarFile::Snapshot snapshot(const std::filesystem::path& media) {
  return SidecarFile::snapshot(allSidecarURLs(media), static_cast<std::int64_t>(largestSidecar));
}

Reading Reader::reading(const std::filesystem::path& media) {
  return readThrough(media, this).first;
}

std::pair<Reading, SidecarFile::Snapshot> Reader::readingAndSnapshot(const std::filesystem::path& media) {
  return readThrough(media, this);
}

Found Reader::found(const std::string& bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  // One result is cached, matched by the full bytes rather than by path or time, so changed
  // contents miss it. Reading contents A, A, B, A decodes three times, as B replaces A.
  if (cached_ && cached_->first == bytes) return cached_->second;
  // Decoded under the lock, so two reads of the same bytes decode once.
  Found decoded = decodeFile(bytes);
  ++decodes_;
  cached_.emplace(bytes, decoded);
  return decoded;
}

// `found` must equal what decodeFile gives for these bytes, because later reads return it without
// decoding. The decode count does not change.
void Reader::remember(std::string bytes, Found found) {
  std::lock_guard<std::mutex> hold(lock_);
  cached_.emplace(std::move(bytes), std::move(found));
}

std::size_t Reader::decodeCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return decodes_;
}

std::optional<WriteFailure> Reader::writeEntry(const std::vector<SharedAnnotation>& marks,
                                               const std::optional<PictureRect>& rect,
                                               const std::filesystem::path& media,
                                               const SidecarFile::Snapshot* baseline,
                                               const std::optional<SidecarFile::Owner>& owner) {
  return write(marks, rect, media, this, baseline, owner);
}

Reading reading(const std::filesystem::path& media) {
  return readThrough(media, nullptr).first;
}

std::pair<Reading, SidecarFile::Snapshot> readingAndSnapshot(const std::filesystem::path& media) {
  return readThrough(media, nullptr);
}

PictureEdit edit(const std::filesystem::path& media) {
  const Reading now = reading(media);
  if (const auto* read = std::get_if<Read>(&now)) return read->edit;
  if (const auto* readOnly = std::get_if<ReadOnly>(&now)) return readOnly->edit;
  // An empty edit comes back both when there is no file and when the sidecar conflicts or cannot
  // be shown; holdsEdits tells these apart.
  return {};
}

std::vector<SharedAnnotation> annotations(const std::filesystem::path& media) {
  return edit(media).annotations;
}

std::optional<PictureRect> crop(const std::filesystem::path& media) {
  return edit(media).crop;
}

// Works on the Found rather than the Reading, so a later document counts whether it may be shown
// read-only or not at all.
bool isFromLaterVersion(const std::filesystem::path& media) {
  const auto now = snapshot(media);
  const Found found = foundOf(SidecarFile::decide(namesPerStem, now.urls, now.readings), nullptr);
  if (const auto* file = std::get_if<File>(&found)) return file->version > currentVersion;
  return std::holds_alternative<LaterUnread>(found);
}

std::optional<bool> holdsEdits(const std::filesystem::path& media) {
  auto found = reading(media);
  if (auto* read = std::get_if<Read>(&found)) return !read->edit.isEmpty();
  if (auto* readOnly = std::get_if<ReadOnly>(&found)) return !readOnly->edit.isEmpty();
  if (std::holds_alternative<NoFile>(found)) return false;
  return std::nullopt;
}

bool canStore(const std::vector<SharedAnnotation>& marks) {
  return PictureEdit::isStorable(marks);
}

std::optional<WriteFailure> write(const std::vector<SharedAnnotation>& marks, const std::optional<PictureRect>& rect,
                                  const std::filesystem::path& media, Reader* reader,
                                  const SidecarFile::Snapshot* baseline, const std::optional<SidecarFile::Owner>& owner,
                                  const TransactionCalls& calls) {
  SidecarFile::Ownership ownership{owner.value_or(SidecarFile::Owner(media, std::nullopt, picture)), media, picture};

  auto now = snapshot(media);
  // Done before decoding: if the names, the size cap or the readings differ from what the caller
  // saw, the write ends as a conflict. Without a baseline the current files are taken as the ones
  // to replace.
  if (baseline &&
      (baseline->urls != now.urls || baseline->largest != now.largest || baseline->readings != now.readings)) {
    return SidecarFile::Failure(SidecarFile::Refusal::conflict);
  }

  std::optional<File> replaced;
  const auto decided = SidecarFile::decide(namesPerStem, now.urls, now.readings);
  switch (decided.kind()) {
    case SidecarFile::Decided::Case::differ:
    case SidecarFile::Decided::Case::unreadable:
      return Refusal::unreadable;
    case SidecarFile::Decided::Case::absent:
      break;
    case SidecarFile::Decided::Case::contents: {
      Found found = reader ? reader->found(decided.bytes()) : decodeFile(decided.bytes());
      auto* file = std::get_if<File>(&found);
      // A later document is refused even where it may be shown read-only, because encoding would
      // mark it as version 1.
      if (!file || file->version > currentVersion) return Refusal::unreadable;
      for (const Kept& kept : file->annotations) {
        const auto* unknown = std::get_if<Kept::Unknown>(&kept.entry);
        if (unknown && unknown->hides) return Refusal::unreadable;
      }
      replaced = std::move(*file);
      break;
    }
  }

  File document = File::forWriting(PictureEdit{marks, rect}, replaced ? &*replaced : nullptr);
  // Carried entries count here: clearing all marks of a document that has one kept entry writes a
  // file with just that entry instead of leaving no file.
  if (document.annotations.empty() && !document.crop) {
    auto made = SidecarFile::Transaction::make(now, std::nullopt, ownership, calls);
    if (auto* error = std::get_if<SidecarFile::PosixError>(&made)) return asFailure(*error);
    if (auto failure = std::get<std::unique_ptr<SidecarFile::Transaction>>(made)->commit()) return *failure;
    // Success here means no sidecar is left, so the names are read afresh after the commit, and
    // anything but NoFile is reported as an error.
    const auto after = snapshot(media);
    const Found left = foundOf(SidecarFile::decide(namesPerStem, after.urls, after.readings), nullptr);
    if (!std::holds_alternative<NoFile>(left)) return asFailure(SidecarFile::existsError());
    return std::nullopt;
  }

  // canStore sees the new marks alone, while the document's limits include carried entries:
  // `mostMarks` new marks plus one carried entry is too many.
  if (!canStore(marks) || !document.isWithinLimits()) return Refusal::tooMany;
  // encodedForWriting gives none for every cause, so the steps are taken singly here to report an
  // unwritable number as NotEncodable and an oversized text as tooMany.
  auto bytes = document.encoded();
  if (!bytes) return NotEncodable{};
  if (bytes->size() > largestSidecar) return Refusal::tooMany;

  auto made = SidecarFile::Transaction::make(now, *bytes, ownership, calls);
  if (auto* error = std::get_if<SidecarFile::PosixError>(&made)) return asFailure(*error);
  if (auto failure = std::get<std::unique_ptr<SidecarFile::Transaction>>(made)->commit()) return *failure;

  // Comes after the commit, so a failed write is not remembered. Both values are moved from and
  // must not be used afterwards.
  if (reader) reader->remember(std::move(*bytes), std::move(document));
  return std::nullopt;
}

}  // namespace Vorell::AnnotationStorage
