#pragma once

#include "VorellCore/Defaults/DefaultsValue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Vorell {

class DomainFile;

// The user's settings: typed values in named domains, one JSON file per domain
// under "$XDG_CONFIG_HOME/vorell/". Nothing is held between calls that another
// process could change: every read looks at the file again (cheaply, by its
// identity), every write replaces the file atomically.
class Defaults {
public:
  // The application's own domain, named after its identifier.
  static std::shared_ptr<Defaults> standard();
  // A named suite in the same folder; none for a name no file may have.
  static std::shared_ptr<Defaults> suite(const std::string& name);
  // "$XDG_CONFIG_HOME/vorell", else "~/.config/vorell".
  static std::filesystem::path settingsFolder();
  static std::string standardDomainName();
  static bool isUsableDomainName(const std::string& name);

  // Where problems go (a corrupt file kept aside, a folder that cannot be written);
  // standard error until the log takes over.
  static void setReporter(std::function<void(const std::string&)> reporter);
  // Runs after the new contents are safely in the staged file and before it replaces
  // the old one; lets a test stop the process at the worst moment.
  static void setBeforeReplaceHookForTesting(std::function<void()> hook);

  Defaults(std::filesystem::path folder, std::string domain);
  ~Defaults();

  const std::string& domainName() const { return domain_; }
  std::filesystem::path filePath() const;

  std::optional<DefaultsValue> object(const std::string& key) const;
  // Writing none removes the key.
  void setObject(const std::string& key, std::optional<DefaultsValue> value);
  void remove(const std::string& key) { setObject(key, std::nullopt); }

  // The typed getters coerce: "YES", "true" and non-zero numbers are true; integers are read
  // from the start of a text and reals are truncated; absent reads false, 0 or none. Settings
  // written as text by hand or by an earlier version read as the value they spell.
  bool boolForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<DefaultsArray> arrayForKey(const std::string& key) const;
  std::optional<DefaultsDictionary> dictionaryForKey(const std::string& key) const;
  std::optional<QByteArray> dataForKey(const std::string& key) const;

  void setBool(const std::string& key, bool value) { setObject(key, DefaultsValue(value)); }
  void setInteger(const std::string& key, std::int64_t value) { setObject(key, DefaultsValue(value)); }
  void setDouble(const std::string& key, double value) { setObject(key, DefaultsValue(value)); }
  void setString(const std::string& key, std::string value) { setObject(key, DefaultsValue(std::move(value))); }

  // Everything this domain holds.
  DefaultsDictionary dictionaryRepresentation() const;

  // Whole domains by name, in the same folder as this one.
  std::optional<DefaultsDictionary> persistentDomain(const std::string& name) const;
  void setPersistentDomain(const DefaultsDictionary& contents, const std::string& name);
  void removePersistentDomain(const std::string& name);

private:
  std::filesystem::path folder_;
  std::string domain_;
  std::shared_ptr<DomainFile> file_;
};

// The coercions of the typed getters, also used on values read in other ways.
namespace DefaultsCoercion {
bool boolValue(const DefaultsValue& value);
std::int64_t integerValue(const DefaultsValue& value);
double doubleValue(const DefaultsValue& value);
std::optional<std::string> stringValue(const DefaultsValue& value);
}  // namespace DefaultsCoercion

}  // namespace Vorell
