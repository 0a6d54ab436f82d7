/*
 * Gathers the facts of a support report: the program, the computer, its screens, permissions,
 * settings, shortcuts and captures, followed by the log. writeDiagnosticsReport reads them on the
 * spot and appends one section after another, so the order of the code is the order of the report.
 * It changes no setting and makes no folder. Facts that cannot be had are mostly written as a
 * plain substitute, such as "-" or "none", so the report can still be completed.
 */
#include "VorellApp/Settings/DiagnosticsReportWriter.h"

#include "VorellApp/Permissions/Permission.h"
#include "VorellApp/Settings/OpenAtLogin.h"
#include "VorellCore/Base/ChoiceNames.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Diagnostics/SystemFacts.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/ZoomScale.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Log/LogFile.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Shell/StartupLine.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include "VorellPlatform/Appearance/DesktopAppearanceWatcher.h"
#include "VorellPlatform/Desktop/HostFacts.h"
#include "VorellPlatform/Process/CrashReports.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace Vorell {

namespace {

std::string yesNo(bool value) {
  return value ? "yes" : "no";
}

std::string stateName(Permission::State state) {
  switch (state) {
    case Permission::State::allowed:
      return "allowed";
    case Permission::State::refused:
      return "refused";
    case Permission::State::notAsked:
      return "notAsked";
  }
  // Reached only by a value outside the named states; without it the function would end with no
  // result.
  return "refused";
}

}  // namespace

std::string userAccountName() {
  // The password database names the account even without a terminal or a USER variable.
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no size to suggest, and 16384 bytes are used then.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A return of 0 alone is not enough: an account that is not in the database also gives 0, with
  // `found` left null. An empty name counts as none too.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && *found->pw_name != '\0') {
    // The name lies inside `buffer`, so it has to be copied into the returned string before the
    // buffer goes.
    return found->pw_name;
  }
  // Tried second, since a variable can be unset or altered; "-" stands for an account with no name
  // from either source.
  const QString fromEnvironment = qEnvironmentVariable("USER");
  return fromEnvironment.isEmpty() ? std::string("-") : fromEnvironment.toStdString();
}

// An empty short version marks a build without a release number, which is given words instead of a
// blank.
std::string appVersionTextShown() {
  if (Product::shortVersion().empty()) return phrased("開發版", "development build");
  return appVersionText();
}

std::string localHostName() {
  return localHostNameFrom(VorellPlatform::prettyHostName(), VorellPlatform::processHostName());
}

std::string scaleText(double scale) {
  std::ostringstream text;
  // Seventeen significant digits always read back as the same double, so this is the answer should
  // no shorter form do.
  text.precision(std::numeric_limits<double>::max_digits10);
  text << scale;
  std::string shortest = text.str();
  // The shortest form that reads back as the number, with a point and a digit after it.
  for (int digits = 1; digits <= 17; ++digits) {
    std::ostringstream trial;
    trial.precision(digits);
    trial << scale;
    // The comparison is exact on purpose. For 1.25, one digit gives "1" and two give "1.2", both
    // different numbers; three give "1.25", and the search ends.
    if (std::stod(trial.str()) == scale) {
      shortest = trial.str();
      break;
    }
  }
  // A whole number gains a digit after the point, so 2 is written "2.0". A form with an exponent
  // is left alone, as ".0" after it would not be a number.
  if (shortest.find_first_of(".e") == std::string::npos) shortest += ".0";
  return shortest;
}

// The sizes and the place are in Qt's device-independent points, not pixels, which is why the
// ratio follows them. A first screen of 1920 by 1080 with ratio 2 gives "screen 0 (primary)" and
// "1920x1080 points at 0,0, 2.0x".
DiagnosticReport::Fact screenFacts(int index, const QScreen& screen) {
  const QRect frame = screen.geometry();
  std::string name = "screen " + std::to_string(index);
  if (index == 0) name += " (primary)";
  return {name, std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + " points at " +
                    std::to_string(frame.x()) + "," + std::to_string(frame.y()) + ", " +
                    scaleText(screen.devicePixelRatio()) + "x"};
}

// A snapshot of the moment of the call. The captures folder, the permissions and the log file are
// each looked up once and used in more than one place below, so that the sections agree with each
// other.
DiagnosticReport writeDiagnosticsReport(const SettingsStore& settings) {
  DiagnosticReport report;
  const std::vector<CrashRecord> crashes = VorellPlatform::crashReportFiles();
  // Null when there is no shared log file; the list of files is then empty, and the earlier log is
  // left out at the end.
  LogFile* logFile = LogFile::shared();
  const std::vector<std::filesystem::path> logFiles =
      logFile != nullptr ? logFile->existingFiles() : std::vector<std::filesystem::path>{};

  std::vector<std::string> systemLanguages = settings.systemLanguages();
  // The first four are enough to show the order of preference, and keep the line short.
  if (systemLanguages.size() > 4) systemLanguages.resize(4);
  std::string languages;
  for (const std::string& language : systemLanguages) languages += (languages.empty() ? "" : ", ") + language;
  std::string crashText = "none";
  if (!crashes.empty()) {
    // The last record is named as the newest, which relies on the list running from oldest to
    // newest.
    crashText = std::to_string(crashes.size()) + ", the newest " + crashes.back().fileName +
                " in the systemd journal (coredumpctl)";
  }
  report.sections.push_back(
      {Product::name,
       {{"version", appVersionTextShown()},
        {"build", buildDescription()},
        {"language", currentInterfaceLanguage().code()},
        {"languages of the computer", languages},
        {"run from", QCoreApplication::applicationFilePath().toStdString()},
        {"opens at login", yesNo(opensAtLogin())},
        {"crash reports", crashText},
        {"log files", logFolderURL().string() + " (this run and the one before it; older ones are thrown away)"}}});

  // Read once, so the look and the contrast come from the same moment.
  const DesktopAppearance appearance = desktopAppearance();
  report.sections.push_back({"Computer",
                             {{"account", userAccountName()},
                              {"computer name", VorellPlatform::prettyHostName().value_or("-")},
                              {"host name", localHostNameFrom(std::nullopt, VorellPlatform::processHostName())},
                              {"Linux", VorellPlatform::linuxVersionText()},
                              {"model", VorellPlatform::computerModel()},
                              {"look", appearance.dark ? "dark" : "light"},
                              // The desktop has no setting for less transparency.
                              {"reduce transparency", "no"},
                              {"reduce motion", yesNo(VorellPlatform::readReducesMotion())},
                              {"increase contrast", yesNo(appearance.increasedContrast)}}});

  DiagnosticReport::Section screens{"Screens", {}};
  // Screens can be asked for only when the application is a graphical one. Otherwise the section
  // stays in the report with no facts under it.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    const QList<QScreen*> all = QGuiApplication::screens();
    for (int index = 0; index < all.size(); ++index) screens.facts.push_back(screenFacts(index, *all[index]));
  }
  report.sections.push_back(std::move(screens));

  const Permission::State screenRecording = permissionState(Permission::screenRecording);
  const Permission::State accessibility = permissionState(Permission::accessibility);
  const std::filesystem::path folder = settings.capturesFolderInUse();
  std::error_code error;
  const bool folderThere = std::filesystem::is_directory(folder, error);
  // A missing folder is not held to be unwritable, since the first capture makes it. It therefore
  // reads "NOT OK" for being there and "OK" for writing, and the system is asked only about a
  // folder that exists.
  const bool folderWritable = !folderThere || access(folder.c_str(), W_OK) == 0;
  // With log files turned off none are expected, so their absence counts as fine.
  const bool logWritten = !logFiles.empty() || logFileUse() == LogFileUse::none;
  // The second text is the consequence for the user and appears only on failure: a missing folder
  // reads "NOT OK: it is made when the first capture is saved".
  auto check = [](bool ok, const char* otherwise) {
    return ok ? std::string("OK") : "NOT OK: " + std::string(otherwise);
  };
  report.sections.push_back(
      {"Checks",
       {{"screen recording allowed",
         check(screenRecording == Permission::State::allowed,
               "captures show only the desktop picture until the session lets applications read the screen")},
        {"accessibility allowed", check(accessibility == Permission::State::allowed,
                                        "parts of windows cannot be told apart; whole windows and dragged areas "
                                        "still work")},
        {"captures folder there", check(folderThere, "it is made when the first capture is saved")},
        {"captures folder can be written", check(folderWritable, "captures cannot be saved there")},
        {"log files can be written", check(logWritten, "nothing is kept between runs")}}});

  report.sections.push_back({"Permissions",
                             {{"screen recording", stateName(screenRecording)},
                              {"accessibility", stateName(accessibility)},
                              {"microphone", stateName(permissionState(Permission::microphone))}}});

  // Starts with whether the bar is shown and adds a part for what applies, as in "on show, folded,
  // with words". The behaviour on opening is named only when it differs from leaving the bar as it
  // was.
  std::string bar = settings.showsLauncher() ? "on show" : "put away";
  if (settings.launcherIsFolded()) bar += ", folded";
  if (settings.launcherShowsLabels()) bar += ", with words";
  if (settings.barOnOpening() != BarOnOpening::asLeft) {
    bar += ", on opening " + std::string(rawValue(settings.barOnOpening()));
  }
  // Choices are written by their raw names, not in the interface language, so reports from
  // different users can be compared. A fade of 0 means that marks stay; 5 would read "go after 5
  // s".
  report.sections.push_back(
      {"Settings",
       {{"after a capture", std::string(rawValue(settings.afterCapture()))},
        {"after a recording", std::string(rawValue(settings.afterRecording()))},
        {"copies to the clipboard", yesNo(settings.autoCopyToClipboard())},
        {"detects window parts", yesNo(settings.detectsWindowParts())},
        {"magnifier", yesNo(settings.showsMagnifier())},
        {"delay", std::to_string(settings.captureDelay()) + " s"},
        // X11 cannot keep a window off a shared screen: the setting is a wish, never a fact.
        {"hide capturing from a shared screen",
         settings.concealsCapturing() ? "asked for, not possible on X11" : "not asked for"},
        {"own windows in captures", yesNo(settings.capturesOwnWindows())},
        {"marks drawn while recording", settings.screenDrawFade() == 0
                                            ? std::string("stay")
                                            : "go after " + std::to_string(settings.screenDrawFade()) + " s"},
        {"detailed log", yesNo(settings.logsDetails())},
        {"floating bar", bar},
        {"wheel zoom", std::string(rawValue(settings.editorWheelZoom())) + ", " +
                           std::to_string(settings.editorWheelStep()) + "% a click"},
        {"video", std::to_string(settings.videoFrameRate()) + " fps, HiDPI halved " +
                      yesNo(settings.downsamplesHiDpiVideo()) + ", countdown " + yesNo(settings.showsVideoCountdown())},
        {"video includes", "pointer " + yesNo(settings.showsCursorInVideo()) + ", computer's sound " +
                               yesNo(settings.recordsSystemAudio()) + ", microphone " +
                               yesNo(settings.recordsMicrophone())}}});

  DiagnosticReport::Section shortcuts{"Shortcuts", {}};
  // Goes through all the cases of the enumeration, so a new action appears in the report without a
  // change here. A shortcut that differs from its default is marked "(changed)".
  for (const ShortcutAction action : allCases<ShortcutAction>()) {
    std::string value = settings.shortcut(action).displayText();
    if (!settings.isDefaultShortcut(action)) value += " (changed)";
    shortcuts.facts.push_back({std::string(rawValue(action)), value});
  }
  report.sections.push_back(std::move(shortcuts));

  std::size_t pictures = 0;
  std::size_t videos = 0;
  // The limit is the largest possible one, so the counts cover all that the store lists for the
  // folder.
  const auto listed = CaptureStore(folder).items(std::numeric_limits<std::size_t>::max());
  // The other outcome of the listing is passed over, leaving both counts at 0.
  if (const auto* items = std::get_if<std::vector<CaptureItem>>(&listed)) {
    // The condition picks the counter itself, not a copy, so the addition reaches it; whatever is
    // not a video counts as a picture.
    for (const CaptureItem& item : *items) (item.kind == CaptureItem::Kind::video ? videos : pictures) += 1;
  }
  report.sections.push_back(
      {"Captures",
       {{"folder", folder.string() + (settings.capturesFolder() ? " (chosen)" : " (the usual one)")},
        {"pictures", std::to_string(pictures)},
        {"videos", std::to_string(videos)}}});

  // Taken after the facts, so that lines logged while they were gathered can still be among them.
  report.log = recentLogLines();
  if (logFile != nullptr) report.earlierLog = logFile->previousLines(80);
  // Paths in the sections are written in full; the home folder goes along separately, for whoever
  // turns the report into text.
  report.home = QDir::homePath().toStdString();
  return report;
}

}  // namespace Vorell
