/*
 * Builds diagnostics archives in temporary folders and inspects them from outside, with the unzip
 * tool for names and contents and libzip for the stored modes. partsWith supplies logs and crash
 * texts that name a made-up home folder, so a leak can be found by searching the unpacked files.
 * Further tests make single steps of the save fail and check what is left on disk, and the last
 * ones cover the suggested name, the readme text and the notices shown after a save. Tests that
 * compare wording hold an InterfaceLanguageOverride, because the texts follow the interface
 * language.
 */
#include "VorellApp/Settings/DiagnosticsWindow.h"

#include "tests/Support/Eventually.h"
#include "tests/Support/FailingCalls.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/UrlOpenings.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellPlatform/Desktop/FileManager.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Vorell;

namespace {

// Appears in the logs, in the crash texts and in one test's report, so finding it in an archive
// means that a path got through.
const std::string testHome = "/home/ann.tester";

std::string run(const QStringList& arguments) {
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), arguments);
  // Waits without a time limit, so the output is complete when read. If unzip cannot start, the
  // result is an empty string and the caller's comparison fails.
  unzip.waitForFinished(-1);
  return unzip.readAllStandardOutput().toStdString();
}

std::vector<std::string> entriesOf(const std::filesystem::path& archive) {
  std::vector<std::string> names;
  const std::string listing = run({QStringLiteral("-Z1"), QString::fromStdString(archive.string())});
  std::size_t start = 0;
  // Each name ends at a newline: "out/\nout/README.txt\n" gives "out/" from 0 to 4, then the next
  // name from 5. Text after the last newline would be dropped.
  for (auto end = listing.find('\n'); end != std::string::npos; end = listing.find('\n', start)) {
    names.push_back(listing.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string entryText(const std::filesystem::path& archive, const std::string& name) {
  // With -p unzip writes only the entry's bytes, so the result can be compared exactly.
  return run({QStringLiteral("-p"), QString::fromStdString(archive.string()), QString::fromStdString(name)});
}

// Each entry's name with the Unix modes unzip gives it, or 0 when it has none.
std::vector<std::pair<std::string, unsigned>> entryModes(const std::filesystem::path& archive) {
  std::vector<std::pair<std::string, unsigned>> modes;
  zip_t* opened = zip_open(archive.c_str(), ZIP_RDONLY, nullptr);
  // An archive that cannot be opened gives an empty list, which the caller's size check turns into
  // a failure.
  if (opened == nullptr) return modes;
  for (zip_int64_t index = 0; index < zip_get_num_entries(opened, 0); ++index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(opened, static_cast<zip_uint64_t>(index), 0, &system, &attributes);
    // Unix modes sit in the upper 16 bits of the attributes: 0x81800000 shifted by 16 is 0x8180,
    // which is 0100600 in octal, a regular file with mode 0600.
    const unsigned mode = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
    modes.emplace_back(zip_get_name(opened, static_cast<zip_uint64_t>(index), 0), mode);
  }
  // Closes the archive without writing to it. The names were copied into strings above, as
  // libzip's own pointers end here.
  zip_discard(opened);
  return modes;
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  // Looks at direct children only, both files and folders, so a temporary file left beside the
  // archive would show up.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Two log files that name the home folder, and as many crashes as asked for.
DiagnosticsArchiveParts partsWith(const VorellTest::TemporaryFolder& folder, int crashCount) {
  std::filesystem::create_directories(folder / "state");
  VorellTest::writeFile(folder / "state" / "vorell.log", "10:00 capture: saved " + testHome + "/Pictures/a.png\n");
  VorellTest::writeFile(folder / "state" / "vorell.previous.log", "09:00 launch: started from " + testHome + "/bin\n");
  DiagnosticsArchiveParts parts;
  parts.logFiles = {folder / "state" / "vorell.log", folder / "state" / "vorell.previous.log"};
  for (int index = 1; index <= crashCount; ++index) {
    // Pads to two digits, so 8 becomes "08" and the file names sort in the same order as the days.
    const std::string number = (index < 10 ? "0" : "") + std::to_string(index);
    // Both numbers grow with the index, which makes the last crash added the newest.
    parts.crashes.push_back({"Vorell-2025-05-" + number + "-101112.crash", index, index * 1'000'000});
  }
  parts.crashText = [](const CrashRecord& crash) {
    return std::optional<std::string>("crash " + crash.fileName + " in " + testHome + "/bin/vorell\n");
  };
  parts.home = testHome;
  return parts;
}

TEST(DiagnosticsArchiveTest, WithoutCrashesHoldsTheFolderReadmeReportAndLogs) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  VorellTest::TemporaryFolder folder;
  const auto destination = folder / "Diagnostics ann 2025-05-03.zip";

  const auto failure =
      makeDiagnosticsArchive(QStringLiteral("== Vorell ==\nrun from: /x"), destination, partsWith(folder, 0));

  ASSERT_FALSE(failure.has_value()) << *failure;
  // The top folder takes the archive's name without ".zip". The comparison covers the order of
  // entries too, and with no crashes there is no crash-reports folder.
  const std::vector<std::string> expected{"Diagnostics ann 2025-05-03/",
                                          "Diagnostics ann 2025-05-03/README.txt",
                                          "Diagnostics ann 2025-05-03/report.txt",
                                          "Diagnostics ann 2025-05-03/logs/",
                                          "Diagnostics ann 2025-05-03/logs/vorell.log",
                                          "Diagnostics ann 2025-05-03/logs/vorell.previous.log"};
  EXPECT_EQ(entriesOf(destination), expected);
  EXPECT_NE(entryText(destination, "Diagnostics ann 2025-05-03/README.txt").find("(0 this time)"), std::string::npos);
  EXPECT_EQ(entryText(destination, "Diagnostics ann 2025-05-03/report.txt"), "== Vorell ==\nrun from: /x");
}

TEST(DiagnosticsArchiveTest, TwelveCrashesCopyTheNewestFiveAndCountTwelveWithNoHomePathAnywhere) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  VorellTest::TemporaryFolder folder;
  const auto destination = folder / "out.zip";
  // The destination already holds a file that is no archive, so the save has to replace it and
  // cannot add to it.
  VorellTest::writeFile(destination, "an older archive");

  const auto failure = makeDiagnosticsArchive(QString::fromStdString("report from " + testHome + "/x"), destination,
                                              partsWith(folder, 12));

  ASSERT_FALSE(failure.has_value()) << *failure;
  std::vector<std::string> crashes;
  for (const std::string& name : entriesOf(destination)) {
    // The prefix also matches the folder's own entry, which is not a crash.
    if (name.starts_with("out/crash-reports/") && name != "out/crash-reports/") crashes.push_back(name);
  }
  // Of crashes 1 to 12 the five newest are 8 to 12, listed oldest first. The readme still gives
  // the full count of 12.
  const std::vector<std::string> newest{
      "out/crash-reports/Vorell-2025-05-08-101112.crash", "out/crash-reports/Vorell-2025-05-09-101112.crash",
      "out/crash-reports/Vorell-2025-05-10-101112.crash", "out/crash-reports/Vorell-2025-05-11-101112.crash",
      "out/crash-reports/Vorell-2025-05-12-101112.crash"};
  EXPECT_EQ(crashes, newest);
  EXPECT_NE(entryText(destination, "out/README.txt").find("(12 this time)"), std::string::npos);
  const std::filesystem::path unpacked = folder / "unpacked";
  run({QStringLiteral("-q"), QString::fromStdString(destination.string()), QStringLiteral("-d"),
       QString::fromStdString(unpacked.string())});
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(unpacked)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string text = VorellTest::readFile(entry.path());
    EXPECT_EQ(text.find(testHome), std::string::npos) << entry.path();
    // The user name is searched for on its own as well, since replacing only part of the path
    // could leave it behind.
    EXPECT_EQ(text.find("ann.tester"), std::string::npos) << entry.path();
  }
  // The readme and the report, two logs and five crashes make nine files. The count also keeps the
  // loop from passing on an empty folder.
  EXPECT_EQ(files, 2 + 2 + 5);
}

TEST(DiagnosticsArchiveTest, EveryEntryAndTheArchiveItselfAreTheUsersAloneEvenOverAnOpenFile) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  VorellTest::TemporaryFolder folder;
  const auto destination = folder / "out.zip";
  VorellTest::writeFile(destination, "an older archive anyone may read");
  // Starts with a file that others may read, so the final 0600 cannot be inherited from what was
  // there.
  std::filesystem::permissions(destination, std::filesystem::perms(0644));

  const auto failure = makeDiagnosticsArchive(QStringLiteral("report"), destination, partsWith(folder, 2));

  ASSERT_FALSE(failure.has_value()) << *failure;
  const auto modes = entryModes(destination);
  // Six files (readme, report, two logs, two crashes) and three folders (the top one, logs and
  // crash-reports).
  ASSERT_EQ(modes.size(), 9U);
  for (const auto& [name, mode] : modes) {
    // Folder entries end in a slash. The file type bits are compared along with the permissions,
    // so an entry stored without them fails.
    EXPECT_EQ(mode, name.ends_with('/') ? (S_IFDIR | 0700U) : (S_IFREG | 0600U)) << name;
  }
  EXPECT_EQ(std::filesystem::status(destination).permissions(), std::filesystem::perms(0600));
}

TEST(DiagnosticsArchiveTest, AFolderThatCannotBeFlushedFailsTheSaveAndLeavesNoArchiveUnderTheName) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  VorellTest::TemporaryFolder folder;
  const auto destination = folder / "Diagnostics.zip";
  // Passed as the last argument below, it makes the named step fail with the given error, whose
  // system text must come back as the reason.
  const VorellTest::FailingCalls calls("fsync folder", EIO);

  const auto failure = makeDiagnosticsArchive(QStringLiteral("report"), destination, partsWith(folder, 0), calls);

  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, std::strerror(EIO));
  // Only the folder partsWith made is left: neither the archive nor a temporary file remains after
  // the failed flush.
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"state"}));
}

TEST(DiagnosticsArchiveTest, AFailedArchiveLeavesTheDestinationByteForByteAndNoOtherFile) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  // As a full disk or a vanished folder would.
  for (const auto& [step, error] : {std::pair{"write", ENOSPC}, std::pair{"rename", EIO}}) {
    // A fresh folder for each failing step, so leftovers from the first cannot hide in the listing
    // of the second.
    VorellTest::TemporaryFolder folder;
    const auto destination = folder / "Diagnostics.zip";
    VorellTest::writeFile(destination, std::string("PK\x03\x04 the user's earlier archive", 33));
    const VorellTest::FailingCalls calls(step, error);

    const auto failure = makeDiagnosticsArchive(QStringLiteral("report"), destination, partsWith(folder, 2), calls);

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(VorellTest::readFile(destination), std::string("PK\x03\x04 the user's earlier archive", 33));
    // A partly written temporary file beside the destination would appear here as a third name.
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"Diagnostics.zip", "state"}));
  }
}

TEST(DiagnosticsArchiveTest, ADestinationFolderThatCannotTakeFilesFailsWithItsReason) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  VorellTest::TemporaryFolder folder;

  const auto missing =
      makeDiagnosticsArchive(QStringLiteral("report"), folder / "gone" / "a.zip", partsWith(folder, 0));
  // This folder exists but takes no new files. Only the failure is checked, not its wording,
  // unlike the missing folder, whose reason is compared exactly.
  const auto inProc = makeDiagnosticsArchive(QStringLiteral("report"), "/proc/self/a.zip", partsWith(folder, 0));

  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(*missing, std::strerror(ENOENT));
  EXPECT_TRUE(inProc.has_value());
  // A missing destination folder is reported and not created along the way.
  EXPECT_FALSE(std::filesystem::exists(folder / "gone"));
}

TEST(DiagnosticsArchiveTest, TheReadmeCountsInEitherLanguageAndTheNameKeepsOnlySafeCharacters) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  // One minute before midnight, so a shift to a later time would turn the date in the name into
  // 2025-05-04.
  const QDateTime moment(QDate(2025, 5, 3), QTime(23, 59));

  // User and host are joined by a hyphen, and the dot, apostrophe and space inside them become
  // hyphens too: "ann.lee" gives "ann-lee" and "Ann's Laptop" gives "Ann-s-Laptop".
  const QString name = archiveSuggestedName(QStringLiteral(".zip"), moment, "ann.lee", "Ann's Laptop");
  // A host that is itself a hyphen is kept, so the joining hyphen and the host give "ann--".
  const QString dashHost = archiveSuggestedName(QStringLiteral(".txt"), moment, "ann", "-");
  std::string chinese;
  {
    // Lives only in this block: the readme is built while it is in force, and the English checks
    // below need the outer language back.
    const InterfaceLanguageOverride traditional(InterfaceLanguage::traditionalChinese);
    chinese = diagnosticsReadme(3);
  }

  EXPECT_EQ(name, QStringLiteral("Diagnostics ann-lee-Ann-s-Laptop 2025-05-03.zip"));
  EXPECT_EQ(dashHost, QStringLiteral("Diagnostics ann-- 2025-05-03.txt"));
  EXPECT_NE(chinese.find("（這次有 3 份）"), std::string::npos);
  EXPECT_TRUE(diagnosticsReadme(0).starts_with("Vorell diagnostics\n\nYou made this yourself"));
  EXPECT_FALSE(diagnosticsReadme(0).ends_with("\n"));
}

// No file manager on the bus, and a default handler that has no way to open folders: the notice
// that nothing showed the archive takes the place of "Saved as", so it says both.
TEST(DiagnosticsArchiveTest, ASaveThatNothingCanShowStillSaysItWasSaved) {
  VorellTest::TemporaryFolder folder;
  const std::filesystem::path destination = folder / "Vorell Diagnostics.zip";
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  // The process id keeps the name distinct, so test processes running at the same time do not
  // share it.
  VorellPlatform::FileManager::setServiceName(
      QStringLiteral("org.vorell.Test.NoFileManager.archive%1").arg(QCoreApplication::applicationPid()));
  VorellTest::UrlOpenings handler;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "missing");

  reportArchiveOutcome(QStringLiteral("report"), destination);
  // Read before the loop turns again, so this is the first notice. The wait that follows ends as
  // soon as another text takes its place.
  const auto saved = NoticeCenter::shared().lastNoticeText();
  const bool answered = VorellTest::eventually([&] { return NoticeCenter::shared().lastNoticeText() != saved; });

  // The handler and the service name outlast this test, so both are put back before the checks,
  // where a failed ASSERT_TRUE would return early.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  VorellPlatform::FileManager::setServiceName(QStringLiteral("org.freedesktop.FileManager1"));
  EXPECT_TRUE(std::filesystem::is_regular_file(destination));
  EXPECT_EQ(saved, QStringLiteral("Saved as Vorell Diagnostics.zip"));
  ASSERT_TRUE(answered);
  EXPECT_EQ(NoticeCenter::shared().lastNoticeText(),
            QStringLiteral("Saved as Vorell Diagnostics.zip. No file manager answered to show it."));
}

}  // namespace
