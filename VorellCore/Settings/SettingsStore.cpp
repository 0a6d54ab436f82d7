/*
 * Translates between typed settings and the loosely typed values in Defaults. Setters mostly store
 * what they are given, and the getters do the checking: they reject unsuitable values and fall
 * back, without repairing what is stored. The helpers at the top hold the strict number and
 * Boolean rules, and readBool() and readChoice() add the fallback. Shortcuts pass through
 * storedShortcut(), so lookup, default test and clash test agree on what counts as usable. The
 * functions at the end pick which defaults a launch works on, either the standard ones or a
 * rehearsal suite.
 */
#include "VorellCore/Settings/SettingsStore.h"

#include "VorellCore/Marks/ColorPalette.h"
#include "VorellCore/Settings/DeveloperOptions.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace Vorell {

using Vorell::Defaults;
using Vorell::DefaultsArray;
using Vorell::DefaultsValue;

namespace {

// A domain every program may read: its "AppleLanguages" list of texts, when one was written,
// takes the place of the system's language list. Absent on an ordinary system.
constexpr const char* globalDomainName = "global";

// Accepts exactly these values; everything else reads as the default.
int acceptedOr(std::int64_t value, std::initializer_list<int> accepted, int fallback) {
  // With {3, 10} and fallback 5, a stored 10 gives 10 and a stored 7 gives 5. The narrowing cast
  // happens only after a match with an int, so it cannot lose digits.
  return std::find(accepted.begin(), accepted.end(), value) != accepted.end() ? static_cast<int>(value) : fallback;
}

// A number that is exactly an integer; anything else reads as absent.
std::optional<std::int64_t> wholeNumber(const std::optional<DefaultsValue>& value) {
  if (!value) return std::nullopt;
  if (auto integer = value->integer()) return *integer;
  if (auto boolean = value->boolean()) return *boolean ? 1 : 0;
  if (auto real = value->real()) {
    // 3.0 reads as 3, while 3.5, infinity and NaN read as absent. The limit lies just below the
    // largest 64-bit integer, about 9.223e18, because casting a larger real would be undefined.
    if (std::isfinite(*real) && std::trunc(*real) == *real && std::fabs(*real) < 9.2e18) {
      return static_cast<std::int64_t>(*real);
    }
  }
  return std::nullopt;
}

// A Boolean, or a number that is exactly 0 or 1.
std::optional<bool> strictBool(const std::optional<DefaultsValue>& value) {
  if (!value) return std::nullopt;
  if (auto boolean = value->boolean()) return *boolean;
  if (!value->isNumber()) return std::nullopt;
  // Any other number, such as 2, gives none, so readBool() returns its fallback instead of
  // treating it as true.
  double number = *value->numberValue();
  if (number == 0) return false;
  if (number == 1) return true;
  return std::nullopt;
}

}  // namespace

// The pointer must not be null, since the methods use it without checking. Sharing it keeps the
// defaults alive as long as a store exists.
SettingsStore::SettingsStore(std::shared_ptr<Defaults> defaults) : defaults_(std::move(defaults)) {}

bool SettingsStore::readBool(const char* key, bool fallback) const {
  return strictBool(defaults_->object(key)).value_or(fallback);
}

void SettingsStore::writeBool(const char* key, bool value) {
  defaults_->setBool(key, value);
}

// Both a missing text and one that names no case give the fallback. The template is defined here
// and not in the header, so only this file can instantiate it.
template <typename Choice>
Choice SettingsStore::readChoice(const char* key, Choice fallback) const {
  auto text = defaults_->stringForKey(key);
  if (!text) return fallback;
  return choiceFromRaw<Choice>(*text).value_or(fallback);
}

template <typename Choice>
void SettingsStore::writeChoice(const char* key, Choice value) {
  defaults_->setString(key, std::string(rawValue(value)));
}

InterfaceLanguage SettingsStore::interfaceLanguage() const {
  auto text = defaults_->stringForKey("interfaceLanguage");
  if (!text) return InterfaceLanguage::english;
  return InterfaceLanguage::fromCode(*text).value_or(InterfaceLanguage::english);
}
void SettingsStore::setInterfaceLanguage(InterfaceLanguage language) {
  defaults_->setString("interfaceLanguage", language.code());
}

GlassMaterial SettingsStore::glassMaterial() const {
  return readChoice("glassMaterial", GlassMaterial::own);
}
void SettingsStore::setGlassMaterial(GlassMaterial material) {
  writeChoice("glassMaterial", material);
}

WheelZoom SettingsStore::editorWheelZoom() const {
  auto text = defaults_->stringForKey("editorWheelZoom");
  if (!text) return WheelZoom::always;
  return wheelZoomFromRaw(*text).value_or(WheelZoom::always);
}
void SettingsStore::setEditorWheelZoom(WheelZoom zoom) {
  defaults_->setString("editorWheelZoom", std::string(rawValue(zoom)));
}

BarOnOpening SettingsStore::barOnOpening() const {
  return readChoice("barOnOpening", BarOnOpening::asLeft);
}
void SettingsStore::setBarOnOpening(BarOnOpening choice) {
  writeChoice("barOnOpening", choice);
}

AfterCapture SettingsStore::afterCapture() const {
  // A recognised value under the current key wins. A missing or unrecognised one leads on to the
  // older Boolean.
  if (auto text = defaults_->stringForKey("afterCapture")) {
    if (auto choice = choiceFromRaw<AfterCapture>(*text)) return *choice;
  }
  // The older setting only told whether the editor opens.
  auto older = strictBool(defaults_->object("opensEditorAfterCapture"));
  // Comparing the optional with false is true only for a stored false. An absent or unusable older
  // value is not equal to false and gives the editor.
  return older == false ? AfterCapture::nothing : AfterCapture::editor;
}
void SettingsStore::setAfterCapture(AfterCapture choice) {
  writeChoice("afterCapture", choice);
}

AfterRecording SettingsStore::afterRecording() const {
  return readChoice("afterRecording", AfterRecording::editor);
}
void SettingsStore::setAfterRecording(AfterRecording choice) {
  writeChoice("afterRecording", choice);
}

// #name makes the getter's own name the stored key. Renaming a getter in the list below would
// therefore leave the user's saved value behind under the old key, so a setting whose key differs
// from its name needs its two methods written out.
#define VORELL_BOOLEAN_SETTING(name, setter, fallback) \
  bool SettingsStore::name() const {                   \
    return readBool(#name, fallback);                  \
  }                                                    \
  void SettingsStore::setter(bool value) {             \
    writeBool(#name, value);                           \
  }

VORELL_BOOLEAN_SETTING(concealsCapturing, setConcealsCapturing, true)
VORELL_BOOLEAN_SETTING(showsLauncher, setShowsLauncher, true)
VORELL_BOOLEAN_SETTING(launcherIsFolded, setLauncherIsFolded, false)
VORELL_BOOLEAN_SETTING(playsSounds, setPlaysSounds, false)
VORELL_BOOLEAN_SETTING(checksForUpdates, setChecksForUpdates, true)
VORELL_BOOLEAN_SETTING(askedForAccessibility, setAskedForAccessibility, false)
VORELL_BOOLEAN_SETTING(launcherShowsLabels, setLauncherShowsLabels, true)
VORELL_BOOLEAN_SETTING(capturesOwnWindows, setCapturesOwnWindows, false)
VORELL_BOOLEAN_SETTING(logsDetails, setLogsDetails, false)
VORELL_BOOLEAN_SETTING(editorShrinksToFit, setEditorShrinksToFit, true)
VORELL_BOOLEAN_SETTING(autoCopyToClipboard, setAutoCopyToClipboard, true)
VORELL_BOOLEAN_SETTING(showsMagnifier, setShowsMagnifier, true)
VORELL_BOOLEAN_SETTING(recordsMicrophone, setRecordsMicrophone, false)
VORELL_BOOLEAN_SETTING(recordsSystemAudio, setRecordsSystemAudio, false)
VORELL_BOOLEAN_SETTING(showsCursorInVideo, setShowsCursorInVideo, true)
VORELL_BOOLEAN_SETTING(showsVideoCountdown, setShowsVideoCountdown, true)
// Kept under the key earlier versions wrote.
bool SettingsStore::downsamplesHiDpiVideo() const {
  return readBool("downsamplesRetinaVideo", true);
}
void SettingsStore::setDownsamplesHiDpiVideo(bool value) {
  writeBool("downsamplesRetinaVideo", value);
}
VORELL_BOOLEAN_SETTING(detectsWindowParts, setDetectsWindowParts, true)

#undef VORELL_BOOLEAN_SETTING

// The one setting that keeps the defaults' own coercion ("YES" reads true).
bool SettingsStore::shownHowToChooseAStretch() const {
  return defaults_->boolForKey("shownHowToChooseAStretch");
}
void SettingsStore::setShownHowToChooseAStretch(bool value) {
  writeBool("shownHowToChooseAStretch", value);
}

std::optional<std::int64_t> SettingsStore::welcomeReached() const {
  // A stored 2.0 reads as 2, and a stored 2.5 as no page at all. Absence has its own meaning here,
  // which is why the setter removes the key for none instead of writing a number.
  return wholeNumber(defaults_->object("welcomeReached"));
}
void SettingsStore::setWelcomeReached(std::optional<std::int64_t> page) {
  if (page) {
    defaults_->setInteger("welcomeReached", *page);
  } else {
    defaults_->remove("welcomeReached");
  }
}

std::optional<QPointF> SettingsStore::launcherCorner() const {
  auto list = defaults_->arrayForKey("launcherCorner");
  // The position is all or nothing: exactly two elements, both readable as numbers, x before y as
  // the setter writes them.
  if (!list || list->size() != 2) return std::nullopt;
  auto x = (*list)[0].numberValue();
  auto y = (*list)[1].numberValue();
  if (!x || !y) return std::nullopt;
  return QPointF(*x, *y);
}
void SettingsStore::setLauncherCorner(std::optional<QPointF> corner) {
  if (corner) {
    defaults_->setObject("launcherCorner", DefaultsValue(DefaultsArray{corner->x(), corner->y()}));
  } else {
    defaults_->remove("launcherCorner");
  }
}

std::optional<std::filesystem::path> SettingsStore::capturesFolder() const {
  auto text = defaults_->stringForKey("capturesFolder");
  // A path that is not absolute would name a folder under wherever the program was started.
  if (!text || !text->starts_with('/')) return std::nullopt;
  return std::filesystem::path(*text);
}
std::filesystem::path SettingsStore::capturesFolderInUse() const {
  // value_or() takes a finished value, so defaultFolder() is called even when the user has chosen
  // a folder.
  return capturesFolder().value_or(CaptureStore::defaultFolder());
}

void SettingsStore::setCapturesFolder(std::optional<std::filesystem::path> folder) {
  if (!folder) {
    defaults_->remove("capturesFolder");
    return;
  }
  // "/home/me/Shots//" is stored as "/home/me/Shots", while a lone "/" is kept. The path should be
  // absolute, because capturesFolder() reads a relative one back as none.
  std::string text = folder->string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  defaults_->setString("capturesFolder", text);
}

int SettingsStore::captureDelay() const {
  // 5 is missing from the list because it is the fallback: a stored 5 and a stored 7 both read as
  // 5. The setter does not check, so the limits hold only on reading. The wheel step and the frame
  // rate work the same way, with 10 and 30.
  return acceptedOr(defaults_->integerForKey("captureDelay"), {3, 10}, 5);
}
void SettingsStore::setCaptureDelay(std::int64_t seconds) {
  defaults_->setInteger("captureDelay", seconds);
}

int SettingsStore::editorWheelStep() const {
  return acceptedOr(defaults_->integerForKey("editorWheelStep"), {5, 15, 25}, 10);
}
void SettingsStore::setEditorWheelStep(std::int64_t percent) {
  defaults_->setInteger("editorWheelStep", percent);
}

int SettingsStore::screenDrawFade() const {
  // 0 is an accepted choice here, so an absent value must be told apart from a stored 0. That is
  // why the raw object goes through wholeNumber() instead of integerForKey(): absent gives 5, a
  // stored 0 gives 0.
  auto value = wholeNumber(defaults_->object("screenDrawFade"));
  return value ? acceptedOr(*value, {0, 3, 10}, 5) : 5;
}
void SettingsStore::setScreenDrawFade(std::int64_t seconds) {
  defaults_->setInteger("screenDrawFade", seconds);
}

int SettingsStore::videoFrameRate() const {
  return acceptedOr(defaults_->integerForKey("videoFrameRate"), {15, 60}, 30);
}
void SettingsStore::setVideoFrameRate(std::int64_t framesPerSecond) {
  defaults_->setInteger("videoFrameRate", framesPerSecond);
}

std::optional<KeyCombo> SettingsStore::storedShortcut(ShortcutAction action) const {
  auto data = defaults_->dataForKey(defaultsKey(action));
  if (!data) return std::nullopt;
  auto combo = KeyCombo::decode(*data);
  // A combination that decodes but could not serve as a shortcut counts as not stored, the same
  // test setShortcut() makes before writing.
  if (!combo || !combo->canBeShortcut()) return std::nullopt;
  return combo;
}

KeyCombo SettingsStore::shortcut(ShortcutAction action) const {
  return storedShortcut(action).value_or(defaultCombo(action));
}

void SettingsStore::setShortcut(KeyCombo combo, ShortcutAction action) {
  if (!combo.canBeShortcut()) return;
  defaults_->setObject(defaultsKey(action), DefaultsValue(combo.encoded()));
}

void SettingsStore::resetShortcut(ShortcutAction action) {
  // Removing the key, instead of writing the default into it, lets the action follow
  // defaultCombo() even if that default changes later.
  defaults_->remove(defaultsKey(action));
}

void SettingsStore::resetAllShortcuts() {
  for (auto action : allCases<ShortcutAction>()) resetShortcut(action);
}

bool SettingsStore::isDefaultShortcut(ShortcutAction action) const {
  auto stored = storedShortcut(action);
  // A stored combination equal to the default counts as default too, so choosing it by hand looks
  // the same as a reset.
  return !stored || *stored == defaultCombo(action);
}

std::optional<ShortcutAction> SettingsStore::shortcutClash(KeyCombo combo, ShortcutAction except) const {
  for (auto action : allCases<ShortcutAction>()) {
    // The comparison uses the combination in effect, so an action still on its default can clash
    // as well. Skipping the excepted action lets it be given its own combination again.
    if (action != except && shortcut(action) == combo) return action;
  }
  return std::nullopt;
}

std::vector<RGBAColor> SettingsStore::recentColors() const {
  // A list holding anything but texts reads as empty, as a list of strings would.
  std::vector<RGBAColor> colors;
  auto list = defaults_->arrayForKey("recentColors");
  if (!list) return colors;
  for (const auto& element : *list) {
    if (!element.string()) return {};
  }
  for (const auto& element : *list) {
    // A text that is no colour code is skipped alone, and the others keep their order.
    if (auto color = ColorPalette::colorFromHex(*element.string())) colors.push_back(*color);
  }
  return colors;
}

void SettingsStore::setRecentColors(const std::vector<RGBAColor>& colors) {
  DefaultsArray codes;
  for (const RGBAColor& color : colors) codes.emplace_back(ColorPalette::hexText(color));
  // An empty list is stored as an empty array; the key is not removed.
  defaults_->setObject("recentColors", DefaultsValue(std::move(codes)));
}

std::vector<std::string> SettingsStore::systemLanguages() const {
  if (auto global = defaults_->persistentDomain(globalDomainName)) {
    auto found = global->find("AppleLanguages");
    if (found != global->end() && found->second.array()) {
      std::vector<std::string> languages;
      bool allTexts = true;
      for (const auto& element : *found->second.array()) {
        if (auto text = element.string()) {
          languages.push_back(*text);
        } else {
          allTexts = false;
        }
      }
      // One element that is not a text discards the whole list, and the system's languages are
      // used instead. An empty list passes the test and is returned as it is.
      if (allTexts) return languages;
    }
  }
  std::vector<std::string> languages;
  for (const auto& language : QLocale::system().uiLanguages()) languages.push_back(language.toStdString());
  return languages;
}

const std::string& rehearsalSuiteName() {
  // The random part is made on the first call and kept, so the launch that opens the suite and the
  // clean-up at quit use the same name. Another process gets a different one.
  static const std::string name =
      "vorell-rehearse-first-run-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  return name;
}

SettingsStore settingsStoreForLaunch() {
  if (hasDeveloperOption("--rehearse-first-run", commandLineArguments())) {
    // If the suite cannot be opened, the launch goes on with the standard defaults.
    if (auto suite = Defaults::suite(rehearsalSuiteName())) return SettingsStore(suite);
  }
  return SettingsStore(Defaults::standard());
}

void removeRehearsalSettings(const std::vector<std::string>& options, Defaults& defaults) {
  // Without the option nothing is removed. A suite left in place here would not be found by a
  // later launch, whose own name differs.
  if (!hasDeveloperOption("--rehearse-first-run", options)) return;
  defaults.removePersistentDomain(rehearsalSuiteName());
}

SettingsStore& launchSettings() {
  // The choice between rehearsal and standard defaults is made on the first call and holds for the
  // rest of the process. Every caller gets a reference to the same store.
  static SettingsStore store = settingsStoreForLaunch();
  return store;
}

}  // namespace Vorell
