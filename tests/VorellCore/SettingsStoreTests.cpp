/*
 * Checks how typed settings are read from and written to a Defaults domain, and how the settings
 * of a first-run rehearsal are removed. SettingsStore and the tests share one Defaults object, so
 * a test can store a raw value under a key and see what the typed getter makes of it, or call a
 * setter and look at the raw value. Values of the wrong kind or outside the accepted set read as
 * the setting's default. Setters do not apply that rule, so the check happens at reading. The
 * domains live in temporary folders, which keeps the tests apart from each other and from real
 * settings.
 */
#include "VorellCore/Settings/SettingsStore.h"

#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vorell;
using Vorell::Defaults;
using Vorell::DefaultsArray;
using Vorell::DefaultsValue;

namespace {

// The members depend on their order: the folder must exist before the Defaults that stores into
// it, and that before the store that uses it. Destruction runs the other way, so the folder goes
// last.
class SettingsStoreTest : public ::testing::Test {
protected:
  VorellTest::TemporaryFolder folder;
  std::shared_ptr<Defaults> defaults = std::make_shared<Defaults>(folder.path(), "settings");
  SettingsStore store{defaults};
};

// Pins the value of each getter while no key is stored. These are also the fallbacks for rejected
// values in the tables below, so changing a default here can change what those rows expect.
TEST_F(SettingsStoreTest, AnEmptyDomainReadsEveryDefault) {
  EXPECT_EQ(store.interfaceLanguage(), InterfaceLanguage::english);
  EXPECT_EQ(store.glassMaterial(), GlassMaterial::own);
  EXPECT_EQ(store.editorWheelZoom(), WheelZoom::always);
  EXPECT_TRUE(store.concealsCapturing());
  EXPECT_TRUE(store.showsLauncher());
  EXPECT_FALSE(store.launcherIsFolded());
  EXPECT_EQ(store.barOnOpening(), BarOnOpening::asLeft);
  EXPECT_FALSE(store.playsSounds());
  EXPECT_TRUE(store.checksForUpdates());
  EXPECT_FALSE(store.askedForAccessibility());
  // An optional setting reads as none when unset, which keeps that state apart from stored values
  // such as -1 or 2.
  EXPECT_EQ(store.welcomeReached(), std::nullopt);
  EXPECT_TRUE(store.launcherShowsLabels());
  EXPECT_EQ(store.launcherCorner(), std::nullopt);
  EXPECT_EQ(store.capturesFolder(), std::nullopt);
  EXPECT_FALSE(store.capturesOwnWindows());
  EXPECT_FALSE(store.logsDetails());
  // The same 5 comes back for a stored delay that is not accepted, such as 0 or 7.
  EXPECT_EQ(store.captureDelay(), 5);
  EXPECT_EQ(store.editorWheelStep(), 10);
  EXPECT_TRUE(store.editorShrinksToFit());
  EXPECT_TRUE(store.autoCopyToClipboard());
  EXPECT_TRUE(store.showsMagnifier());
  EXPECT_EQ(store.afterCapture(), AfterCapture::editor);
  EXPECT_EQ(store.afterRecording(), AfterRecording::editor);
  EXPECT_FALSE(store.shownHowToChooseAStretch());
  EXPECT_EQ(store.screenDrawFade(), 5);
  EXPECT_FALSE(store.recordsMicrophone());
  EXPECT_FALSE(store.recordsSystemAudio());
  EXPECT_TRUE(store.showsCursorInVideo());
  EXPECT_TRUE(store.showsVideoCountdown());
  EXPECT_EQ(store.videoFrameRate(), 30);
  EXPECT_TRUE(store.downsamplesHiDpiVideo());
  EXPECT_TRUE(store.detectsWindowParts());
}

// One row of raw values and the check to run on the store afterwards. A row may hold several keys,
// as the ones that weigh afterCapture against the older key do.
struct StoredCase {
  const char* name;
  std::vector<std::pair<const char*, DefaultsValue>> stored;
  // Takes the store as const, so a check can read settings but not write them.
  std::function<void(const SettingsStore&)> check;
  friend void PrintTo(const StoredCase& row, std::ostream* out) { *out << row.name; }
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SettingsReadingTest : public SettingsStoreTest, public ::testing::WithParamInterface<StoredCase> {};

// Settings differ in how strictly they read. Most switches want a real boolean or the numbers 0
// and 1: the text YES leaves playsSounds at false, and 2 gives the default whether that is true or
// false. shownHowToChooseAStretch and captureDelay keep the looser conversions of Defaults, so YES
// reads as true there, the text 10 as 10, and 3.7 as 3.
TEST_P(SettingsReadingTest, ReadsByTheSettingsRule) {
  // The store already exists when these values are written, so the rows also require that it reads
  // the domain at the time of the call and not just once when constructed.
  for (const auto& [key, value] : GetParam().stored) defaults->setObject(key, value);

  GetParam().check(store);
}

// Numbers must be among the accepted ones: a wheel step of 20 falls back to 10 while 25 stays, and
// a frame rate of 24 falls back to 30. For screenDrawFade 0 is a valid choice, for captureDelay it
// is not. Choices match by exact spelling, so System and zh-hant give defaults. An afterCapture
// that is not recognised counts as absent, and then opensEditorAfterCapture decides, where false
// or 0 means nothing. A launcher corner needs exactly two numbers, and welcomeReached a whole
// number, so -1.0 is read and 1.5 is not.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SettingsReadingTest,
    ::testing::Values(
        StoredCase{"yesIsNoBoolean",
                   {{"playsSounds", DefaultsValue("YES")}},
                   [](const auto& s) { EXPECT_FALSE(s.playsSounds()); }},
        StoredCase{"yesKeepsTheDefaultsCoercion",
                   {{"shownHowToChooseAStretch", DefaultsValue("YES")}},
                   [](const auto& s) { EXPECT_TRUE(s.shownHowToChooseAStretch()); }},
        StoredCase{"twoReadsTheDefaultFalse",
                   {{"launcherIsFolded", DefaultsValue(2)}},
                   [](const auto& s) { EXPECT_FALSE(s.launcherIsFolded()); }},
        StoredCase{"twoReadsTheDefaultTrue",
                   {{"showsLauncher", DefaultsValue(2)}},
                   [](const auto& s) { EXPECT_TRUE(s.showsLauncher()); }},
        StoredCase{"numberZeroIsFalse",
                   {{"showsLauncher", DefaultsValue(0.0)}},
                   [](const auto& s) { EXPECT_FALSE(s.showsLauncher()); }},
        StoredCase{"delayFromText",
                   {{"captureDelay", DefaultsValue("10")}},
                   [](const auto& s) { EXPECT_EQ(s.captureDelay(), 10); }},
        StoredCase{"fadeFromTextIsDefault",
                   {{"screenDrawFade", DefaultsValue("10")}},
                   [](const auto& s) { EXPECT_EQ(s.screenDrawFade(), 5); }},
        StoredCase{"fadeZeroStays",
                   {{"screenDrawFade", DefaultsValue(0)}},
                   [](const auto& s) { EXPECT_EQ(s.screenDrawFade(), 0); }},
        StoredCase{"fadeFractionIsDefault",
                   {{"screenDrawFade", DefaultsValue(3.5)}},
                   [](const auto& s) { EXPECT_EQ(s.screenDrawFade(), 5); }},
        StoredCase{"delayZeroIsDefault",
                   {{"captureDelay", DefaultsValue(0)}},
                   [](const auto& s) { EXPECT_EQ(s.captureDelay(), 5); }},
        StoredCase{"delayRealTruncated",
                   {{"captureDelay", DefaultsValue(3.7)}},
                   [](const auto& s) { EXPECT_EQ(s.captureDelay(), 3); }},
        StoredCase{"wheelStepTwenty",
                   {{"editorWheelStep", DefaultsValue(20)}},
                   [](const auto& s) { EXPECT_EQ(s.editorWheelStep(), 10); }},
        StoredCase{"wheelStepTwentyFive",
                   {{"editorWheelStep", DefaultsValue(25)}},
                   [](const auto& s) { EXPECT_EQ(s.editorWheelStep(), 25); }},
        StoredCase{"frameRateTwentyFour",
                   {{"videoFrameRate", DefaultsValue(24)}},
                   [](const auto& s) { EXPECT_EQ(s.videoFrameRate(), 30); }},
        StoredCase{"frameRateSixty",
                   {{"videoFrameRate", DefaultsValue(60)}},
                   [](const auto& s) { EXPECT_EQ(s.videoFrameRate(), 60); }},
        StoredCase{"olderKeyFalse",
                   {{"opensEditorAfterCapture", DefaultsValue(false)}},
                   [](const auto& s) { EXPECT_EQ(s.afterCapture(), AfterCapture::nothing); }},
        StoredCase{"olderKeyTrue",
                   {{"opensEditorAfterCapture", DefaultsValue(true)}},
                   [](const auto& s) { EXPECT_EQ(s.afterCapture(), AfterCapture::editor); }},
        StoredCase{"olderKeyText",
                   {{"opensEditorAfterCapture", DefaultsValue("NO")}},
                   [](const auto& s) { EXPECT_EQ(s.afterCapture(), AfterCapture::editor); }},
        StoredCase{"capitalisedChoiceFallsToOlderKey",
                   {{"afterCapture", DefaultsValue("Editor")}, {"opensEditorAfterCapture", DefaultsValue(0)}},
                   [](const auto& s) { EXPECT_EQ(s.afterCapture(), AfterCapture::nothing); }},
        StoredCase{"choiceWinsOverOlderKey",
                   {{"afterCapture", DefaultsValue("markUp")}, {"opensEditorAfterCapture", DefaultsValue(false)}},
                   [](const auto& s) { EXPECT_EQ(s.afterCapture(), AfterCapture::markUp); }},
        StoredCase{"onlySystemReadsSystem",
                   {{"glassMaterial", DefaultsValue("System")}},
                   [](const auto& s) { EXPECT_EQ(s.glassMaterial(), GlassMaterial::own); }},
        StoredCase{"onlyNothingReadsNothing",
                   {{"afterRecording", DefaultsValue("nothing")}},
                   [](const auto& s) { EXPECT_EQ(s.afterRecording(), AfterRecording::nothing); }},
        StoredCase{"languageCodeExact",
                   {{"interfaceLanguage", DefaultsValue("zh-hant")}},
                   [](const auto& s) { EXPECT_EQ(s.interfaceLanguage(), InterfaceLanguage::english); }},
        StoredCase{"languageCode",
                   {{"interfaceLanguage", DefaultsValue("ja")}},
                   [](const auto& s) { EXPECT_EQ(s.interfaceLanguage(), InterfaceLanguage::japanese); }},
        StoredCase{"cornerThreeNumbers",
                   {{"launcherCorner", DefaultsValue(DefaultsArray{10, 20, 30})}},
                   [](const auto& s) { EXPECT_EQ(s.launcherCorner(), std::nullopt); }},
        StoredCase{"cornerTwoTexts",
                   {{"launcherCorner", DefaultsValue(DefaultsArray{"10", "20"})}},
                   [](const auto& s) { EXPECT_EQ(s.launcherCorner(), std::nullopt); }},
        StoredCase{"cornerTwoNumbers",
                   {{"launcherCorner", DefaultsValue(DefaultsArray{10, 20.5})}},
                   [](const auto& s) { EXPECT_EQ(s.launcherCorner(), QPointF(10, 20.5)); }},
        StoredCase{"welcomeWhole",
                   {{"welcomeReached", DefaultsValue(-1.0)}},
                   [](const auto& s) { EXPECT_EQ(s.welcomeReached(), -1); }},
        StoredCase{"welcomeFraction",
                   {{"welcomeReached", DefaultsValue(1.5)}},
                   [](const auto& s) { EXPECT_EQ(s.welcomeReached(), std::nullopt); }},
        StoredCase{"welcomeText",
                   {{"welcomeReached", DefaultsValue("1")}},
                   [](const auto& s) { EXPECT_EQ(s.welcomeReached(), std::nullopt); }}),
    VorellTest::CaseName());

TEST_F(SettingsStoreTest, AnUnacceptedNumberIsStoredButReadsAsDefault) {
  // The setter stores 7 unchanged; it is the getter that turns it down and answers 5.
  store.setCaptureDelay(7);

  EXPECT_EQ(defaults->integerForKey("captureDelay"), 7);
  EXPECT_EQ(store.captureDelay(), 5);
}

// Setting none removes the key itself and does not store an empty value, so a later read finds
// nothing and reports none again.
TEST_F(SettingsStoreTest, OptionalSettingsRemoveTheirKeyWhenSetToNone) {
  // The trailing slash is dropped when the folder is stored, as the raw text below shows.
  store.setCapturesFolder(std::filesystem::path("/home/me/Shots/"));
  store.setLauncherCorner(QPointF(3, 4));
  store.setWelcomeReached(2);
  EXPECT_EQ(defaults->stringForKey("capturesFolder"), "/home/me/Shots");
  EXPECT_EQ(store.launcherCorner(), QPointF(3, 4));
  EXPECT_EQ(store.welcomeReached(), 2);

  store.setCapturesFolder(std::nullopt);
  store.setLauncherCorner(std::nullopt);
  store.setWelcomeReached(std::nullopt);

  EXPECT_FALSE(defaults->object("capturesFolder"));
  EXPECT_FALSE(defaults->object("launcherCorner"));
  EXPECT_FALSE(defaults->object("welcomeReached"));
  EXPECT_EQ(store.capturesFolder(), std::nullopt);
}

// A stored choice wins over the older key when read, so the setter has no need to change that key.
// It must still hold the same false afterwards.
TEST_F(SettingsStoreTest, WritingAfterCaptureLeavesTheOlderKeyAlone) {
  defaults->setBool("opensEditorAfterCapture", false);

  store.setAfterCapture(AfterCapture::markUp);

  EXPECT_EQ(defaults->stringForKey("afterCapture"), "markUp");
  EXPECT_EQ(defaults->object("opensEditorAfterCapture"), DefaultsValue(false));
}

TEST_F(SettingsStoreTest, TwoStoresOverOneDomainAgree) {
  // A second Defaults object over the same folder and domain name, not a shared pointer to the
  // first. Each store must see what the other wrote without any explicit step in between.
  SettingsStore other(std::make_shared<Defaults>(folder.path(), "settings"));

  store.setInterfaceLanguage(InterfaceLanguage::german);
  other.setVideoFrameRate(60);

  EXPECT_EQ(other.interfaceLanguage(), InterfaceLanguage::german);
  EXPECT_EQ(store.videoFrameRate(), 60);
}

// The list of languages is taken from the global domain, not from the store's own, and keeps its
// order.
TEST_F(SettingsStoreTest, SystemLanguagesComeFromTheGlobalDomainWhenItHasThem) {
  defaults->setPersistentDomain({{"AppleLanguages", DefaultsValue(DefaultsArray{"de-DE", "en-US"})}}, "global");
  EXPECT_EQ(store.systemLanguages(), (std::vector<std::string>{"de-DE", "en-US"}));

  // One element that is not a text spoils the whole list. The result must come from elsewhere and
  // not be empty, and it must not be the list with the bad element filtered out, which would be
  // de-DE alone.
  defaults->setPersistentDomain({{"AppleLanguages", DefaultsValue(DefaultsArray{"de-DE", 3})}}, "global");
  EXPECT_FALSE(store.systemLanguages().empty());
  EXPECT_NE(store.systemLanguages(), (std::vector<std::string>{"de-DE"}));
}

struct CapturesFolderCase {
  const char* name;
  DefaultsValue stored;
  // The folder expected from capturesFolder; none means that the stored value is refused and the
  // default folder is used.
  std::optional<std::filesystem::path> read;
};

class CapturesFolderTest : public SettingsStoreTest, public ::testing::WithParamInterface<CapturesFolderCase> {};

// Checks both getters on the same stored value: capturesFolder reports none for anything but an
// absolute path, and capturesFolderInUse then puts CaptureStore's default folder in its place.
TEST_P(CapturesFolderTest, OnlyAnAbsolutePathNamesAFolder) {
  defaults->setObject("capturesFolder", GetParam().stored);

  EXPECT_EQ(store.capturesFolder(), GetParam().read);
  EXPECT_EQ(store.capturesFolderInUse(), GetParam().read.value_or(CaptureStore::defaultFolder()));
}

// The root folder stays a bare slash. A leading tilde is not expanded, so it counts as relative
// like the plain word and the dot form.
INSTANTIATE_TEST_SUITE_P(Table, CapturesFolderTest,
                         ::testing::Values(CapturesFolderCase{"absolute", DefaultsValue("/home/me/Shots"),
                                                              std::filesystem::path("/home/me/Shots")},
                                           CapturesFolderCase{"root", DefaultsValue("/"), std::filesystem::path("/")},
                                           CapturesFolderCase{"relativeWord", DefaultsValue("Pictures"), std::nullopt},
                                           CapturesFolderCase{"number", DefaultsValue(5), std::nullopt},
                                           CapturesFolderCase{"dotSlash", DefaultsValue("./Shots"), std::nullopt},
                                           CapturesFolderCase{"tilde", DefaultsValue("~/Shots"), std::nullopt},
                                           CapturesFolderCase{"empty", DefaultsValue(""), std::nullopt}),
                         VorellTest::CaseName());

// A command line, program name first, and whether the rehearsal suite must still exist after the
// quit step.
struct RehearsalQuitCase {
  const char* name;
  std::vector<std::string> options;
  bool suiteRemains;
};

class RehearsalQuitTest : public ::testing::TestWithParam<RehearsalQuitCase> {};

TEST_P(RehearsalQuitTest, OnlyARehearsalLaunchTakesItsSuiteAwayAtQuit) {
  VorellTest::TemporaryFolder folder;
  // Stands for the ordinary settings but lives in the temporary folder. The kept key shows that
  // removing the suite leaves this domain's own values alone.
  Defaults standard(folder.path(), "standard");
  standard.setBool("kept", true);
  // Gives the suite content first, so that its absence afterwards can only come from the removal.
  standard.setPersistentDomain({{"welcomeReached", DefaultsValue(1)}}, rehearsalSuiteName());

  removeRehearsalSettings(GetParam().options, standard);

  EXPECT_EQ(standard.persistentDomain(rehearsalSuiteName()).has_value(), GetParam().suiteRemains);
  EXPECT_TRUE(standard.boolForKey("kept"));
}

// The option --rehearse-first-run alone decides. Another option, or none, leaves the suite in
// place.
INSTANTIATE_TEST_SUITE_P(Table, RehearsalQuitTest,
                         ::testing::Values(RehearsalQuitCase{"rehearsal", {"vorell", "--rehearse-first-run"}, false},
                                           RehearsalQuitCase{"ordinary", {"vorell"}, true},
                                           RehearsalQuitCase{"otherOption", {"vorell", "--check"}, true}),
                         VorellTest::CaseName());

TEST(RehearsalSuiteTest, NameIsMadeOnceWithAnUpperCaseUuid) {
  const auto& name = rehearsalSuiteName();

  // Comparing addresses shows that both calls return the same object, so the name cannot change
  // between filling the suite and removing it.
  EXPECT_EQ(&name, &rehearsalSuiteName());
  // A UUID without braces has 36 characters: 32 hexadecimal digits and 4 hyphens.
  ASSERT_EQ(name.size(), std::string("vorell-rehearse-first-run-").size() + 36);
  EXPECT_TRUE(name.starts_with("vorell-rehearse-first-run-"));
  // The prefix is 26 characters long, so the rest is the UUID. Upper-casing must leave it as it
  // is.
  auto uuid = name.substr(26);
  EXPECT_EQ(uuid, QString::fromStdString(uuid).toUpper().toStdString());
}

}  // namespace

namespace {

// A text that is no colour code is left out on its own, and its neighbours keep their order.
TEST_F(SettingsStoreTest, RecentColorsSkipTextsThatAreNoColourCode) {
  defaults->setObject("recentColors", DefaultsValue(DefaultsArray{"#FF0000", "red", "#00FF00"}));

  EXPECT_EQ(store.recentColors(), (std::vector<RGBAColor>{{1, 0, 0, 1}, {0, 1, 0, 1}}));
}

// Unlike a bad code, an element that is no text rejects the whole list, including the valid colour
// before it. A single text in place of a list is not taken as a list of one.
TEST_F(SettingsStoreTest, RecentColorsOtherThanAListOfTextsReadEmpty) {
  defaults->setObject("recentColors", DefaultsValue(DefaultsArray{"#FF0000", 3}));
  EXPECT_TRUE(store.recentColors().empty());

  defaults->setObject("recentColors", DefaultsValue("#FF0000"));
  EXPECT_TRUE(store.recentColors().empty());
}

TEST_F(SettingsStoreTest, RecentColorsAreWrittenAsCodesWithoutAlphaOrLimit) {
  std::vector<RGBAColor> colors;
  // The red part runs from 0 to 1 in ninths, so the ten colours differ. The alpha of 0.25 is there
  // to be lost.
  for (int i = 0; i < 10; ++i) colors.push_back({i / 9.0, 0.5, 1, 0.25});

  store.setRecentColors(colors);

  const auto stored = defaults->arrayForKey("recentColors");
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 10u);
  // Half of 255 is 127.5, which rounds up to 128, or 80 in hexadecimal.
  EXPECT_EQ(*(*stored)[0].string(), "#0080FF");
  EXPECT_EQ(store.recentColors().size(), 10u);
  // The rounded green comes back as 128 / 255, not as 0.5, and without a stored alpha the colour
  // reads as opaque.
  EXPECT_EQ(store.recentColors()[9], (RGBAColor{1, 128 / 255.0, 1, 1}));
}

}  // namespace
