/*
 * Checks the desktop entries that start the program, one at login and one from the application
 * menu. The helpers at the top form a small launcher: keyValue finds the Exec line,
 * launcherArguments undoes its escaping, and startedProgram names the program that would run. With
 * them the tests feed awkward paths through both entry texts and expect the same path back. A
 * second group hands written entries to the real desktop tools. The rest covers the entry's keys
 * and translations, its place on disk and whether an existing entry is switched on.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"
#include "VorellCore/Shell/ApplicationEntry.h"
#include "VorellCore/Shell/AutostartEntry.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

// Reads an Exec value the way a launcher does: first the string escapes of the value,
// then the quoting of the arguments, then the field codes. None for a malformed value or
// a field code other than %%.
std::optional<std::vector<std::string>> launcherArguments(const std::string& value) {
  // The layers come off in the reverse order of writing. A backslash in a quoted path stands as
  // four in the file: this pass makes two of them, and the quoting pass leaves one.
  std::string unescaped;
  for (std::size_t index = 0; index < value.size(); ++index) {
    if (value[index] != '\\') {
      unescaped += value[index];
      continue;
    }
    // A backslash at the very end escapes nothing, so the value is malformed.
    if (++index == value.size()) return std::nullopt;
    switch (value[index]) {
      case 's':
        unescaped += ' ';
        break;
      case 'n':
        unescaped += '\n';
        break;
      case 't':
        unescaped += '\t';
        break;
      case 'r':
        unescaped += '\r';
        break;
      case '\\':
        unescaped += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  std::vector<std::string> arguments;
  std::string current;
  // Tells an empty quoted argument from no argument at all, since current is empty in both cases.
  // Without it a pair of quotes would vanish, or repeated spaces would add empty arguments.
  bool inArgument = false;
  for (std::size_t index = 0; index < unescaped.size(); ++index) {
    const char character = unescaped[index];
    if (character == ' ') {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
    } else if (character == '"') {
      inArgument = true;
      // Reads up to the closing quote and adds to the current argument without ending it, so
      // quoted and bare text side by side join into one.
      for (++index; index < unescaped.size() && unescaped[index] != '"'; ++index) {
        if (unescaped[index] == '\\') {
          if (++index == unescaped.size()) return std::nullopt;
          // Inside quotes a backslash may precede just these four characters; anything else is
          // malformed.
          if (std::string("\"`$\\").find(unescaped[index]) == std::string::npos) return std::nullopt;
        }
        current += unescaped[index];
      }
      // The loop ran off the end, so the quote was never closed.
      if (index == unescaped.size()) return std::nullopt;
    } else {
      // Outside quotes a reserved character would have changed the command.
      if (std::string("\t\n'\\><~|&;$*?#()`").find(character) != std::string::npos) return std::nullopt;
      inArgument = true;
      current += character;
    }
  }
  // The last argument has no space after it to push it.
  if (inArgument) arguments.push_back(current);
  // Field codes are expanded after the split, so a percent sign cannot affect where an argument
  // ends.
  for (std::string& argument : arguments) {
    std::string expanded;
    for (std::size_t index = 0; index < argument.size(); ++index) {
      if (argument[index] != '%') {
        expanded += argument[index];
        continue;
      }
      // A single percent sign at the end, or one followed by another character, is a field code
      // the path must not contain. For example, 100%% gives 100%, while %f gives none.
      if (index + 1 == argument.size() || argument[index + 1] != '%') return std::nullopt;
      expanded += '%';
      ++index;
    }
    argument = expanded;
  }
  return arguments;
}

// The program a launcher starts for these arguments: the one argument, or the one a shell is
// told to run in its place; none for anything else.
std::optional<std::string> startedProgram(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1) return arguments.front();
  // The shell takes the first word after the command text as $0. The path is thus passed as an
  // argument of its own and is not parsed as shell code.
  if (arguments.size() == 4 && arguments[0] == "/bin/sh" && arguments[1] == "-c" && arguments[2] == "exec \"$0\"") {
    return arguments[3];
  }
  return std::nullopt;
}

// The value of a key of the entry, as written; none when the entry lacks it.
std::optional<std::string> keyValue(const std::string& entry, const std::string& key) {
  std::istringstream lines(entry);
  std::string line;
  while (std::getline(lines, line)) {
    // The equals sign right after the key keeps Name from matching Name[de], and matching at the
    // line start keeps it from matching GenericName. The first hit wins, whatever group it is in.
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return std::nullopt;
}

// A missing Exec becomes an empty value, which parses to no arguments, and for those
// startedProgram names no program.
std::string execValue(const std::string& entry) {
  return keyValue(entry, "Exec").value_or("");
}

// The login entry and the application menu's entry, which start the same program.
struct EntryKind {
  const char* name;
  // A plain function pointer suffices, as the lambda in the table captures nothing. It fixes the
  // name so that both kinds can be called with just a path.
  std::string (*text)(const std::filesystem::path& program);
};
const EntryKind entryKinds[] = {
    {"login entry", [](const std::filesystem::path& program) { return autostartEntryText("Vorell", program); }},
    {"menu entry", applicationEntryText}};

struct PathCase {
  const char* name;
  // For AutostartEntryTest this is the full program path; for AutostartLaunchTest it is a folder
  // below the temporary one.
  std::string program;
  friend void PrintTo(const PathCase& row, std::ostream* out) { *out << row.name; }
};

class AutostartEntryTest : public ::testing::TestWithParam<PathCase> {};

// Writes the path with each kind of entry and reads it back through the helpers. Comparing with
// the exact path catches a missing escape as well as one too many.
TEST_P(AutostartEntryTest, ExecReadsBackAsTheOneProgramPath) {
  const std::string& program = GetParam().program;

  for (const EntryKind& kind : entryKinds) {
    const std::string entry = kind.text(program);

    const auto arguments = launcherArguments(execValue(entry));
    ASSERT_TRUE(arguments.has_value()) << kind.name << ":\n" << entry;
    EXPECT_EQ(startedProgram(*arguments), program) << kind.name << ":\n" << entry;
    // GLib looks the first word up as a program before it expands "%%".
    EXPECT_EQ(arguments->front().find('%'), std::string::npos) << kind.name << ":\n" << entry;
  }
}

// The newline row matters because keyValue reads by line: a newline written as it is would cut the
// value short. It has to be written as an escape, which launcherArguments turns back.
INSTANTIATE_TEST_SUITE_P(Paths, AutostartEntryTest,
                         ::testing::Values(PathCase{"plain", "/usr/bin/vorell"},
                                           PathCase{"spaceAndPercent", "/home/ann/My Apps/100% sure/vorell"},
                                           PathCase{"fieldCodeLookAlike", "/opt/%f/%U/vorell"},
                                           PathCase{"quoteDollarBacktick", "/tmp/a\"b/$HOME/`id`/vorell"},
                                           PathCase{"backslashes", "/tmp/back\\slash\\\\double/vorell"},
                                           PathCase{"shellCharacters", "/tmp/x;rm -rf ~|&(y)*?#<>'/vorell"},
                                           PathCase{"newlineAndTab", "/tmp/line\nbreak\ttab/vorell"}),
                         VorellTest::CaseName());

// The written entry as the desktop reads it: desktop-file-validate accepts it and GLib's
// launcher starts the program at its path (which writes the path it was started as).
class AutostartLaunchTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(AutostartLaunchTest, GioLaunchStartsTheProgram) {
  for (const EntryKind& kind : entryKinds) {
    // A new folder for each kind, so the file left by the first launch cannot pass for the second
    // one's.
    VorellTest::TemporaryFolder folder;
    const std::filesystem::path program = folder / GetParam().program / "vorell";
    std::filesystem::create_directories(program.parent_path());
    const std::filesystem::path started = folder / "started";
    // The program prints the path it was started as into one file and then renames that to the
    // awaited name. The wait below looks for the final name, so it cannot catch a file that is
    // still half written.
    VorellTest::writeFile(program, "#!/bin/sh\nprintf %s \"$0\" > '" + (folder / "writing").string() + "' && mv '" +
                                       (folder / "writing").string() + "' '" + started.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::filesystem::path entry = folder / "app.vorell.Vorell.desktop";
    VorellTest::writeFile(entry, kind.text(program));

    QProcess validate;
    // Started directly with a list of arguments, so no shell interprets the entry's path.
    validate.start(QStringLiteral("desktop-file-validate"), {QString::fromStdString(entry.string())});
    validate.waitForFinished(-1);
    const QString complaints = QString::fromUtf8(validate.readAll());
    QProcess launch;
    launch.start(QStringLiteral("gio"), {QStringLiteral("launch"), QString::fromStdString(entry.string())});
    launch.waitForFinished(-1);
    // The launch command may return before the started program has written its file. The loop
    // polls every 20 milliseconds for up to 30 seconds and gives up at once if the launch itself
    // reported a failure.
    QElapsedTimer waited;
    waited.start();
    while (!std::filesystem::exists(started) && launch.exitCode() == 0 && waited.elapsed() < 30000) QThread::msleep(20);

    EXPECT_EQ(validate.exitCode(), 0) << kind.name << ": " << complaints.toStdString();
    // A remark that still ends with exit code 0 is a failure too.
    EXPECT_TRUE(complaints.isEmpty()) << kind.name << ": " << complaints.toStdString();
    EXPECT_EQ(launch.exitCode(), 0) << kind.name << ": " << launch.readAllStandardError().toStdString();
    EXPECT_EQ(VorellTest::readFile(started), program.string()) << kind.name << ":\n" << VorellTest::readFile(entry);
  }
}

// These folders are created for real below the temporary one, so %f/%U becomes two nested folders
// that hold the program.
INSTANTIATE_TEST_SUITE_P(Paths, AutostartLaunchTest,
                         ::testing::Values(PathCase{"plain", "apps"}, PathCase{"spaceAndPercent", "My Apps/100% sure"},
                                           PathCase{"fieldCodeLookAlike", "%f/%U"},
                                           PathCase{"quoteDollarBacktick", "a\"b/$HOME/`id`"},
                                           PathCase{"equalsAndPercent", "a=b%c"}),
                         VorellTest::CaseName());

TEST(AutostartEntryTest, IsAnApplicationEntryThatStartsAtLogin) {
  const std::string entry = autostartEntryText("Vorell", "/usr/bin/vorell");

  EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n")) << entry;
  // The line breaks on both sides make the search match a whole line, so GenericName cannot stand
  // in for Name.
  EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nName=Vorell\n"), std::string::npos) << entry;
  // A plain path is written bare, without quotes or a shell around it.
  EXPECT_EQ(execValue(entry), "/usr/bin/vorell");
}

// A launcher ties the windows to the entry that started them by the class; the login entry and
// the menu's must not disagree on it or on the name.
TEST(AutostartEntryTest, TheMenuEntryNamesTheProgramAndItsWindowsAsTheLoginEntryDoes) {
  const std::string login = autostartEntryText("Vorell", "/usr/bin/vorell");
  const std::string menu = applicationEntryText("/usr/bin/vorell");

  for (const char* key : {"Type", "Name", "StartupWMClass", "Exec"}) {
    EXPECT_EQ(keyValue(menu, key), keyValue(login, key)) << key;
  }
  // The loop would also pass if both entries lacked the key, as none equals none. This line
  // requires it to be there.
  EXPECT_EQ(keyValue(menu, "StartupWMClass"), std::optional<std::string>("Vorell"));
}

TEST(AutostartEntryTest, TheMenuEntrySaysWhatTheProgramIsInEveryInterfaceLanguage) {
  const std::string menu = applicationEntryText("/usr/bin/vorell");

  for (const char* key : {"GenericName", "Comment", "Keywords"}) {
    const std::optional<std::string> english = keyValue(menu, key);
    ASSERT_TRUE(english.has_value()) << key;
    for (InterfaceLanguage language : InterfaceLanguage::allCases()) {
      if (language == InterfaceLanguage::english) continue;
      // The brackets build a std::string first. Without them the key and the literal would be two
      // character pointers, which cannot be added.
      const std::string localised = key + ("[" + desktopLocale(language) + "]");
      const std::optional<std::string> text = keyValue(menu, localised);
      ASSERT_TRUE(text.has_value()) << localised;
      // An English text under another language's key is a translation that was not found.
      EXPECT_NE(*text, *english) << localised;
      // Keywords is a list in the desktop entry format, and its items end with a semicolon. The
      // key is wrapped in a string to compare text and not pointers.
      if (std::string(key) == "Keywords") EXPECT_TRUE(text->ends_with(";")) << localised;
    }
  }
}

TEST(AutostartEntryTest, LivesInTheConfigFoldersAutostartFolder) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because the pointer from getenv may not survive the setenv calls that follow.
  const std::string before = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/config-home", 1);
  const auto withVariable = autostartEntryPath("app.vorell.Vorell");
  ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  const auto relative = autostartEntryPath("app.vorell.Vorell");
  // Restored before the checks so that other tests see the old environment. A variable that was
  // not set is removed again, since unset and empty are different states.
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }

  EXPECT_EQ(withVariable, std::filesystem::path("/tmp/config-home/autostart/app.vorell.Vorell.desktop"));
  EXPECT_EQ(relative.filename(), "app.vorell.Vorell.desktop");
  // With a relative value ignored, the autostart folder is expected inside .config.
  EXPECT_EQ(relative.parent_path().parent_path().filename(), ".config");
}

}  // namespace

// An entry the desktop was told to skip (its own settings switch one off this way) does not
// start the program, so the switch must not show it on.
struct StartsCase {
  const char* name;
  const char* text;
  bool starts;
  friend void PrintTo(const StartsCase& row, std::ostream* out) { *out << row.name; }
};
class AutostartEntryStarts : public ::testing::TestWithParam<StartsCase> {};

// Hands each text to autostartEntryStarts as it stands; no file is involved.
TEST_P(AutostartEntryStarts, FollowsTheDesktopsSwitches) {
  EXPECT_EQ(autostartEntryStarts(GetParam().text), GetParam().starts);
}

// Either Hidden=true or the GNOME key set to false stops the start, also with spaces around the
// equals sign and Windows line ends. The same key in another group, with a language suffix or
// behind a comment sign has no effect. A text without any switch, even an empty one, counts as
// starting.
INSTANTIATE_TEST_SUITE_P(
    Entries, AutostartEntryStarts,
    ::testing::Values(
        StartsCase{"asWritten", "[Desktop Entry]\nType=Application\nX-GNOME-Autostart-enabled=true\n", true},
        StartsCase{"gnomeSwitchedOff", "[Desktop Entry]\nType=Application\nX-GNOME-Autostart-enabled=false\n", false},
        StartsCase{"hidden", "[Desktop Entry]\nType=Application\nHidden=true\n", false},
        StartsCase{"hiddenWithSpacesAndCrlf", "[Desktop Entry]\r\nHidden = true\r\n", false},
        StartsCase{"hiddenFalse", "[Desktop Entry]\nHidden=false\n", true},
        StartsCase{"keyOfAnotherGroup", "[Desktop Entry]\nType=Application\n[Desktop Action x]\nHidden=true\n", true},
        StartsCase{"localisedKeyIsNotTheKey", "[Desktop Entry]\nHidden[de]=true\n", true},
        StartsCase{"commentLine", "[Desktop Entry]\n# Hidden=true\n", true}, StartsCase{"empty", "", true}),
    VorellTest::CaseName{});
