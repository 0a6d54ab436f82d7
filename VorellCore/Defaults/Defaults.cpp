#include "VorellCore/Defaults/Defaults.h"

#include "VorellCore/ProductBuildSettings.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace Vorell {
namespace {

using Json = nlohmann::json;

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

// Data and dates have no JSON form of their own; they are marked by a one-key object.
constexpr const char* dataMarker = "$data";
constexpr const char* dateMarker = "$date";

std::optional<DefaultsValue> fromJson(const Json& json) {
  switch (json.type()) {
    case Json::value_t::boolean: return DefaultsValue(json.get<bool>());
    case Json::value_t::number_integer: return DefaultsValue(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      auto value = json.get<std::uint64_t>();
      if (value <= static_cast<std::uint64_t>(INT64_MAX)) return DefaultsValue(static_cast<std::int64_t>(value));
      return DefaultsValue(static_cast<double>(value));
    }
    case Json::value_t::number_float: return DefaultsValue(json.get<double>());
    case Json::value_t::string: return DefaultsValue(json.get<std::string>());
    case Json::value_t::array: {
      DefaultsArray array;
      for (const auto& element : json) {
        if (auto value = fromJson(element)) array.push_back(std::move(*value));
      }
      return DefaultsValue(std::move(array));
    }
    case Json::value_t::object: {
      if (json.size() == 1 && json.contains(dataMarker) && json[dataMarker].is_string()) {
        auto text = json[dataMarker].get<std::string>();
        return DefaultsValue(QByteArray::fromBase64(QByteArray::fromStdString(text)));
      }
      if (json.size() == 1 && json.contains(dateMarker) && json[dateMarker].is_string()) {
        auto date = QDateTime::fromString(QString::fromStdString(json[dateMarker].get<std::string>()),
                                          Qt::ISODateWithMs);
        if (date.isValid()) return DefaultsValue(date);
      }
      DefaultsDictionary dictionary;
      for (auto it = json.begin(); it != json.end(); ++it) {
        if (auto value = fromJson(it.value())) dictionary.emplace(it.key(), std::move(*value));
      }
      return DefaultsValue(std::move(dictionary));
    }
    default: return std::nullopt;  // null and binary hold nothing a setting can be
  }
}

Json toJson(const DefaultsValue& value) {
  switch (value.kind()) {
    case DefaultsValue::Kind::boolean: return *value.boolean();
    case DefaultsValue::Kind::integer: return *value.integer();
    case DefaultsValue::Kind::real: return std::isfinite(*value.real()) ? Json(*value.real()) : Json(0.0);
    case DefaultsValue::Kind::string: return *value.string();
    case DefaultsValue::Kind::data: return Json{{dataMarker, value.data()->toBase64().toStdString()}};
    case DefaultsValue::Kind::date:
      return Json{{dateMarker, value.date()->toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    case DefaultsValue::Kind::array: {
      Json array = Json::array();
      for (const auto& element : *value.array()) array.push_back(toJson(element));
      return array;
    }
    case DefaultsValue::Kind::dictionary: {
      Json object = Json::object();
      for (const auto& [key, element] : *value.dictionary()) object[key] = toJson(element);
      return object;
    }
  }
  return nullptr;
}

struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {true, status.st_dev, status.st_ino, status.st_size,
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

bool readWhole(const std::filesystem::path& path, std::string& bytes) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  bytes.clear();
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      ::close(descriptor);
      return false;
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
  }
  ::close(descriptor);
  return true;
}

bool writeAll(int descriptor, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<size_t>(count);
  }
  return true;
}

void syncFolder(const std::filesystem::path& folder) {
  int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    ::fsync(descriptor);
    ::close(descriptor);
  }
}

std::string errorText(int number) { return std::strerror(number); }

}  // namespace

// One domain's file, shared by every Defaults object over it in this process.
class DomainFile {
public:
  explicit DomainFile(std::filesystem::path path) : path_(std::move(path)) {}

  DefaultsDictionary read() {
    std::lock_guard lock(mutex_);
    refreshLocked();
    return contents_;
  }

  std::optional<DefaultsDictionary> readIfPresent() {
    std::lock_guard lock(mutex_);
    refreshLocked();
    if (!identity_.exists) return std::nullopt;
    return contents_;
  }

  void change(const std::function<void(DefaultsDictionary&)>& mutation) {
    std::lock_guard lock(mutex_);
    // Another process may write the same domain: hold its lock file for the whole
    // read-change-write so that neither loses the other's key.
    int lockDescriptor = openLockFile();
    refreshLocked();
    DefaultsDictionary changed = contents_;
    mutation(changed);
    if (changed != contents_) {
      writeLocked(changed);
    }
    if (lockDescriptor >= 0) ::close(lockDescriptor);
  }

  void removeFile() {
    std::lock_guard lock(mutex_);
    int lockDescriptor = openLockFile();
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
      reportWriteFailure(errno);
      contents_.clear();
    } else {
      identity_ = identityOf(path_);
      contents_.clear();
    }
    if (lockDescriptor >= 0) ::close(lockDescriptor);
  }

private:
  int openLockFile() {
    auto lockPath = path_.parent_path() / ("." + path_.filename().string() + ".lock");
    int descriptor = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
      while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
    return descriptor;
  }

  void refreshLocked() {
    auto identity = identityOf(path_);
    if (loaded_ && identity == identity_) return;
    loaded_ = true;
    identity_ = identity;
    contents_.clear();
    if (!identity.exists) return;

    std::string bytes;
    if (!readWhole(path_, bytes)) {
      report("defaults: cannot read " + path_.string() + ": " + errorText(errno) + "; reading as empty");
      return;
    }
    Json json = Json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
      keepCorruptFileAside();
      return;
    }
    if (auto value = fromJson(json); value && value->dictionary()) {
      contents_ = *value->dictionary();
    }
  }

  // A file that cannot be parsed may still hold what the user cares about: it is
  // moved aside, never overwritten, and the domain reads as empty.
  void keepCorruptFileAside() {
    auto stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    auto aside = path_;
    aside += ".corrupt-" + stamp;
    for (int attempt = 2; std::filesystem::exists(aside); ++attempt) {
      aside = path_;
      aside += ".corrupt-" + stamp + "-" + std::to_string(attempt);
    }
    if (::rename(path_.c_str(), aside.c_str()) == 0) {
      report("defaults: " + path_.string() + " is not a settings file; kept as " + aside.string() +
             ", reading as empty");
      identity_ = identityOf(path_);
    } else {
      report("defaults: " + path_.string() + " is not a settings file and cannot be moved aside (" +
             errorText(errno) + "); reading as empty");
      corruptInPlace_ = true;
    }
  }

  void writeLocked(const DefaultsDictionary& contents) {
    if (corruptInPlace_ && identityOf(path_) == identity_) {
      // Never replace a corrupt file we could not move aside: keep the change for this run only.
      contents_ = contents;
      return;
    }
    corruptInPlace_ = false;
    auto folder = path_.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);

    auto bytes = toJson(DefaultsValue(contents)).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    auto temporary = folder / ("." + path_.filename().string() + "." +
                               QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".tmp");
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
      reportWriteFailure(errno);
      contents_ = contents;
      return;
    }
    bool written = writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    int writeError = errno;
    ::close(descriptor);
    if (written && beforeReplaceHook()) beforeReplaceHook()();
    if (!written || ::rename(temporary.c_str(), path_.c_str()) != 0) {
      if (written) writeError = errno;
      ::unlink(temporary.c_str());
      reportWriteFailure(writeError);
      contents_ = contents;
      return;
    }
    syncFolder(folder);
    identity_ = identityOf(path_);
    contents_ = contents;
    reportedWriteFailure_ = false;
  }

  void reportWriteFailure(int number) {
    if (reportedWriteFailure_) return;
    reportedWriteFailure_ = true;
    report("defaults: cannot write " + path_.string() + ": " + errorText(number) +
           "; changed settings last only for this run");
  }

  std::filesystem::path path_;
  std::mutex mutex_;
  bool loaded_ = false;
  bool corruptInPlace_ = false;
  bool reportedWriteFailure_ = false;
  FileIdentity identity_;
  DefaultsDictionary contents_;
};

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

// Skips leading white space, as the other desktop's text-to-number readings do.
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

void Defaults::setBeforeReplaceHookForTesting(std::function<void()> hook) { beforeReplaceHook() = std::move(hook); }

std::filesystem::path Defaults::settingsFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome && configHome[0] == '/') return std::filesystem::path(configHome) / "vorell";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".config" / "vorell";
}

std::string Defaults::standardDomainName() { return VORELL_BUNDLE_IDENTIFIER; }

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
  // The global domain is no suite on the other desktop either.
  if (!isUsableDomainName(name) || name == "NSGlobalDomain") return nullptr;
  return std::make_shared<Defaults>(settingsFolder(), name);
}

Defaults::Defaults(std::filesystem::path folder, std::string domain)
    : folder_(std::move(folder)), domain_(std::move(domain)), file_(domainFileFor(filePath())) {}

Defaults::~Defaults() = default;

std::filesystem::path Defaults::filePath() const { return folder_ / (domain_ + ".json"); }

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

DefaultsDictionary Defaults::dictionaryRepresentation() const { return file_->read(); }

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
