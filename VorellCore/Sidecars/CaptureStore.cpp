/*
 * Decides which files in a folder count as captures, lists them newest first, finds free names for
 * new ones and moves finished files to those names. A new PNG is first written under a hidden name
 * in the captures folder; newCaptureURL then picks a name free for the media file and its
 * sidecars, and the staged file moves there without replacing anything. Choosing a name reserves
 * nothing, so the move settles a race, and a name lost meanwhile sends control back to the
 * chooser. Kinds come from the extension tables first, then the MIME database and, in kindOfFile
 * alone, the file's own bytes.
 */
#include "VorellCore/Sidecars/CaptureStore.h"

#include "VorellCore/Diagnostics/DiagnosticReport.h"
#include "VorellCore/Files/FileDescriptor.h"
#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Phrases/SystemErrorWords.h"
#include "VorellCore/Sidecars/CaptureNaming.h"
#include "VorellCore/Sidecars/SidecarFile.h"
#include "VorellCore/Sidecars/SidecarStem.h"
#include "VorellCore/Sidecars/StagedLeftovers.h"

#include <QDir>
#include <QIODevice>
#include <QImageReader>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace Vorell {

namespace {

// The extension as file URLs define it: after the last dot of the name, when that dot is
// neither its first nor its last character; lower-cased for the tables.
std::string lowercaseExtension(const std::filesystem::path& url) {
  std::string name = lastPathComponentBytes(url);
  std::size_t dot = name.rfind('.');
  // "Shot.old.PNG" goes on with "PNG", while ".png", "Shot." and "Shot" all give an empty string,
  // which callers treat as no known kind.
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
  std::string extension = name.substr(dot + 1);
  // ASCII letters alone are changed, whatever the locale: 'P' (80) becomes 'p' (112), and the
  // bytes of a UTF-8 sequence pass through untouched.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return extension;
}

// A listing of a path where nothing is: no error, just no captures.
bool meansAbsentFolder(int errorNumber) {
  return errorNumber == ENOENT || errorNumber == ENOTDIR;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Reads a file through its descriptor with pread, so the descriptor's own offset never moves.
class PositionalDevice : public QIODevice {
public:
  // Takes the descriptor over by move. The length is fixed here, so bytes appended to the file
  // later are not seen.
  PositionalDevice(FileDescriptor descriptor, qint64 length) : descriptor_(std::move(descriptor)), length_(length) {}
  // Random access lets the format detection go back to the start after looking at the first bytes.
  bool isSequential() const override { return false; }
  qint64 size() const override { return length_; }

protected:
  qint64 readData(char* data, qint64 most) override {
    qint64 at = pos();
    if (at >= length_) return 0;
    // Clamped to the length given at construction: with length 100, position 90 and a request for
    // 16 bytes, 10 are asked for.
    qint64 wanted = std::min(most, length_ - at);
    for (;;) {
      ssize_t count = ::pread(descriptor_.get(), data, static_cast<std::size_t>(wanted), at);
      // A signal that interrupts the read before any data arrives is no failure, so the same range
      // is asked for again.
      if (count < 0 && errno == EINTR) continue;
      // A failed read delivers nothing, as the end of the data would.
      return count < 0 ? 0 : count;
    }
  }
  // Refuses every write; the device exists for reading alone.
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  FileDescriptor descriptor_;
  qint64 length_;
};

// Turns Qt's format name into a MIME name through an invented file name: "png" is looked up as
// "x.png" and gives "image/png". MatchExtension keeps the lookup to the name, so no such file has
// to exist.
std::string mimeTypeOfFormat(const QByteArray& format) {
  QMimeDatabase types;
  QMimeType type = types.mimeTypeForFile(QStringLiteral("x.") + QString::fromLatin1(format.toLower()),
                                         QMimeDatabase::MatchExtension);
  // The database answers with its default type for an extension it does not know; the name is then
  // built from the format itself, so that it can still be compared with readableImageTypes.
  if (type.isDefault()) return "image/" + format.toLower().toStdString();
  return type.name().toStdString();
}

}  // namespace

// Entries must be in lower case and without the dot, since they are compared with what
// lowercaseExtension returns. Both kindOf and the folder listing read this table, so an extension
// added here appears in both.
const std::vector<std::string>& CaptureStore::imageExtensions() {
  static const std::vector<std::string> list{"png", "jpg", "jpeg", "heic", "heif", "tiff", "tif", "gif", "bmp", "webp"};
  return list;
}

// Looked up after the image table, so an extension entered in both would count as an image.
const std::vector<std::string>& CaptureStore::videoExtensions() {
  static const std::vector<std::string> list{"mp4", "mov", "m4v"};
  return list;
}

const std::set<std::string>& CaptureStore::readableImageTypes() {
  // Gathered from Qt's image plugins at the first call and kept for the life of the process.
  static const std::set<std::string> types = [] {
    std::set<std::string> names;
    for (const auto& type : QImageReader::supportedMimeTypes()) names.insert(type.toStdString());
    return names;
  }();
  return types;
}

// Judges by the name alone and never touches the disk, so the file need not exist; newCaptureURL
// relies on that when it asks about an invented name.
std::optional<CaptureItem::Kind> CaptureStore::kindOf(const std::filesystem::path& url) {
  std::string extension = lowercaseExtension(url);
  if (extension.empty()) return std::nullopt;
  if (contains(imageExtensions(), extension)) return CaptureItem::Kind::image;
  if (contains(videoExtensions(), extension)) return CaptureItem::Kind::video;
  return std::nullopt;
}

bool CaptureStore::isVideo(const std::filesystem::path& url) {
  // An unknown extension gives an empty optional, which equals no kind, so the answer is false for
  // it as for an image.
  return kindOf(url) == CaptureItem::Kind::video;
}

// Widens kindOf to extensions outside the tables that the MIME database links to an image type Qt
// can read. This second step yields images or nothing: a video is recognised by the table alone.
std::optional<CaptureItem::Kind> CaptureStore::kindByNameOrType(const std::filesystem::path& url) {
  if (auto kind = kindOf(url)) return kind;
  std::string extension = lowercaseExtension(url);
  if (extension.empty()) return std::nullopt;
  QMimeDatabase types;
  QMimeType type =
      types.mimeTypeForFile(QStringLiteral("x.") + QString::fromUtf8(extension.c_str()), QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return std::nullopt;
  const auto& readable = readableImageTypes();
  if (readable.contains(type.name().toStdString())) return CaptureItem::Kind::image;
  // The database may know a type under another main name than the one Qt's image plugins report,
  // so its aliases are tried too.
  for (const auto& alias : type.aliases()) {
    if (readable.contains(alias.toStdString())) return CaptureItem::Kind::image;
  }
  return std::nullopt;
}

// Asks the file system before believing the name, and opens the file only when the name says
// nothing. A folder called "trip.png" is therefore no capture, while a PNG without any extension
// is one.
std::optional<CaptureItem::Kind> CaptureStore::kindOfFile(const std::filesystem::path& url, const FileCalls& calls) {
  auto byName = kindByNameOrType(url);
  struct ::stat status {};
  // A file that is absent has no kind. Any other error leaves the question open, and the answer by
  // name stands.
  if (calls.stat(url.c_str(), &status) != 0) return SidecarFile::meansAbsent(errno) ? std::nullopt : byName;
  // stat follows links, so a link to a regular file passes here.
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  if (byName) return byName;
  // The name may have come to mean a FIFO since the stat; O_NONBLOCK keeps the open from waiting
  // for a writer.
  const FileDescriptor descriptor(calls.open(url.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!descriptor.isOpen()) return std::nullopt;
  struct ::stat opened {};
  // Checks the opened file itself, because the earlier stat described whatever the name meant at
  // that moment. The size passed on below comes from this reading as well.
  if (calls.fstat(descriptor.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return std::nullopt;
  ImageType type = imageTypeOfDescriptor(descriptor.get(), opened.st_size);
  if (type.kind == ImageType::Case::type && readableImageTypes().contains(type.name)) return CaptureItem::Kind::image;
  return std::nullopt;
}

// Recognises the format from content. `unreadable` means that the descriptor could not be
// duplicated or the device not opened; empty data and unrecognised bytes give `none`, and so does
// a failed read, which the device reports as the end of the data.
CaptureStore::ImageType CaptureStore::imageTypeOfDescriptor(int descriptor, std::int64_t length) {
  if (length <= 0) return {ImageType::Case::none, {}};
  // The device takes ownership of a descriptor, so it gets a duplicate and the caller keeps its
  // own. Duplicates share one file offset, which is why the device reads with pread.
  FileDescriptor duplicate(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
  if (!duplicate.isOpen()) return {ImageType::Case::unreadable, {}};
  PositionalDevice device(std::move(duplicate), length);
  if (!device.open(QIODevice::ReadOnly)) return {ImageType::Case::unreadable, {}};
  QByteArray format = QImageReader::imageFormat(&device);
  if (format.isEmpty()) return {ImageType::Case::none, {}};
  return {ImageType::Case::type, mimeTypeOfFormat(format)};
}

namespace {

std::filesystem::path picturesFolder() {
  QStringList places = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
  if (!places.isEmpty()) return std::filesystem::path(places.first().toStdString());
  // Used when Qt reports no pictures location at all.
  return std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString()) /
         "Pictures";
}

// lstat of each name in turn: true at the first that exists (a dangling link too).
CaptureStore::Result<bool> anyPresent(const std::vector<std::filesystem::path>& urls) {
  for (const auto& url : urls) {
    struct ::stat status {};
    if (::lstat(url.c_str(), &status) == 0) return true;
    // An error other than absence leaves it unknown whether the name is free, so the search stops
    // instead of counting it as free.
    if (!SidecarFile::meansAbsent(errno)) return CaptureStore::Failure::posix(errno);
  }
  return false;
}

// The media file comes first, then each place its edits may be, so one call of anyPresent answers
// for the whole set.
std::vector<std::filesystem::path> mediaAndSidecars(const std::filesystem::path& url, CaptureItem::Kind kind) {
  std::vector<std::filesystem::path> urls{url};
  auto sidecars = CaptureSidecars::sidecarURLs(url, kind);
  urls.insert(urls.end(), sidecars.begin(), sidecars.end());
  return urls;
}

// Carries the error both as a number and as text: the plain description prefers the text, the one
// in the interface language prefers the number.
CaptureStore::Failure writeFailure(int errorNumber, std::string detail) {
  return {CaptureStore::Failure::Case::write, errorNumber, {}, std::move(detail)};
}

// Moves a finished file to the name the chooser gives, never over a file that appears under
// that name meanwhile: the chooser is asked again, and it sees the name taken. Dropping the
// staged file on a failure removes it.
CaptureStore::Result<std::filesystem::path> publishStaged(
    StagedFile& finished, const std::function<CaptureStore::Result<std::filesystem::path>()>& chooseURL) {
  // There is no limit on attempts. The loop ends with a successful move, a failure of the chooser
  // or a move error other than EEXIST, so the chooser must give a different name once the last one
  // is taken.
  for (;;) {
    auto chosen = chooseURL();
    if (std::holds_alternative<CaptureStore::Failure>(chosen)) return chosen;
    const auto& url = std::get<std::filesystem::path>(chosen);
    // A folder that could not be flushed still holds the capture; only a power cut could lose it.
    const auto placed = finished.moveTo(url, StagedFile::Replacing::never);
    if (placed.moved()) return url;
    // Something took the name after it was chosen; the next choice sees it.
    if (placed.moveError == EEXIST) continue;
    return writeFailure(placed.moveError, std::strerror(placed.moveError));
  }
}

// A hidden name, so that the listing never shows the picture while it is being written:
// ".vorell-capture-" and six letters or digits.
std::string stagedCaptureName() {
  static constexpr std::string_view characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = "." + SidecarStem::productWords().front() + "-capture-";
  for (int count = 0; count < 6; ++count) {
    // bounded(62) gives 0 to 61, so the index stays inside the 62 characters. Six of them make
    // about 57 billion names, and a clash is handled by stageCapture.
    name += characters[QRandomGenerator::global()->bounded(static_cast<quint32>(characters.size()))];
  }
  return name;
}

// Gives the open staged file, or the errno of the failure. A clash of names is retried up to the
// hundredth attempt, whose EEXIST is returned; other errors are returned at once.
std::variant<StagedFile, int> stageCapture(const std::filesystem::path& folder, const TransactionCalls& calls) {
  for (int attempt = 1;; ++attempt) {
    auto created = StagedFile::create(folder / stagedCaptureName(), calls);
    // A name left by an earlier write is passed over, as a temporary-file maker does.
    const auto* error = std::get_if<int>(&created);
    if (error == nullptr || *error != EEXIST || attempt == 100) return created;
  }
}

}  // namespace

std::string CaptureStore::Failure::description() const {
  switch (kind) {
    case Case::posix:
      return std::strerror(errorNumber);
    case Case::scan:
      if (scan.kind == CaptureSidecars::ScanFailure::Case::nameCannotBeCompared) {
        return "The name “" + scan.file + "” cannot be compared safely in the captures folder";
      }
      return "The captures folder cannot be examined now";
    case Case::folderNotCreatable:
      return "The captures folder could not be made: " + detail;
    case Case::write:
      return detail.empty() ? std::string(std::strerror(errorNumber)) : detail;
    case Case::folderNotUsable:
      return "Captures cannot be kept in this folder: " + std::string(std::strerror(errorNumber));
  }
  // Reached only by a value outside the enumeration, since every case above returns.
  return {};
}

std::string CaptureStore::Failure::description(InterfaceLanguage language,
                                               const std::filesystem::path& captures) const {
  const std::string shown = DiagnosticReport::maskHome(captures.string(), QDir::homePath().toStdString());
  // The errno says it in the interface language; a detail without one is all there is.
  const std::string system = errorNumber != 0 || detail.empty() ? systemErrorWords(errorNumber, language) : detail;
  switch (kind) {
    case Case::posix:
      return phrase("無法讀取擷取資料夾 " + shown + "：" + system,
                    "The captures folder " + shown + " could not be read: " + system, language);
    case Case::scan:
      if (scan.kind == CaptureSidecars::ScanFailure::Case::nameCannotBeCompared) {
        return phrase("擷取資料夾 " + shown + " 裡的名稱「" + scan.file + "」無法安全比對",
                      "In the captures folder " + shown + ", the name “" + scan.file + "” cannot be compared safely",
                      language);
      }
      return phrase("現在無法檢查擷取資料夾 " + shown, "The captures folder " + shown + " cannot be examined now",
                    language);
    case Case::folderNotCreatable:
      return phrase("無法建立擷取資料夾 " + shown + "：" + system,
                    "The captures folder " + shown + " could not be made: " + system, language);
    case Case::write:
      return phrase("無法把擷取寫進 " + shown + "：" + system,
                    "The capture could not be written into " + shown + ": " + system, language);
    case Case::folderNotUsable:
      return phrase("擷取無法存放在 " + shown + "：" + system, "Captures cannot be kept in " + shown + ": " + system,
                    language);
  }
  return {};
}

std::filesystem::path CaptureStore::defaultFolder() {
  // Only builds the path; createFolder makes the folder when a capture needs it.
  return picturesFolder() / "Vorell";
}

std::filesystem::path CaptureStore::earlierDefaultFolder() {
  return picturesFolder() / "Orbek";
}

std::optional<CaptureStore::Failure> CaptureStore::createFolder() const {
  std::error_code error;
  // Makes missing parents too and reports no error for a folder that is already there, so it can
  // be called before every save.
  std::filesystem::create_directories(folder, error);
  if (!error) return std::nullopt;
  return Failure{Failure::Case::folderNotCreatable, error.value(), {}, error.message()};
}

// Tests a folder by creating a file in it, without making the folder itself. An empty result means
// that the file could be made.
std::optional<CaptureStore::Failure> CaptureStore::checkUsable(const std::filesystem::path& folder,
                                                               const TransactionCalls& calls) {
  const auto unusable = [](int error) { return Failure{Failure::Case::folderNotUsable, error, {}, {}}; };
  // A folder not made yet is made in the nearest one above it that is there.
  std::filesystem::path existing = folder;
  struct stat status {};
  while (calls.stat(existing.c_str(), &status) != 0) {
    const int error = errno;
    // Only ENOENT leads a step up: for /data/shots/new with just /data present, two steps are
    // taken. The climb ends at the root or at a relative path with no parent; a refused search or
    // a file in the middle of the path is reported as it is.
    if (error != ENOENT || existing == existing.parent_path() || !existing.has_parent_path()) return unusable(error);
    existing = existing.parent_path();
  }
  // The climb can stop at a plain file, which stat accepts but which cannot hold captures.
  if (!S_ISDIR(status.st_mode)) return unusable(ENOTDIR);
  // The permission bits do not tell (root writes anywhere they allow, yet not in /proc or on a
  // read-only disk): a hidden file is made there and removed at once.
  auto staged = stageCapture(existing, calls);
  if (const auto* error = std::get_if<int>(&staged)) return unusable(*error);
  return std::nullopt;
}

// Taken means that the media name or one of its sidecar names exists, or that another capture in
// the folder answers to the same sidecar names. The direct checks come first, and the folder is
// scanned only when they find nothing.
CaptureStore::Result<bool> CaptureStore::isNameTaken(const std::filesystem::path& url, bool isVideo,
                                                     const FolderAccess& folders) {
  CaptureItem::Kind kind = isVideo ? CaptureItem::Kind::video : CaptureItem::Kind::image;
  auto present = anyPresent(mediaAndSidecars(url, kind));
  if (std::holds_alternative<Failure>(present) || std::get<bool>(present)) return present;
  auto shared = CaptureSidecars::hasSidecars(url, kind, std::nullopt, folders);
  // Kept as a scan failure, because newCaptureURL treats that case differently from errors in
  // reading the disk.
  if (auto* failure = std::get_if<CaptureSidecars::ScanFailure>(&shared)) return Failure::scanFailure(*failure);
  return std::get<bool>(shared);
}

// The returned name was free when it was checked, but nothing holds it; the caller has to move the
// file there without replacing.
CaptureStore::Result<std::filesystem::path> CaptureStore::newCaptureURL(const std::string& base,
                                                                        const std::string& extension,
                                                                        bool createFolder) const {
  if (createFolder) {
    // The parameter hides the method of the same name, hence `this->`.
    if (auto failure = this->createFolder()) return *failure;
  } else {
    struct ::stat status {};
    if (::stat(folder.c_str(), &status) != 0) return Failure::posix(errno);
    if (!S_ISDIR(status.st_mode)) return Failure::posix(ENOTDIR);
  }
  // The invented stem lets the tables judge the extension alone. One that is in neither table
  // counts as an image when the sidecar names are worked out.
  bool video = kindOf("capture." + extension) == CaptureItem::Kind::video;
  auto named = CaptureNaming::uniqueURL<Failure>(
      folder, base, extension,
      [video, this](const std::filesystem::path& candidate) { return isNameTaken(candidate, video, *folders_); });
  auto* failure = std::get_if<Failure>(&named);
  // A name that was found and failures of other kinds go straight back; only a folder that could
  // not be scanned goes on to the random names.
  if (failure == nullptr || failure->kind != Failure::Case::scan) return named;

  // The folder cannot tell which names its captures share; a random name that is absent
  // under all of its sidecar names cannot be shared with anything.
  CaptureItem::Kind kind = video ? CaptureItem::Kind::video : CaptureItem::Kind::image;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string random = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    std::filesystem::path candidate = folder / (base + " " + random + "." + extension);
    // Only existence is asked here. isNameTaken would scan the folder again, which is the step
    // that has just failed.
    auto present = anyPresent(mediaAndSidecars(candidate, kind));
    if (auto* error = std::get_if<Failure>(&present)) return *error;
    if (!std::get<bool>(present)) return candidate;
  }
  // Eight random names were all present, so the scan failure that led here is reported.
  return *failure;
}

CaptureStore::Result<std::filesystem::path> CaptureStore::newCaptureURLNow(std::chrono::system_clock::time_point date,
                                                                           const std::string& extension) const {
  // The stamp is in the system's time zone, and the folder is made if it is missing.
  return newCaptureURL(CaptureNaming::timestampName(date, QTimeZone::systemTimeZone()), extension, true);
}

CaptureStore::Result<std::filesystem::path> CaptureStore::publish(
    const std::filesystem::path& finished, const std::function<Result<std::filesystem::path>()>& chooseURL) {
  // From here the caller's finished file is handled like a PNG staged by savePNG. chooseURL may
  // run several times and should look at the folder afresh each time.
  auto staged = StagedFile::adopt(finished);
  return publishStaged(staged, chooseURL);
}

CaptureStore::Result<std::filesystem::path> CaptureStore::savePNG(std::string_view data,
                                                                  std::chrono::system_clock::time_point date) const {
  return savePNG(data, CaptureNaming::timestampName(date, QTimeZone::systemTimeZone()));
}

// Writes under a hidden name first and chooses the visible one last, so a listing never meets a
// half-written picture. The bytes are stored as given, without a check that they are a PNG.
CaptureStore::Result<std::filesystem::path> CaptureStore::savePNG(std::string_view data, const std::string& baseName,
                                                                  const TransactionCalls& calls) const {
  if (auto failure = createFolder()) return *failure;
  auto created = stageCapture(folder, calls);
  if (const auto* error = std::get_if<int>(&created)) return writeFailure(*error, std::strerror(*error));
  auto& staged = std::get<StagedFile>(created);
  // Held until the file has its name, so that a sweep of the folder leaves it alone.
  if (StagedLeftovers::holdWhileWriting(staged.descriptor())) staged.keepOpenWhileStaged();
  // The usual mode of a new file, not the staged file's private one.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The mask can be read only by setting it, so it is set to 0 and put back at once. A mask of 022
  // gives 0666 & ~022 = 0644.
  if (calls.fchmod(staged.descriptor(), 0666 & ~mask) != 0) return writeFailure(errno, std::strerror(errno));
  if (const int error = staged.write(data)) return writeFailure(error, std::strerror(error));
  // The name is chosen after the data is written, which keeps the time between choice and move
  // short. The references in the lambda are good because it runs within this call.
  return publishStaged(staged, [this, &baseName] { return newCaptureURL(baseName, "png", true); });
}

// Lists captures by the extension tables alone, newest first and at most `limit` of them; it also
// clears away leftovers of earlier writes.
CaptureStore::Result<std::vector<CaptureItem>> CaptureStore::items(std::size_t limit) const {
  struct ::stat folderStatus {};
  // Only absence gives an empty list. Other errors fall through to opendir, which reports them; so
  // does a plain file at this path, for which stat succeeds and opendir fails with ENOTDIR.
  if (::stat(folder.c_str(), &folderStatus) != 0 && meansAbsentFolder(errno)) return std::vector<CaptureItem>{};
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) return Failure::posix(errno);
  // Belongs to the directory stream and is closed with it, so it must not be closed separately.
  int descriptor = ::dirfd(directory.get());
  std::vector<CaptureItem> found;
  std::vector<std::string> staged;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end;
    // without this reset an older error would look like a failed listing.
    errno = 0;
    struct dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) {
      // A listing cut short is reported as a failure; the entries read so far are dropped.
      if (errno != 0) return Failure::posix(errno);
      break;
    }
    // Hidden entries are never captures. Those with a staged name are collected for the sweep
    // below.
    if (entry->d_name[0] == '.') {
      if (StagedLeftovers::isStagedName(entry->d_name)) staged.emplace_back(entry->d_name);
      continue;
    }
    std::string extension = lowercaseExtension(entry->d_name);
    CaptureItem item;
    if (contains(imageExtensions(), extension)) {
      item.kind = CaptureItem::Kind::image;
    } else if (contains(videoExtensions(), extension)) {
      item.kind = CaptureItem::Kind::video;
    } else {
      continue;
    }
    item.url = folder / entry->d_name;
    struct ::stat status {};
    // Looked up relative to the open folder and through links. If it fails, as for a dangling
    // link, the entry is still listed with the default date.
    if (::fstatat(descriptor, entry->d_name, &status, 0) == 0) {
      item.modified = CaptureItem::Date(std::chrono::duration_cast<CaptureItem::Date::duration>(
          std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    }
    found.push_back(std::move(item));
  }
  // Writes cut off by a kill would otherwise pile up in the folder for ever.
  StagedLeftovers::sweepNames(folder, staged);
  // Captures with equal times keep the order in which the folder listed them.
  std::stable_sort(found.begin(), found.end(),
                   [](const CaptureItem& a, const CaptureItem& b) { return a.modified > b.modified; });
  // Cut after sorting, so the newest stay: times 10, 30 and 20 with a limit of 2 leave 30 and 20.
  if (found.size() > limit) found.resize(limit);
  return found;
}

}  // namespace Vorell
