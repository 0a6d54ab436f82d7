#include "VorellCore/Defaults/Defaults.h"

#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Files/FileDescriptor.h"
#include "VorellCore/Defaults/DefaultsFileFormat.h"
#include "VorellCore/Defaults/OverflowingNumbers.h"
#include "VorellCore/Defaults/UnkeptSettingsFiles.h"
#include "VorellCore/Base/ProductBuildSettings.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace Vorell {
namespace {

std::mutex reporterMutex;
std::function<void(const std::string&)>& reporterSlot() {
  static std::function<void(const std::string&)> reporter;
  return reporter;
}

std::function<void()>& beforeReplaceHook() {
  static std::function<void()> hook;
  return hook;
}

void report(const std::string& line) {
  std::function<void(const std::string&)> reporter;
  {
    std::lock_guard lock(reporterMutex);
    reporter = reporterSlot();
  }
  if (reporter) {
    reporter(line);
  } else {
    std::fprintf(stderr, "vorell: %s\n", line.c_str());
  }
}

// A larger file is set aside unread, so that no start reads gigabytes.
constexpr auto largestSettingsFile = static_cast<off_t>(DefaultsFileFormat::largestFile);

struct SeenFile {
  bool exists = false;
  // Why the path could not be looked at although something may be there (a loop of links).
  int error = 0;
  mode_t type = 0;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const SeenFile&) const = default;
};

SeenFile seenFile(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return {true, errno};
  }
  return {true,
          0,
          status.st_mode & S_IFMT,
          status.st_dev,
          status.st_ino,
          status.st_size,
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// What reading a settings file found.
struct FileReading {
  enum class Outcome { contents, absent, notAFile, tooLarge, unreadable };
  Outcome outcome = Outcome::absent;
  std::string bytes;
  int error = 0;
};

// Only a regular file is read, opened without blocking (a FIFO in its place must not hold the
// start up) and never beyond the largest settings file. Links are followed: a dotfiles folder
// may keep the real file elsewhere.
FileReading readSettingsFile(const std::filesystem::path& path, const SeenFile& identity) {
  using Outcome = FileReading::Outcome;
  if (identity.error != 0) return {Outcome::unreadable, {}, identity.error};
  if (identity.type != S_IFREG) return {Outcome::notAFile};
  if (identity.size > largestSettingsFile) return {Outcome::tooLarge};
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  const int descriptor = file.get();
  if (!file.isOpen()) return {errno == ENOENT ? Outcome::absent : Outcome::unreadable, {}, errno};
  FileReading reading{Outcome::contents};
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    reading = {Outcome::unreadable, {}, errno};
  } else if (!S_ISREG(status.st_mode)) {
    reading = {Outcome::notAFile};
  } else {
    // Sized from the file's status; the byte past the largest file tells one that grew.
    reading.bytes.resize(static_cast<std::size_t>(std::min(status.st_size, largestSettingsFile)) + 1);
    std::size_t total = 0;
    for (;;) {
      if (total == reading.bytes.size()) {
        if (total > static_cast<std::size_t>(largestSettingsFile)) break;
        reading.bytes.resize(std::min(static_cast<std::size_t>(largestSettingsFile) + 1, total * 2 + 65536));
      }
      const ssize_t count = ::read(descriptor, reading.bytes.data() + total, reading.bytes.size() - total);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        reading = {Outcome::unreadable, {}, errno};
        break;
      }
      if (count == 0) break;
      total += static_cast<std::size_t>(count);
    }
    if (reading.outcome == Outcome::contents) {
      reading.bytes.resize(total);
      if (total > static_cast<std::size_t>(largestSettingsFile)) reading = {Outcome::tooLarge};
    }
  }
  return reading;
}

// Whether a problem with reading a settings file was told in this run: the domain's file
// objects come and go with the stores over them, and each would find it again.
bool readProblemToldBefore(const std::filesystem::path& path, const SeenFile& identity) {
  static std::mutex mutex;
  static std::map<std::string, SeenFile> told;
  std::lock_guard lock(mutex);
  const auto [place, added] = told.try_emplace(path.string(), identity);
  if (added) return false;
  if (place->second == identity) return true;
  place->second = identity;
  return false;
}

std::string errorText(int number) {
  return std::strerror(number);
}

// ".NAME.UUID.tmp": the staged file a write replaces NAME with.
std::string stagedName(const std::string& name, const std::string& uuid) {
  return "." + name + "." + uuid + ".tmp";
}

bool isStagedName(std::string_view candidate, std::string_view name) {
  constexpr std::size_t uuidLength = 36;
  const auto prefixLength = name.size() + 2;
  if (candidate.size() != prefixLength + uuidLength + 4) return false;
  if (candidate[0] != '.' || candidate.substr(1, name.size()) != name || candidate[prefixLength - 1] != '.') {
    return false;
  }
  if (!candidate.ends_with(".tmp")) return false;
  const auto uuid = candidate.substr(prefixLength, uuidLength);
  for (std::size_t index = 0; index < uuid.size(); ++index) {
    const char c = uuid[index];
    const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
    if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Whether a write failure of a settings file was told in this run. The domain's file objects
// come and go with the stores over them, so this is kept for the process.
bool writeFailureReported(const std::filesystem::path& path, bool failed) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::lock_guard lock(mutex);
  if (!failed) {
    reported.erase(path.string());
    return false;
  }
  return !reported.insert(path.string()).second;
}

}  // namespace

// One domain's file, shared by every Defaults object over it in this process.
class DomainFile {
public:
  explicit DomainFile(std::filesystem::path path) : path_(std::move(path)) {}

  DefaultsDictionary read() {
    std::lock_guard lock(mutex_);
    sweepWhileNobodyWrites();
    refreshLocked();
    return contents_;
  }

  std::optional<DefaultsDictionary> readIfPresent() {
    std::lock_guard lock(mutex_);
    sweepWhileNobodyWrites();
    refreshLocked();
    if (!identity_.exists) return std::nullopt;
    return contents_;
  }

  void change(const std::function<void(DefaultsDictionary&)>& mutation) {
    std::lock_guard lock(mutex_);
    // Another process may write the same domain: hold its lock file for the whole
    // read-change-write so that neither loses the other's key.
    const FileDescriptor lockFile = openLockFile();
    refreshLocked();
    if (lockFile.isOpen() && !sweptStaging_) {
      sweptStaging_ = true;
      removeStaleStagedFiles();
    }
    DefaultsDictionary changed = contents_;
    mutation(changed);
    if (changed != contents_) {
      writeLocked(changed);
    }
  }

  void removeFile() {
    std::lock_guard lock(mutex_);
    const FileDescriptor lockFile = openLockFile();
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
      reportWriteFailure(errno);
      contents_.clear();
    } else {
      identity_ = seenFile(path_);
      contents_.clear();
    }
  }

private:
  enum class Waiting { wait, dontWait };

  // Closed when the lock cannot be had without waiting and `waiting` says not to.
  FileDescriptor openLockFile(Waiting waiting = Waiting::wait) {
    // Built in steps: GCC 12 warns falsely about overlapping copies in a chain of `+`.
    std::string lockName = ".";
    lockName += path_.filename().string();
    lockName += ".lock";
    auto lockPath = path_.parent_path() / lockName;
    FileDescriptor descriptor(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (descriptor.isOpen() && waiting == Waiting::dontWait) {
      if (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) descriptor.reset();
    } else if (descriptor.isOpen()) {
      while (::flock(descriptor.get(), LOCK_EX) != 0 && errno == EINTR) {}
    }
    return descriptor;
  }

  // A run that only reads its settings removes the leftovers of writes cut short too, once,
  // when no other process is writing the domain now (a later write removes them otherwise).
  void sweepWhileNobodyWrites() {
    if (sweptStaging_) return;
    const auto target = StagedFile::linkTarget(path_);
    const auto name = target.filename().string();
    std::error_code error;
    bool any = false;
    for (std::filesystem::directory_iterator entry(target.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
      if (isStagedName(entry->path().filename().string(), name)) {
        any = true;
        break;
      }
    }
    if (!any) {
      sweptStaging_ = true;
      return;
    }
    const FileDescriptor lockFile = openLockFile(Waiting::dontWait);
    if (!lockFile.isOpen()) return;
    sweptStaging_ = true;
    removeStaleStagedFiles();
  }

  void refreshLocked() {
    auto identity = seenFile(path_);
    if (loaded_ && identity == identity_) return;
    loaded_ = true;
    identity_ = identity;
    contents_.clear();
    corruptInPlace_ = false;
    if (!identity.exists) return;

    auto reading = readSettingsFile(path_, identity);
    switch (reading.outcome) {
      case FileReading::Outcome::absent:
        return;
      case FileReading::Outcome::unreadable:
        leaveInPlace("cannot be read (" + errorText(reading.error) + ")");
        return;
      case FileReading::Outcome::notAFile:
        leaveInPlace("is not a regular file");
        return;
      case FileReading::Outcome::tooLarge:
        keepCorruptFileAside("is larger than a settings file can be (over 1 MiB)");
        return;
      case FileReading::Outcome::contents:
        break;
    }
    auto decoded = DefaultsFileFormat::decode(reading.bytes);
    if (!decoded) {
      const auto dropped = OverflowingNumbers::blankOut(reading.bytes);
      if (!dropped.empty()) decoded = DefaultsFileFormat::decode(reading.bytes);
      if (decoded) {
        const auto& first = dropped.front();
        reportRead("defaults: " + path_.string() + " holds " + std::to_string(dropped.size()) +
                   " number(s) too large to keep (" + (first.size() > 40 ? first.substr(0, 40) + "…" : first) +
                   "); dropped them and read the other settings");
      }
    }
    if (!decoded) {
      keepCorruptFileAside("is not a settings file");
      return;
    }
    contents_ = std::move(*decoded);
  }

  void reportRead(const std::string& line) {
    if (!readProblemToldBefore(path_, identity_)) report(line);
  }

  // Something that is no settings file, or that cannot be read, is never replaced: the user
  // or another program put it there. The domain reads as empty and changes last for this run.
  void leaveInPlace(const std::string& why) {
    if (!readProblemToldBefore(path_, identity_)) {
      report("defaults: " + path_.string() + " " + why +
             "; left as it is, settings read as empty and changed "
             "only for this run");
      UnkeptSettingsFiles::tell(path_);
    }
    corruptInPlace_ = true;
  }

  // A file that cannot be parsed may still hold what the user cares about: it is
  // moved aside, never overwritten, and the domain reads as empty.
  void keepCorruptFileAside(const std::string& why) {
    const auto target = StagedFile::linkTarget(path_);
    auto stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    auto aside = target;
    aside += ".corrupt-" + stamp;
    for (int attempt = 2; std::filesystem::exists(aside); ++attempt) {
      aside = target;
      aside += ".corrupt-" + stamp + "-" + std::to_string(attempt);
    }
    if (::rename(target.c_str(), aside.c_str()) == 0) {
      reportRead("defaults: " + path_.string() + " " + why + "; kept as " + aside.string() + ", reading as empty");
      identity_ = seenFile(path_);
    } else {
      const int error = errno;
      if (!readProblemToldBefore(path_, identity_)) {
        report("defaults: " + path_.string() + " " + why + " and cannot be moved aside (" + errorText(error) +
               "); reading as empty");
        UnkeptSettingsFiles::tell(path_);
      }
      corruptInPlace_ = true;
    }
  }

  void writeLocked(const DefaultsDictionary& contents) {
    if (corruptInPlace_ && seenFile(path_) == identity_) {
      // Never replace a corrupt file we could not move aside: keep the change for this run only.
      contents_ = contents;
      return;
    }
    corruptInPlace_ = false;
    // A settings file kept elsewhere through a link stays there: the file the link names is
    // replaced, and the link itself is left as the user made it.
    const auto target = StagedFile::linkTarget(path_);
    auto folder = target.parent_path();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    auto created =
        StagedFile::create(folder / stagedName(target.filename().string(),
                                               QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()));
    int error = 0;
    if (auto* staged = std::get_if<StagedFile>(&created)) {
      error = staged->write(DefaultsFileFormat::encode(contents));
      if (error == 0 && beforeReplaceHook()) beforeReplaceHook()();
      // A folder that could not be flushed still holds the new file; only a power cut could undo it.
      if (error == 0) error = staged->moveTo(target).moveError;
    } else {
      error = std::get<int>(created);
    }
    contents_ = contents;
    if (error != 0) {
      reportWriteFailure(error);
      return;
    }
    identity_ = seenFile(path_);
    writeFailureReported(path_, false);
  }

  // A write cut short (the process killed between staging and replacing) leaves its staged
  // file behind. Every writer holds the domain's lock file from staging to replacing, so while
  // this one holds it, any staged file of the domain is a leftover.
  void removeStaleStagedFiles() {
    const auto target = StagedFile::linkTarget(path_);
    const auto folder = target.parent_path();
    const auto name = target.filename().string();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
      const auto entryName = entry->path().filename().string();
      if (!isStagedName(entryName, name)) continue;
      struct stat status {};
      // Only plain files of the staged form: never follow a link someone put there.
      if (::lstat(entry->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
      if (::unlink(entry->path().c_str()) == 0)
        report("defaults: removed " + entry->path().string() + ", left by a write that was cut short");
    }
  }

  void reportWriteFailure(int number) {
    if (writeFailureReported(path_, true)) return;
    report("defaults: cannot write " + path_.string() + ": " + errorText(number) +
           "; changed settings last only for this run");
  }

  std::filesystem::path path_;
  std::mutex mutex_;
  bool loaded_ = false;
  bool corruptInPlace_ = false;
  bool sweptStaging_ = false;
  SeenFile identity_;
  DefaultsDictionary contents_;
};

namespace UnkeptSettingsFiles {
namespace {

struct Telling {
  std::mutex mutex;
  std::function<void(const std::filesystem::path&)> teller;
  std::vector<std::filesystem::path> waiting;
};

Telling& telling() {
  static Telling shared;
  return shared;
}

}  // namespace

void setTeller(std::function<void(const std::filesystem::path& file)> teller) {
  std::vector<std::filesystem::path> waiting;
  {
    std::lock_guard lock(telling().mutex);
    telling().teller = teller;
    if (teller) waiting.swap(telling().waiting);
  }
  for (const auto& file : waiting) teller(file);
}

void tell(const std::filesystem::path& file) {
  std::function<void(const std::filesystem::path&)> teller;
  {
    std::lock_guard lock(telling().mutex);
    if (!telling().teller) {
      telling().waiting.push_back(file);
      return;
    }
    teller = telling().teller;
  }
  teller(file);
}

}  // namespace UnkeptSettingsFiles

namespace {

std::shared_ptr<DomainFile> domainFileFor(const std::filesystem::path& path) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::weak_ptr<DomainFile>> files;
  std::lock_guard lock(mutex);
  auto& slot = files[path.string()];
  if (auto file = slot.lock()) return file;
  auto file = std::make_shared<DomainFile>(path);
  slot = file;
  return file;
}

// Text is read as a number after any leading white space.
const char* skipSpace(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') ++text;
  return text;
}

bool textBoolValue(const std::string& text) {
  const char* cursor = skipSpace(text.c_str());
  if (*cursor == '+' || *cursor == '-') ++cursor;
  while (*cursor == '0') ++cursor;
  char first = *cursor;
  return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

std::int64_t textIntegerValue(const std::string& text) {
  const char* cursor = skipSpace(text.c_str());
  bool negative = false;
  if (*cursor == '+' || *cursor == '-') negative = *cursor++ == '-';
  std::int64_t value = 0;
  for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
    int digit = *cursor - '0';
    if (value > (INT64_MAX - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

std::int64_t truncated(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return INT64_MAX;
  if (value <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<std::int64_t>(value);
}

}  // namespace

namespace DefaultsCoercion {

bool boolValue(const DefaultsValue& value) {
  if (auto text = value.string()) return textBoolValue(*text);
  if (auto number = value.numberValue()) return *number != 0;
  return false;
}

std::int64_t integerValue(const DefaultsValue& value) {
  if (auto text = value.string()) return textIntegerValue(*text);
  if (auto integer = value.integer()) return *integer;
  if (auto number = value.numberValue()) return truncated(*number);
  return 0;
}

double doubleValue(const DefaultsValue& value) {
  if (auto text = value.string()) {
    const char* start = skipSpace(text->c_str());
    char* end = nullptr;
    double number = std::strtod(start, &end);
    return end == start ? 0.0 : number;
  }
  if (auto number = value.numberValue()) return *number;
  return 0.0;
}

std::optional<std::string> stringValue(const DefaultsValue& value) {
  if (auto text = value.string()) return *text;
  if (auto boolean = value.boolean()) return std::string(*boolean ? "1" : "0");
  if (auto integer = value.integer()) return std::to_string(*integer);
  if (auto real = value.real()) return QString::number(*real, 'g', QLocale::FloatingPointShortest).toStdString();
  return std::nullopt;
}

}  // namespace DefaultsCoercion

void Defaults::setReporter(std::function<void(const std::string&)> reporter) {
  std::lock_guard lock(reporterMutex);
  reporterSlot() = std::move(reporter);
}

void Defaults::setBeforeReplaceHookForTesting(std::function<void()> hook) {
  beforeReplaceHook() = std::move(hook);
}

std::filesystem::path Defaults::settingsFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome && configHome[0] == '/') return std::filesystem::path(configHome) / "vorell";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".config" / "vorell";
}

std::string Defaults::standardDomainName() {
  return VORELL_BUNDLE_IDENTIFIER;
}

bool Defaults::isUsableDomainName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  for (char character : name) {
    if (character == '/' || character == '\0' || character == '\n') return false;
  }
  return true;
}

std::shared_ptr<Defaults> Defaults::standard() {
  return std::make_shared<Defaults>(settingsFolder(), standardDomainName());
}

std::shared_ptr<Defaults> Defaults::suite(const std::string& name) {
  // The global domain is shared by every program: it is read whole, never written as a suite.
  if (!isUsableDomainName(name) || name == "NSGlobalDomain") return nullptr;
  return std::make_shared<Defaults>(settingsFolder(), name);
}

Defaults::Defaults(std::filesystem::path folder, std::string domain)
    : folder_(std::move(folder)), domain_(std::move(domain)), file_(domainFileFor(filePath())) {}

Defaults::~Defaults() = default;

std::filesystem::path Defaults::filePath() const {
  return folder_ / (domain_ + ".json");
}

std::optional<DefaultsValue> Defaults::object(const std::string& key) const {
  auto contents = file_->read();
  auto found = contents.find(key);
  if (found == contents.end()) return std::nullopt;
  return found->second;
}

void Defaults::setObject(const std::string& key, std::optional<DefaultsValue> value) {
  file_->change([&](DefaultsDictionary& contents) {
    if (value) {
      contents.insert_or_assign(key, std::move(*value));
    } else {
      contents.erase(key);
    }
  });
}

bool Defaults::boolForKey(const std::string& key) const {
  auto value = object(key);
  return value && DefaultsCoercion::boolValue(*value);
}

std::int64_t Defaults::integerForKey(const std::string& key) const {
  auto value = object(key);
  return value ? DefaultsCoercion::integerValue(*value) : 0;
}

double Defaults::doubleForKey(const std::string& key) const {
  auto value = object(key);
  return value ? DefaultsCoercion::doubleValue(*value) : 0.0;
}

std::optional<std::string> Defaults::stringForKey(const std::string& key) const {
  auto value = object(key);
  return value ? DefaultsCoercion::stringValue(*value) : std::nullopt;
}

std::optional<DefaultsArray> Defaults::arrayForKey(const std::string& key) const {
  auto value = object(key);
  if (!value || !value->array()) return std::nullopt;
  return *value->array();
}

std::optional<DefaultsDictionary> Defaults::dictionaryForKey(const std::string& key) const {
  auto value = object(key);
  if (!value || !value->dictionary()) return std::nullopt;
  return *value->dictionary();
}

std::optional<QByteArray> Defaults::dataForKey(const std::string& key) const {
  auto value = object(key);
  if (!value || !value->data()) return std::nullopt;
  return *value->data();
}

DefaultsDictionary Defaults::dictionaryRepresentation() const {
  return file_->read();
}

std::optional<DefaultsDictionary> Defaults::persistentDomain(const std::string& name) const {
  if (!isUsableDomainName(name)) return std::nullopt;
  return domainFileFor(folder_ / (name + ".json"))->readIfPresent();
}

void Defaults::setPersistentDomain(const DefaultsDictionary& contents, const std::string& name) {
  if (!isUsableDomainName(name)) return;
  domainFileFor(folder_ / (name + ".json"))->change([&](DefaultsDictionary& current) { current = contents; });
}

void Defaults::removePersistentDomain(const std::string& name) {
  if (!isUsableDomainName(name)) return;
  domainFileFor(folder_ / (name + ".json"))->removeFile();
}

}  // namespace Vorell
