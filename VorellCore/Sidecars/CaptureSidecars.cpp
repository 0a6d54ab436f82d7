/*
 * Decides whether another capture in a folder may read the same sidecars as a given one. It joins
 * the media file's stems with the name tails seen in the folder and lets the folder's own lookups
 * say which spellings it treats as one. Scan runs these probes against a Listing, Lookups compares
 * stems and remembers answers, and Directory asks the opened folder. Helpers that may throw Stop
 * have to run inside guarded. Since a folder can change meanwhile, hasSidecarsScan repeats its
 * work until the answer holds, while assess takes a single pass for each media file.
 */
#include "VorellCore/Sidecars/CaptureSidecars.h"

#include "VorellCore/Files/FileDescriptor.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellCore/Sidecars/KeptListing.h"
#include "VorellCore/Sidecars/SidecarFile.h"
#include "VorellCore/Sidecars/SidecarStem.h"
#include "VorellCore/Sidecars/StagedLeftovers.h"
#include "VorellCore/Sidecars/UnicodeForms.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Vorell::CaptureSidecars {

namespace {

// One scan is a deep walk of lookups, and any of them may find the folder unreadable or a
// name that cannot be compared; the failure leaves the walk at once as this exception, which
// never crosses this file: every public function turns it back into a value.
struct Stop {
  ScanFailure failure;
};

// Marked noreturn so that a function such as Directory::lookup can end with this call and return
// no value.
[[noreturn]] void stopUnavailable() {
  throw Stop{ScanFailure::temporarilyUnavailable()};
}
// A listed name may hold any bytes, while the failure's file name ends up in texts for the user,
// so it is repaired to valid UTF-8 first.
[[noreturn]] void stopIncomparable(std::string_view name) {
  throw Stop{ScanFailure::nameCannotBeCompared(UnicodeForms::repairedUtf8(name))};
}

Identity identityOf(const struct ::stat& status) {
  // The link count is capped rather than cut: 65536 links cut to 16 bits would read as 0 and pass
  // the "links <= 1" tests, which take such a file for one without other hard links.
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::uint16_t>(std::min<unsigned long>(status.st_nlink, UINT16_MAX)),
          static_cast<std::uint16_t>(status.st_mode & S_IFMT)};
}

// EILSEQ is added because a name whose bytes the file system rejects cannot exist there.
bool meansAbsentHere(int error) {
  return SidecarFile::meansAbsent(error) || error == EILSEQ;
}

// The folder of a URL: without its last component, links resolved, standardised.
std::filesystem::path folderOf(const std::filesystem::path& url) {
  // Trailing slashes go first, since parent_path of "/a/b/" is "/a/b" and not "/a". One byte is
  // kept so that "/" does not become empty.
  std::string bytes = url.native();
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  std::filesystem::path parent = std::filesystem::path(bytes).parent_path();
  // A bare file name has an empty parent, which realpath would refuse.
  if (parent.empty()) parent = ".";
  // With a null buffer realpath allocates the result, so it is freed here once copied. When it
  // fails, for instance because the folder is missing, the path is only tidied as text.
  if (char* resolved = ::realpath(parent.c_str(), nullptr)) {
    std::filesystem::path out(resolved);
    std::free(resolved);
    return out;
  }
  return parent.lexically_normal();
}

bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b, const FolderAccess& access) {
  // Equal paths need no access to the disk. Otherwise device and inode decide, and a failed lstat
  // counts as a different folder. lstat does not resolve a link at the end of a path, so callers
  // pass what folderOf returned.
  if (a.lexically_normal() == b.lexically_normal()) return true;
  struct ::stat first {};
  struct ::stat second {};
  return access.lstat(a.c_str(), &first) == 0 && access.lstat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::vector<std::string> suffixesWithDot(CaptureItem::Kind kind) {
  std::vector<std::string> out;
  for (const auto& suffix : SidecarStem::suffixes(kind)) out.push_back("." + suffix);
  return out;
}

// The folder opened for searching.
class Directory {
public:
  // Opening the folder once keeps all later lookups in that same folder, even if its path is
  // renamed meanwhile. The access object is held by reference and must outlive this one.
  Directory(const std::filesystem::path& folder, const FolderAccess& access) : access_(access) {
    descriptor.reset(access.openFolder(folder.c_str()));
    if (!descriptor.isOpen()) stopUnavailable();
    struct ::stat status {};
    if (access.fstat(descriptor.get(), &status) != 0) stopUnavailable();
    device = static_cast<std::uint64_t>(status.st_dev);
    std::string type = access.fileSystemType(descriptor.get());
    // Link ids are asked for on these two file systems alone; elsewhere linkID gives no value and
    // hard links to one file cannot be told apart.
    namesLinks = type == "apfs" || type == "hfs";
    isAPFS = type == "apfs";
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // The identity has a meaning only when the entry was found. A name that is too long is kept
  // apart from an absent one: no file can have it in that spelling, so the lookup says nothing
  // about a shorter spelling of the same name.
  struct Lookup {
    enum class Case { found, nothing, tooLong };
    Case kind = Case::nothing;
    Identity identity;
    bool found() const { return kind == Case::found; }
    bool tooLong() const { return kind == Case::tooLong; }
  };

  Lookup lookup(const std::string& name) const {
    struct ::stat status {};
    if (access_.statAt(descriptor.get(), name.c_str(), &status) == 0) return {Lookup::Case::found, identityOf(status)};
    if (errno == ENOENT || errno == EILSEQ) return {Lookup::Case::nothing, {}};
    if (errno == ENAMETOOLONG) return {Lookup::Case::tooLong, {}};
    // Any other error, such as a denied permission, leaves the question open, so the scan ends
    // here instead of taking the name for absent.
    stopUnavailable();
  }

  // Says which of a file's hard links a name is, where the inode alone says just which file. No
  // value means that it cannot be told, which callers treat as doubt and not as a difference.
  std::optional<std::uint64_t> linkID(const std::string& name, std::uint64_t inode) const {
    if (!namesLinks) return std::nullopt;
    return access_.linkIDAt(descriptor.get(), name.c_str(), inode);
  }
  std::optional<std::uint64_t> linkIDOfPath(const std::filesystem::path& path, std::uint64_t inode) const {
    if (!namesLinks) return std::nullopt;
    return access_.linkIDOfPath(path.c_str(), inode);
  }

  const FolderAccess& access() const { return access_; }

  FileDescriptor descriptor;
  bool namesLinks = false;
  bool isAPFS = false;
  std::uint64_t device = 0;

private:
  const FolderAccess& access_;
};

using Lookup = Directory::Lookup;

// The lookups of one scan, remembered where asked.
class Lookups {
public:
  // The sidecar map may be null; where it is given, sidecarsExist fills it. Both the directory and
  // the map are held without ownership and must outlive this object.
  Lookups(const Directory& directory, std::vector<std::string> suffixes, std::map<std::string, Identity>* sidecars)
      : directory_(directory), suffixes_(std::move(suffixes)), sidecars_(sidecars) {}

  // A remembered answer is not asked for again, so it stays the same within one scan even if the
  // folder changes. Callers remember the names that come up again for many candidates and leave
  // out those met once, which keeps the map small.
  Lookup lookup(const std::string& name, bool remember) {
    if (auto it = known_.find(name); it != known_.end()) return it->second;
    Lookup answer = directory_.lookup(name);
    if (remember) known_.emplace(name, answer);
    return answer;
  }

  // A decomposed name may be too long where its composed spelling, the same name to a folder
  // that normalises, fits.
  Lookup lookupAnyForm(const std::string& name, bool remember) {
    Lookup answer = lookup(name, remember);
    if (answer.found() || !directory_.isAPFS || !answer.tooLong()) return answer;
    auto composed = UnicodeForms::composed(name);
    if (!composed || *composed == name) return answer;
    return lookup(*composed, remember);
  }

  // Gives 0 for different entries, 1 for the same entry and 2 when it cannot tell. If "Shot.png"
  // and "shot.png" reach one inode with a single link, they must be two spellings of one entry.
  // With two or more links they may be separate hard links, so the link ids decide.
  int sameEntry(const std::string& a, const Identity& first, const std::string& b, const Identity& second) {
    if (first.device != second.device || first.inode != second.inode) return 0;
    if (first.links <= 1 && second.links <= 1) return 1;
    if (!directory_.namesLinks) return 2;
    auto one = directory_.linkID(a, first.inode);
    auto other = directory_.linkID(b, second.inode);
    if (!one || !other) return 2;
    return *one == *other ? 1 : 0;
  }

  bool isSuffix(const std::string& x) const {
    return std::find(suffixes_.begin(), suffixes_.end(), x) != suffixes_.end();
  }

  // Asks whether a sidecar name fits the folder's length limit, not whether a sidecar exists. With
  // a limit of 255 bytes, a stem of 250 bytes can take a suffix of 5 bytes with its dot but none
  // of 6. Where no suffix fits, there is nothing to share.
  bool mayHaveSidecars(const std::string& stem) {
    return std::any_of(suffixes_.begin(), suffixes_.end(),
                       [&](const std::string& x) { return !lookupAnyForm(stem + x, true).tooLong(); });
  }

  // Both stems need room for the same suffix, since two captures share a sidecar only under one
  // suffix. Spellings of one name can differ in length, so one of them may fit where the other
  // does not.
  bool bothRepresentable(const std::string& a, const std::string& b) {
    for (const auto& x : suffixes_) {
      if (!lookupAnyForm(a + x, true).tooLong() && !lookupAnyForm(b + x, false).tooLong()) return true;
    }
    return false;
  }

  bool sidecarsExist(const std::string& stem) {
    if (auto it = exists_.find(stem); it != exists_.end()) return it->second;
    bool any = false;
    // The loop does not end at the first hit: each sidecar found goes into the scan's result,
    // which hasSidecarsScan compares between two passes.
    for (const auto& x : suffixes_) {
      Lookup answer = lookupAnyForm(stem + x, true);
      if (!answer.found()) continue;
      any = true;
      if (sidecars_) (*sidecars_)[stem + x] = answer.identity;
    }
    exists_[stem] = any;
    return any;
  }

  // 0 the same, 1 distinct, 2 cannot tell, 3 cannot tell and a doubt was seen.
  int compareStems(const std::string& a, const std::string& b, const std::vector<std::string>& tails) {
    // Looks for one ending that shows how the folder treats the two stems. Take "Shot" and "shot"
    // with the tail ".png": if both names find the same entry, the stems are one to this folder
    // and the answer is 0; if "Shot.png" exists and "shot.png" does not, they are distinct and the
    // answer is 1. An ending that neither stem has proves nothing, so the next one is tried.
    bool uncertain = false;
    std::vector<std::string> names = tails;
    names.insert(names.end(), suffixes_.begin(), suffixes_.end());
    for (const auto& x : names) {
      const bool suffix = isSuffix(x);
      Lookup first = lookupAnyForm(a + x, true);
      if (first.kind == Lookup::Case::nothing) {
        if (lookupAnyForm(b + x, false).found()) return 1;
        continue;
      }
      Lookup second = lookupAnyForm(b + x, false);
      if (first.tooLong()) {
        // An existing file that cannot be looked up under the other stem is a doubt. For a sidecar
        // suffix it is not, since a name too long for one stem cannot be a sidecar of both.
        if (second.found() && !suffix) uncertain = true;
        continue;
      }
      if (second.kind == Lookup::Case::nothing) return 1;
      if (second.tooLong()) {
        if (!suffix) uncertain = true;
        continue;
      }
      int same = sameEntry(a + x, first.identity, b + x, second.identity);
      if (same == 2) {
        uncertain = true;
        continue;
      }
      if (same == 0) return 1;
      // The folder takes both stems for one, but that matters only if some sidecar name fits both;
      // otherwise they count as distinct.
      return bothRepresentable(a, b) ? 0 : 1;
    }
    // No ending decided it. The caller learns whether a doubt was met on the way, because 2 is
    // treated as not shared while 3 can stop the scan.
    if (bothRepresentable(a, b)) return uncertain ? 3 : 2;
    return 1;
  }

  const Directory& directory() const { return directory_; }

private:
  const Directory& directory_;
  std::vector<std::string> suffixes_;
  std::map<std::string, Identity>* sidecars_;
  std::unordered_map<std::string, Lookup> known_;
  std::unordered_map<std::string, bool> exists_;
};

// Stands in for a lookup when the listed name is too long to ask for. The listing gives no link
// count, so 1 is assumed, and an unknown entry type counts as a regular file so that mayBeMedia
// still examines it.
Identity listedIdentity(const Directory& directory, std::uint64_t inode, unsigned char type) {
  std::uint16_t mode = S_IFREG;
  switch (type) {
    case DT_FIFO:
      mode = S_IFIFO;
      break;
    case DT_CHR:
      mode = S_IFCHR;
      break;
    case DT_DIR:
      mode = S_IFDIR;
      break;
    case DT_BLK:
      mode = S_IFBLK;
      break;
    case DT_LNK:
      mode = S_IFLNK;
      break;
    case DT_SOCK:
      mode = S_IFSOCK;
      break;
    default:
      break;
  }
  return {directory.device, inode, 1, mode};
}

// Whether a listed entry may be a capture of the kind; doubts answer yes.
bool mayBeMedia(const Directory& directory, const std::string& name, const Identity& identity, CaptureItem::Kind kind) {
  // The name decides where it can. One that is not valid UTF-8 is not asked for its kind, so the
  // type or the content of the entry has to answer.
  std::optional<CaptureItem::Kind> named;
  bool known = false;
  if (UnicodeForms::isValidUtf8(name)) {
    named = CaptureStore::kindByNameOrType(std::filesystem::path("/" + name));
    known = named.has_value();
  }
  // A link is not followed: its name decides, and a link whose name tells no kind counts as a
  // possible capture.
  if (identity.type == S_IFLNK) return !known || named == kind;
  if (identity.type != S_IFREG) return false;
  if (known) return named == kind;

  const FolderAccess& access = directory.access();
  // O_NONBLOCK keeps the open from hanging if a pipe has taken the file's place since the lookup,
  // and O_NOFOLLOW refuses a link put there.
  const FileDescriptor descriptor(
      access.openAt(directory.descriptor.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  // An entry that has vanished is no capture; one that exists but cannot be opened may be.
  if (!descriptor.isOpen()) return errno != ENOENT;
  struct ::stat status {};
  bool answer = true;
  // The content counts only if the opened file is still the entry that was looked up. If it was
  // replaced meanwhile, the answer stays yes.
  if (access.fstat(descriptor.get(), &status) == 0 && static_cast<std::uint64_t>(status.st_dev) == identity.device &&
      static_cast<std::uint64_t>(status.st_ino) == identity.inode && S_ISREG(status.st_mode)) {
    auto type = CaptureStore::imageTypeOfDescriptor(descriptor.get(), status.st_size);
    if (type.kind == CaptureStore::ImageType::Case::unreadable) {
      answer = true;
    } else if (type.kind == CaptureStore::ImageType::Case::type &&
               CaptureStore::readableImageTypes().contains(type.name)) {
      answer = kind == CaptureItem::Kind::image;
    } else {
      // The content is not a readable image type. If a byte can be read, or the file proves empty,
      // it is no capture; a failing read leaves the doubt and answers yes.
      char byte = 0;
      long count = -1;
      do {
        count = access.pread(descriptor.get(), &byte, 1, 0);
      } while (count < 0 && errno == EINTR);
      answer = count < 0;
    }
  }
  return answer;
}

// Folds ASCII letters alone, independent of the locale: 'A' is 65 and becomes 97, 'a'. The bytes
// of other letters stay as they are.
char foldedLetter(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool foldedBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether char is signed or not.
    // Sorting, inserting and searching in byFoldedName all have to use this one order.
    return static_cast<unsigned char>(foldedLetter(x)) < static_cast<unsigned char>(foldedLetter(y));
  });
}

bool foldedBegins(std::string_view name, std::string_view head) {
  return name.size() >= head.size() && std::equal(head.begin(), head.end(), name.begin(),
                                                  [](char a, char b) { return foldedLetter(a) == foldedLetter(b); });
}

// Listed names that begin like the media file's stems, with their candidate stems; kept for
// an unchanged listing.
class ListedCuts {
public:
  explicit ListedCuts(const Listing& listing) : listing_(listing) {}

  const std::vector<std::pair<std::size_t, std::vector<std::string>>>& found(const std::vector<std::string>& heads,
                                                                             const std::vector<std::string>& skipped) {
    // assess uses one object for all media files of a folder, so equal heads and skipped names
    // reuse the last result. The returned reference holds until a call with other arguments
    // replaces it, and the listing must not change in between.
    if (cached_ && heads == heads_ && skipped == skipped_) return found_;
    heads_ = heads;
    skipped_ = skipped;
    found_.clear();
    std::vector<std::size_t> indexes;
    std::vector<SidecarStem::ListedName> names;
    for (std::size_t index : listing_.beginningWith(heads)) {
      std::string_view name = listing_.name(index);
      if (std::find(skipped.begin(), skipped.end(), name) != skipped.end()) continue;
      indexes.push_back(index);
      names.push_back({std::string(name)});
    }
    auto stems = SidecarStem::cachedCandidateStems(names);
    // indexes and names were filled together, so stems[position] belongs to indexes[position].
    // Names without candidate stems are dropped.
    for (std::size_t position = 0; position < indexes.size(); ++position) {
      if (stems[position]) found_.emplace_back(indexes[position], std::move(*stems[position]));
    }
    cached_ = true;
    return found_;
  }

private:
  const Listing& listing_;
  bool cached_ = false;
  std::vector<std::string> heads_;
  std::vector<std::string> skipped_;
  std::vector<std::pair<std::size_t, std::vector<std::string>>> found_;
};

// Drops an unfinished percent escape from the end: "a%" and "a%4" become "a", while "a%41" stays
// whole. The shorter head also finds listed names that go on differently after that point.
std::string withoutPercentTail(const std::string& stem) {
  if (!stem.empty() && stem.back() == '%') return stem.substr(0, stem.size() - 1);
  if (stem.size() >= 2 && stem[stem.size() - 2] == '%' && std::isxdigit(static_cast<unsigned char>(stem.back()))) {
    return stem.substr(0, stem.size() - 2);
  }
  return stem;
}

Listing listOrStop(const std::filesystem::path& folder, const FolderAccess& access) {
  Listing listing;
  // Captures folders hold thousands of names; growing from nothing would copy the buffers
  // over and over.
  listing.nameBytes.reserve(1 << 18);
  listing.nameEnds.reserve(1 << 13);
  listing.types.reserve(1 << 13);
  listing.inodes.reserve(1 << 13);
  bool complete = access.list(folder.c_str(), [&](std::string_view name, unsigned char type, std::uint64_t inode) {
    if (name.empty() || name == "." || name == "..") return;
    listing.add(name, type, inode);
  });
  // A listing that broke off may lack the very name that shares the sidecars, so it counts as a
  // failure and not as a short folder.
  if (!complete) stopUnavailable();
  return listing;
}

// One scan of one folder for one media file.
class Scan {
public:
  Scan(const std::filesystem::path& media, CaptureItem::Kind kind, const std::optional<std::filesystem::path>& present,
       const std::filesystem::path& folder, const Listing& listing, const std::vector<std::string>& extraTails,
       ListedCuts& cuts, const FolderAccess& access)
      : kind_(kind),
        listing_(listing),
        cuts_(cuts),
        directory_(folder, access),
        lookups_(directory_, suffixesWithDot(kind), &result_.sidecars) {
    mediaName_ = lastPathComponentBytes(media);
    mediaStem_ = SidecarStem::stem(mediaName_);
    mediaTail_ = SidecarStem::tail(mediaName_);
    variants_ = SidecarStem::candidateStems(mediaName_, true);
    // The media file may lie elsewhere at the moment than the URL it is judged for; without such a
    // place it is taken to be at the media URL itself.
    presentURL_ = present.value_or(media);
    presentInFolder_ = sameFolder(folderOf(presentURL_), folder, access);
    presentName_ = lastPathComponentBytes(presentURL_);
    struct ::stat status {};
    if (access.lstat(presentURL_.c_str(), &status) == 0) {
      presentIdentity_ = identityOf(status);
    } else if (!meansAbsentHere(errno)) {
      stopUnavailable();
    }
    // Position 0 is the media file's own stem and the later positions are its variants; judge
    // depends on this order.
    stems_.push_back(mediaStem_);
    stems_.insert(stems_.end(), variants_.begin(), variants_.end());
    // Tails from earlier passes are probed again, so a file renamed between two listings is still
    // looked for. Duplicates do no harm, since probeDirectly tries each tail once for a stem.
    tails_ = listing.tails;
    tails_.insert(tails_.end(), extraTails.begin(), extraTails.end());
    tails_.push_back(mediaTail_);
  }

  // The order matters: probeTooLong works on the tails that probeDirectly found too long to look
  // up. A scan that stops early leaves its claims incomplete, which is enough once sharing is
  // known.
  ScanResult run() {
    // Each step stops the scan once sharing is found.
    if (!probeDirectly() && !probeListedCuts()) probeTooLong();
    return result_;
  }

private:
  // The name that was probed and what the folder found under it, for the case that the listed
  // entry cannot be looked up itself.
  struct Fallback {
    std::string name;
    Identity identity;
  };

  // Each returns true when the scan has found sharing and stops.
  bool probeDirectly() {
    // For "a.png" in a folder that also lists "A.jpg", the tail ".jpg" makes the probe "a.jpg". A
    // folder that ignores case finds the entry, and its inode leads back to the listed name
    // "A.jpg"; a folder that minds case finds nothing.
    for (std::size_t position = 0; position < stems_.size(); ++position) {
      const std::string& stem = stems_[position];
      std::unordered_set<std::string> tried;
      for (const auto& tail : tails_) {
        if (!tried.insert(tail).second) continue;
        std::string name = stem + tail;
        Lookup answer = directory_.lookup(name);
        if (answer.tooLong()) {
          tooLongTails_[position].push_back(tail);
          continue;
        }
        if (!answer.found()) continue;
        const auto& entries = entriesWithInode(answer.identity.inode);
        // The folder knows the name, but the listing has no entry with this inode, as when the
        // file came after the listing was read. The probed name is then claimed itself.
        if (entries.empty()) {
          recordClaim(name, answer.identity, false);
          if (result_.shared) return true;
          continue;
        }
        // Hard links give several listed names for one inode, and each of them may be another
        // capture.
        for (std::size_t entry : entries) {
          if (judge(entry, position, Fallback{name, answer.identity})) return true;
        }
      }
    }
    return false;
  }

  bool probeListedCuts() {
    // Works from the other side: it takes listed names that may read sidecars under a shortened or
    // changed stem, and asks whether one of those candidate stems meets a stem of this media file.
    std::vector<std::string> heads;
    for (const auto& stem : stems_) heads.push_back(withoutPercentTail(stem));
    std::vector<std::string> skipped{mediaName_};
    if (presentInFolder_) skipped.push_back(presentName_);
    for (const auto& [index, candidates] : cuts_.found(heads, skipped)) {
      std::string name(listing_.name(index));
      bool answered = false;
      bool uncertain = false;
      for (const auto& sigma : candidates) {
        if (sigma == mediaStem_) {
          answered = lookups_.mayHaveSidecars(mediaStem_);
        } else {
          int compared = lookups_.compareStems(mediaStem_, sigma, {mediaTail_});
          answered = compared == 0;
          uncertain = uncertain || compared == 3;
        }
        if (answered) break;
        for (const auto& variant : variants_) {
          // A variant matters here only while sidecars exist under it; the media file's own stem
          // counts without that condition.
          if (!lookups_.sidecarsExist(variant)) continue;
          if (sigma == variant) {
            answered = lookups_.mayHaveSidecars(variant);
          } else {
            int compared = lookups_.compareStems(variant, sigma, {});
            answered = compared == 0;
            uncertain = uncertain || compared == 3;
          }
          if (answered) break;
        }
        if (answered) break;
      }
      // Neither a match nor a doubt was found, so the entry cannot reach these sidecars.
      if (!answered && !uncertain) continue;
      Lookup answer = lookups_.lookup(name, true);
      // The entry has gone since the listing was read.
      if (answer.kind == Lookup::Case::nothing) continue;
      Identity identity =
          answer.found() ? answer.identity : listedIdentity(directory_, listing_.inodes[index], listing_.types[index]);
      if (!mayBeMedia(directory_, name, identity, kind_)) continue;
      // The stems could not be told apart and the entry may be a capture, so the scan refuses with
      // this name instead of answering no.
      if (!answered) stopIncomparable(name);
      recordClaim(name, identity, true);
      if (result_.shared) return true;
    }
    return false;
  }

  bool probeTooLong() {
    // A name too long to look up in this spelling may still exist in a shorter one. Listed entries
    // with such a tail are therefore judged directly, with no probed name to fall back on.
    for (const auto& [position, tails] : tooLongTails_) {
      for (std::size_t index = 0; index < listing_.count(); ++index) {
        std::string tail = SidecarStem::tail(listing_.name(index));
        if (std::find(tails.begin(), tails.end(), tail) == tails.end()) continue;
        if (judge(index, position, std::nullopt)) return true;
      }
    }
    return false;
  }

  const std::vector<std::size_t>& entriesWithInode(std::uint64_t inode) {
    // The index is built at the first call and kept, so a folder of thousands of names is walked
    // once and not for each probe that finds something.
    if (!inodeIndex_) {
      inodeIndex_.emplace();
      for (std::size_t index = 0; index < listing_.count(); ++index)
        (*inodeIndex_)[listing_.inodes[index]].push_back(index);
    }
    // Static, because the function returns a reference and a local vector would be gone by then.
    static const std::vector<std::size_t> none;
    auto it = inodeIndex_->find(inode);
    return it == inodeIndex_->end() ? none : it->second;
  }

  // Decides one listed entry met under stem number `position`; true when the scan stops.
  bool judge(std::size_t index, std::size_t position, const std::optional<Fallback>& fallback) {
    const std::string& stem = stems_[position];
    std::string name(listing_.name(index));
    std::string sigma = SidecarStem::stem(name);
    std::string tau = SidecarStem::tail(name);

    // Prefers the answer the probe already gave, then asks for the listed name. If that name is
    // too long, the listing's own data serve; if it is gone, the probed name takes its place.
    auto identityOfEntry = [&]() -> std::optional<std::pair<std::string, Identity>> {
      if (fallback && name == fallback->name) return std::pair{name, fallback->identity};
      Lookup answer = lookups_.lookup(name, true);
      if (answer.found()) return std::pair{name, answer.identity};
      if (answer.tooLong()) {
        return std::pair{name, listedIdentity(directory_, listing_.inodes[index], listing_.types[index])};
      }
      if (fallback) return std::pair{fallback->name, fallback->identity};
      return std::nullopt;
    };

    // The media file's own entry is noted as a claim, so that passes can be compared, but
    // recordClaim does not count it as sharing.
    if (presentInFolder_ && name == presentName_) {
      auto entry = identityOfEntry();
      if (entry) recordClaim(entry->first, entry->second, false);
      return result_.shared;
    }
    bool comparable = true;
    if (sigma == stem) {
      if (!lookups_.mayHaveSidecars(stem)) return false;
    } else {
      // For the media file's own stem, its own tail is tried first because a file is likely to
      // exist under it; for a variant just the entry's tail is known.
      std::vector<std::string> tails =
          position == 0 ? std::vector<std::string>{mediaTail_, tau} : std::vector<std::string>{tau};
      int compared = lookups_.compareStems(stem, sigma, tails);
      // Distinct stems, and those left undecided without any doubt met, count as not shared. A 3
      // goes on and stops the scan below if the entry may be a capture.
      if (compared == 1 || compared == 2) return false;
      comparable = compared == 0;
    }
    auto entry = identityOfEntry();
    if (!entry) return false;
    if (entry->first != name) {
      // The listed name is gone; the probed name stands for it.
      recordClaim(entry->first, entry->second, false);
      return result_.shared;
    }
    if (!comparable) {
      if (mayBeMedia(directory_, name, entry->second, kind_)) stopIncomparable(name);
      return false;
    }
    // A variant is of interest only when a sidecar lies under it now.
    if (position != 0 && !lookups_.sidecarsExist(stem)) return false;
    recordClaim(name, entry->second, false);
    return result_.shared;
  }

  // Notes an entry that may be a capture and decides whether it is another one. An entry with the
  // media file's name, or with its inode and a single link, is the file itself. With more links,
  // equal link ids prove that too; if an id is missing, the entry counts as another capture.
  void recordClaim(const std::string& name, const Identity& identity, bool knownMedia) {
    if (!knownMedia && !mayBeMedia(directory_, name, identity, kind_)) return;
    result_.claims[name] = identity;
    if (presentInFolder_ && name == presentName_) return;
    if (presentIdentity_ && presentIdentity_->device == identity.device && presentIdentity_->inode == identity.inode) {
      if (presentIdentity_->links <= 1 && identity.links <= 1) return;
      auto entryLink = directory_.linkID(name, identity.inode);
      auto presentLink = directory_.linkIDOfPath(presentURL_, identity.inode);
      if (entryLink && presentLink && *entryLink == *presentLink) return;
    }
    result_.shared = true;
  }

  CaptureItem::Kind kind_;
  const Listing& listing_;
  ListedCuts& cuts_;
  // Declared before directory_ and lookups_: members are built in this order, and lookups_ keeps a
  // pointer into this result and a reference to directory_.
  ScanResult result_;
  Directory directory_;
  Lookups lookups_;
  std::string mediaName_;
  std::string mediaStem_;
  std::string mediaTail_;
  std::vector<std::string> variants_;
  std::filesystem::path presentURL_;
  bool presentInFolder_ = false;
  std::string presentName_;
  std::optional<Identity> presentIdentity_;
  std::vector<std::string> stems_;
  std::vector<std::string> tails_;
  // Keyed by the position in stems_; filled by probeDirectly and read by probeTooLong.
  std::map<std::size_t, std::vector<std::string>> tooLongTails_;
  std::optional<std::unordered_map<std::uint64_t, std::vector<std::size_t>>> inodeIndex_;
};

void checkOrStop(const std::filesystem::path& url, const FolderAccess& access) {
  if (auto failure = checkComparable(url, access)) throw Stop{*failure};
}

// Whether the folder ignores U+FEFF in names; nothing when it cannot tell.
std::optional<bool> ignoresByteOrderMarks(const std::filesystem::path& folder, const FolderAccess& access) {
  struct ::stat plain {};
  struct ::stat marked {};
  // Compares "folder/." with the same name behind a U+FEFF. Where the mark is ignored, both reach
  // the folder itself and have one inode; where it counts, the second name is absent.
  if (access.lstat((folder.native() + "/.").c_str(), &plain) != 0) return std::nullopt;
  if (access.lstat((folder.native() + "/\xEF\xBB\xBF.").c_str(), &marked) != 0) {
    if (SidecarFile::meansAbsent(errno)) return false;
    return std::nullopt;
  }
  return S_ISDIR(plain.st_mode) && S_ISDIR(marked.st_mode) && plain.st_dev == marked.st_dev &&
         plain.st_ino == marked.st_ino;
}

template <typename Work>
auto guarded(Work work) -> Answer<decltype(work())> {
  // Catches Stop alone; any other exception, such as a failed allocation, goes on to the caller.
  try {
    return work();
  } catch (const Stop& stop) {
    return stop.failure;
  }
}

bool hasSidecarsScan(const std::filesystem::path& media, CaptureItem::Kind kind,
                     const std::optional<std::filesystem::path>& present, const FolderAccess& access) {
  // Two ways lead to an answer. With a kept listing, the scan stands if the generation is the same
  // before and after it. Without one, the folder is listed anew until two passes in a row agree.
  checkOrStop(media, access);
  if (present) checkOrStop(*present, access);
  std::filesystem::path folder = folderOf(media);
  if (auto kept = KeptListing::now(folder, access)) {
    // A scan of the listing stands when no name changed while it ran.
    for (int pass = 0; kept && pass < 4; ++pass) {
      StagedLeftovers::sweepNamesNowAndThen(folder, kept->listing->staged);
      ListedCuts cuts(*kept->listing);
      const bool shared = Scan(media, kind, present, folder, *kept->listing, {}, cuts, access).run().shared;
      auto after = KeptListing::now(folder, access);
      if (after && after->generation == kept->generation) return shared;
      kept = std::move(after);
    }
    // Four passes each saw a change, so the folder is too busy for an answer. If the kept listing
    // was lost instead, the code below lists the folder itself.
    if (kept) stopUnavailable();
  }
  Listing listing = listOrStop(folder, access);
  // Staged files never count as captures, so removing those of killed writers changes no answer.
  StagedLeftovers::sweepNamesNowAndThen(folder, listing.staged);
  ListedCuts firstCuts(listing);
  ScanResult previous = Scan(media, kind, present, folder, listing, {}, firstCuts, access).run();
  std::vector<std::string> accumulated = listing.tails;
  for (int pass = 0; pass < 3; ++pass) {
    Listing again = listOrStop(folder, access);
    ListedCuts cuts(again);
    ScanResult result = Scan(media, kind, present, folder, again, accumulated, cuts, access).run();
    // Sharing has to show in two passes in a row, so an entry caught in the middle of a rename
    // does not decide alone.
    if (result.shared && previous.shared) return true;
    // Equal results are both unshared here, since two shared ones have returned above. Their
    // claims and sidecars agree as well, so nothing relevant changed between the passes.
    if (result == previous) return false;
    for (const auto& tail : again.tails) {
      if (std::find(accumulated.begin(), accumulated.end(), tail) == accumulated.end()) accumulated.push_back(tail);
    }
    previous = std::move(result);
  }
  // The first scan and three repeats brought no two that agree.
  stopUnavailable();
}

// Gives 0 when the names cannot share a sidecar, 1 when they do and 2 when it cannot tell. The
// order of arguments matters: b is looked up as an existing file, while a may be a name not yet in
// use.
int namesCollideOrStop(const std::filesystem::path& a, const std::filesystem::path& b, const FolderAccess& access) {
  std::filesystem::path folder = folderOf(a);
  if (!sameFolder(folder, folderOf(b), access)) return 0;
  std::string aName = lastPathComponentBytes(a);
  std::string bName = lastPathComponentBytes(b);
  std::string aStem = SidecarStem::stem(aName);
  std::string bStem = SidecarStem::stem(bName);
  std::string aTail = SidecarStem::tail(aName);
  std::string bTail = SidecarStem::tail(bName);
  // The kinds of the two files are not given, so the suffixes of both kinds are tried.
  std::vector<std::string> suffixes = suffixesWithDot(CaptureItem::Kind::image);
  for (auto& suffix : suffixesWithDot(CaptureItem::Kind::video)) suffixes.push_back(std::move(suffix));

  if (aStem == bStem) {
    Directory directory(folder, access);
    Lookups lookups(directory, suffixes, nullptr);
    for (const auto& suffix : suffixes) {
      if (!lookups.lookupAnyForm(aStem + suffix, true).tooLong()) return 1;
    }
    return 0;
  }
  struct ::stat status {};
  if (access.lstat(b.c_str(), &status) != 0) {
    // Without a file at b there is nothing to probe the folder with, and the differing stems are
    // taken as apart.
    if (SidecarFile::meansAbsent(errno)) return 0;
    stopUnavailable();
  }
  Identity bIdentity = identityOf(status);
  Directory directory(folder, access);
  Lookups lookups(directory, suffixes, nullptr);
  // Joins a's stem with b's tail. For "Shot.png" and "shot.jpg" it asks for "Shot.jpg": a folder
  // that ignores case finds b itself, another finds nothing or a different file.
  Lookup crossed = directory.lookup(aStem + bTail);
  if (crossed.kind == Lookup::Case::nothing) return 0;
  if (crossed.found()) {
    if (crossed.identity.device != bIdentity.device || crossed.identity.inode != bIdentity.inode) return 0;
    if (crossed.identity.links <= 1 && bIdentity.links <= 1) return 1;
    auto one = directory.linkID(aStem + bTail, bIdentity.inode);
    auto other = directory.linkIDOfPath(b, bIdentity.inode);
    if (!one || !other) return 2;
    return *one == *other ? 1 : 0;
  }
  // The crossed name was too long to look up, so the stems are compared under a's tail and the
  // sidecar suffixes instead.
  std::vector<std::string> names{aTail};
  names.insert(names.end(), suffixes.begin(), suffixes.end());
  for (const auto& x : names) {
    Lookup first = lookups.lookupAnyForm(aStem + x, true);
    Lookup second = lookups.lookupAnyForm(bStem + x, false);
    if ((first.found() && second.kind == Lookup::Case::nothing) ||
        (second.found() && first.kind == Lookup::Case::nothing)) {
      return 0;
    }
    if (!first.found() || !second.found()) continue;
    int same = lookups.sameEntry(aStem + x, first.identity, bStem + x, second.identity);
    if (same == 1) return lookups.bothRepresentable(aStem, bStem) ? 1 : 0;
    if (same == 0) return 0;
  }
  // No ending settled it, so the answer is a doubt, unless no sidecar name fits both stems.
  return lookups.bothRepresentable(aStem, bStem) ? 2 : 0;
}

}  // namespace

// Names lie end to end in one buffer. After "ab" and "cde" it holds "abcde" with the ends 2 and 5,
// so name 1 starts at 2 and has 3 bytes. Adding a name may move the buffer, so a view must not be
// kept across add.
std::string_view Listing::name(std::size_t index) const {
  auto start = index == 0 ? 0 : static_cast<std::size_t>(nameEnds[index - 1]);
  return std::string_view(nameBytes).substr(start, static_cast<std::size_t>(nameEnds[index]) - start);
}

bool Listing::hasTail(std::string_view tail) const {
  // Up to 63 tails are searched in line; from 64 on the set answers. addTail fills the set at the
  // same number, so the two limits must change together.
  if (tails.size() >= 64) return tailSet.contains(std::string(tail));
  return std::find(tails.begin(), tails.end(), tail) != tails.end();
}

void Listing::addTail(std::string_view tail) {
  if (hasTail(tail)) return;
  tails.emplace_back(tail);
  if (tails.size() == 64) {
    tailSet.insert(tails.begin(), tails.end());
  } else if (tails.size() > 64) {
    tailSet.emplace(tail);
  }
}

void Listing::add(std::string_view name, unsigned char type, std::uint64_t inode) {
  // A staged file is neither a capture nor a sidecar: it takes no part in the scan.
  if (StagedLeftovers::isStagedName(name)) {
    staged.emplace_back(name);
    return;
  }
  addTail(name.substr(SidecarStem::stemEnd(name)));
  nameBytes.append(name);
  // nameEnds, types and inodes grow together, as one index serves all three.
  nameEnds.push_back(static_cast<std::int64_t>(nameBytes.size()));
  types.push_back(type);
  inodes.push_back(inode);
  // The folded order is kept up from here on only if order() has built it; until then byFoldedName
  // stays as it is.
  if (!ordered) return;
  const auto added = static_cast<std::uint32_t>(count() - 1);
  const auto at = std::lower_bound(
      byFoldedName.begin(), byFoldedName.end(), name,
      [&](std::uint32_t index, std::string_view other) { return foldedBefore(this->name(index), other); });
  byFoldedName.insert(at, added);
}

void Listing::order() {
  byFoldedName.resize(count());
  for (std::size_t index = 0; index < count(); ++index) byFoldedName[index] = static_cast<std::uint32_t>(index);
  std::stable_sort(byFoldedName.begin(), byFoldedName.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return foldedBefore(name(a), name(b)); });
  ordered = true;
}

std::vector<std::size_t> Listing::beginningWith(const std::vector<std::string>& heads) const {
  std::vector<std::size_t> found;
  // Both ways give the same result, ascending indexes without repeats; the ordered one needs no
  // walk through all names.
  if (!ordered) {
    for (std::size_t index = 0; index < count(); ++index) {
      const std::string_view listed = name(index);
      if (std::any_of(heads.begin(), heads.end(),
                      [&](const std::string& head) { return foldedBegins(listed, head); })) {
        found.push_back(index);
      }
    }
    return found;
  }
  // Names that begin alike stand together in the folded order.
  for (const auto& head : heads) {
    auto at =
        std::lower_bound(byFoldedName.begin(), byFoldedName.end(), std::string_view(head),
                         [&](std::uint32_t index, std::string_view other) { return foldedBefore(name(index), other); });
    for (; at != byFoldedName.end() && foldedBegins(name(*at), head); ++at) found.push_back(*at);
  }
  // Heads can overlap: "a" and "ab" both find "abc", which must come out once.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

Answer<bool> Assessment::answer(const std::filesystem::path& media) const {
  auto it = answers.find(media);
  // A URL that was not assessed gives a failure and not a "no", which a caller could take for
  // leave to remove sidecars.
  if (it == answers.end()) return ScanFailure::temporarilyUnavailable();
  return it->second;
}

std::vector<std::filesystem::path> sidecarURLs(const std::filesystem::path& media, CaptureItem::Kind kind) {
  return SidecarStem::candidateSidecarURLs(media, SidecarStem::suffixes(kind));
}

Answer<bool> hasSidecars(const std::filesystem::path& media, CaptureItem::Kind kind,
                         const std::optional<std::filesystem::path>& present, const FolderAccess& access) {
  return guarded([&] { return hasSidecarsScan(media, kind, present, access); });
}

Answer<Assessment> assess(const std::vector<std::filesystem::path>& media, CaptureItem::Kind kind,
                          const std::optional<std::filesystem::path>& present, const FolderAccess& access) {
  // One listing serves all media files of a folder. There is no second pass as in hasSidecars, and
  // one failing file or folder fails the whole call.
  return guarded([&] {
    for (const auto& url : media) checkOrStop(url, access);
    if (present) checkOrStop(*present, access);
    std::vector<std::pair<std::filesystem::path, std::vector<std::filesystem::path>>> groups;
    for (const auto& url : media) {
      std::filesystem::path folder = folderOf(url);
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& group) { return group.first == folder; });
      if (it == groups.end()) {
        groups.push_back({folder, {url}});
      } else {
        it->second.push_back(url);
      }
    }
    Assessment assessment;
    for (const auto& [folder, urls] : groups) {
      // listed may refer into this value, so it has to live as long as the scans below.
      const auto kept = KeptListing::now(folder, access);
      const Listing listing = kept ? Listing() : listOrStop(folder, access);
      const Listing& listed = kept ? *kept->listing : listing;
      ListedCuts cuts(listed);
      for (const auto& url : urls) {
        assessment.answers[url] = Scan(url, kind, present, folder, listed, {}, cuts, access).run().shared;
      }
    }
    return assessment;
  });
}

Answer<int> namesCollide(const std::filesystem::path& a, const std::filesystem::path& b, const FolderAccess& access) {
  return guarded([&] { return namesCollideOrStop(a, b, access); });
}

Answer<int> shareSidecars(const std::filesystem::path& a, const std::filesystem::path& b, const FolderAccess& access) {
  return namesCollide(a, b, access);
}

// A failure also comes out as 0, so 0 does not prove that the names are apart. A caller that must
// know the difference uses namesCollide, after checking both names with checkComparable.
int mayShareSidecars(const std::filesystem::path& a, const std::filesystem::path& b, const FolderAccess& access) {
  if (checkComparable(a, access) || checkComparable(b, access)) return 0;
  auto answer = namesCollide(a, b, access);
  return std::holds_alternative<int>(answer) ? std::get<int>(answer) : 0;
}

std::optional<ScanFailure> checkComparable(const std::filesystem::path& url, const FolderAccess& access) {
  std::string name = lastPathComponentBytes(url);
  // A name that is not UTF-8 cannot be compared as text with any other; refusing is safer
  // than repairing it into a spelling that another file may also have.
  if (!UnicodeForms::isValidUtf8(name)) return ScanFailure::nameCannotBeCompared(UnicodeForms::repairedUtf8(name));
  // Two U+FEFF marks, six bytes in UTF-8. Other valid names pass without touching the disk; for
  // these the folder is asked, and the name is refused where it ignores the marks.
  static const std::string twoMarks = "\xEF\xBB\xBF\xEF\xBB\xBF";
  if (!name.starts_with(twoMarks)) return std::nullopt;
  auto ignores = ignoresByteOrderMarks(folderOf(url), access);
  if (!ignores) return ScanFailure::temporarilyUnavailable();
  if (*ignores) return ScanFailure::nameCannotBeCompared(name);
  return std::nullopt;
}

Answer<Listing> listFolder(const std::filesystem::path& folder, const FolderAccess& access) {
  return guarded([&] { return listOrStop(folder, access); });
}

}  // namespace Vorell::CaptureSidecars
