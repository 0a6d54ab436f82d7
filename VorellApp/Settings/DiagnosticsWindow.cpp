/*
 * Takes a snapshot report, shows it as text in a window of its own, and on request zips that text
 * with the log files and crash reports. The window's controller sits in one function-level static,
 * which a new opening replaces and a finished close clears. Saving runs from the button through
 * the file panel to reportArchiveOutcome, which gathers the parts, has makeDiagnosticsArchive
 * write the zip, and tells the user the result. The archive takes the text handed to it and does
 * not write the report again, so what the user deleted stays out of report.txt.
 */
#include "VorellApp/Settings/DiagnosticsWindow.h"

#include "VorellApp/Interface/FileManagerReveal.h"
#include "VorellApp/Interface/FilePanel.h"
#include "VorellApp/Interface/ModalRun.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellApp/Settings/DiagnosticsReportWriter.h"
#include "VorellApp/Text/TextResults.h"
#include "VorellApp/Timing/RunAfterDelay.h"
#include "VorellCore/Diagnostics/DiagnosticReport.h"
#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Log/LogFile.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "VorellPlatform/Desktop/HostFacts.h"
#include "VorellPlatform/Desktop/ZipArchive.h"
#include "VorellPlatform/Process/CrashReports.h"

#include <unistd.h>

#include <cstring>

namespace Vorell {

namespace {

// A log file is capped at a few thousand lines; anything larger is not ours to copy whole.
constexpr qint64 copiedFileCap = 16 * 1024 * 1024;

// Returned by reference so that callers can replace or reset the one stored pointer. It is empty
// until the first opening.
std::shared_ptr<TextResults::Controller>& diagnosticsController() {
  static std::shared_ptr<TextResults::Controller> controller;
  return controller;
}

// Counts the window among the application's open windows while it shows.
class OpenWindowCount : public QObject {
public:
  // The window is the parent and so owns this object, which is why the caller keeps no pointer to
  // it. Counting starts here, in the constructor, so create one for each window only.
  OpenWindowCount(QWidget* window, std::function<void()> closed) : QObject(window), closed_(std::move(closed)) {
    window->installEventFilter(this);
    countedWindowOpened();
  }
  // Covers a window destroyed without ever getting a close event, which would otherwise stay
  // counted.
  ~OpenWindowCount() override { release(); }

protected:
  // The close event is only observed: the base filter lets it through, so the window still closes.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) release();
    return QObject::eventFilter(watched, event);
  }

private:
  // Runs its body once. A window that is closed and later destroyed comes here twice, and the flag
  // keeps the count from dropping by two and the callback from running again.
  void release() {
    if (!counted_) return;
    counted_ = false;
    countedWindowClosed();
    if (closed_) closed_();
  }
  bool counted_ = true;
  std::function<void()> closed_;
};

// Nothing for a path that is missing, not a regular file or not openable. The type is checked
// before opening because opening something like a pipe could block. The error_code form keeps the
// check from throwing. A file over the cap of 16,777,216 bytes gives its first bytes up to the
// cap.
std::optional<std::string> regularFileContents(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.read(copiedFileCap).toStdString();
}

// Copied into a string at once, since a later strerror call may overwrite the buffer it returns.
std::string systemReason(int error) {
  return std::strerror(error);
}

}  // namespace

// Hands out a shared copy, so a caller that holds it keeps the controller alive after the static
// has been cleared.
std::shared_ptr<TextResults::Controller> shownDiagnostics() {
  return diagnosticsController();
}

// Builds the report and the new window first, then closes the earlier window, stores the new
// controller, and presents the window last, once its name and its close handling are in place.
void showDiagnostics(const SettingsStore& settings) {
  const DiagnosticReport report = writeDiagnosticsReport(settings);
  const QString text = QString::fromStdString(report.reportText(
      "Log since Vorell was started", "The end of the log of the run before this one", "(nothing yet)"));
  TextResults::ExtraAction archive{
      phrased(u"存成壓縮檔…", u"Save an Archive…"), "vorell.archive",
      phrased(u"連同紀錄檔和當機報告一起存成一個壓縮檔，方便附在信裡。內容以這個視窗裡的文字為準",
              u"Save an archive with the log files and crash reports as well, to attach to a message. The report "
              u"in it is the text in this window"),
      [](const QString& shownText) { saveDiagnosticsArchive(shownText); }};
  auto controller = TextResults::showWindow(
      text, phrased(u"診斷資訊", u"Diagnostics"),
      phrased(
          u"回報問題時，把這份資訊交給開發者，能比較快找到原因。裡面有你的帳號名稱和這台電腦"
          u"的名稱（用來分辨是誰的哪一台）、Vorell 和 Linux "
          u"的版本、螢幕配置、權限、設定，以及這次和上次執行做過什麼、出過什麼錯。沒有截圖的內容。Vorell "
          u"不會自己傳送：請先看過，不想給的可以直接刪掉，再複製或存成檔案。",
          u"When reporting a problem, give this to the developer: it helps to find the cause. It holds the name "
          u"of your account and of this computer (to tell whose computer it is, and which), the versions of Vorell and "
          u"Linux, the screens, the permissions, the settings, and what Vorell did and what went wrong in this "
          u"run and the one before. Nothing that was captured is in it. Vorell sends it nowhere: read it first, "
          u"delete what you would rather not give, then copy or save it."),
      archiveSuggestedName(QStringLiteral(".txt"), QDateTime::currentDateTime()), std::move(archive));
  // Closing the earlier window queues its own clearing of the static. With window A open and B
  // opening, A's queued check compares A with the stored B, finds them different and leaves B
  // alone.
  if (auto& earlier = diagnosticsController(); earlier && earlier->window()) earlier->window()->close();
  diagnosticsController() = controller;
  if (QWidget* window = controller->window()) {
    window->setObjectName(QStringLiteral("vorell.diagnostics.window"));
    // A plain pointer, used only for comparison and never followed. Capturing the shared pointer
    // instead would let the window's own child object keep the controller alive.
    TextResults::Controller* shown = controller.get();
    new OpenWindowCount(window, [shown] {
      // Once the close has finished, and unless another opening replaced it meanwhile.
      runAfterDelay(0, [shown] {
        if (diagnosticsController().get() == shown) diagnosticsController().reset();
      });
    });
  }
  TextResults::present(*controller);
}

// Replaces each unwanted character by one "-", so the length stays the same: "ann.lee" and "lap
// top" become "ann-lee-lap-top". Slashes go too, so the names cannot add a folder to the path.
// Letters of any script stay, but a character stored as two UTF-16 units becomes two dashes,
// because each unit is tested alone.
QString archiveSuggestedName(const QString& extension, const QDateTime& moment, const std::string& accountName,
                             const std::string& hostName) {
  QString who = QString::fromStdString(accountName + "-" + hostName);
  for (QChar& character : who) {
    if (!character.isLetterOrNumber() && character != QLatin1Char('-') && character != QLatin1Char('_')) {
      character = QLatin1Char('-');
    }
  }
  // The C locale keeps the date in plain digits whatever the user's region. The extension is
  // appended as given, so it must bring its own dot.
  return phrased(u"診斷資訊", u"Diagnostics") + QLatin1Char(' ') + who + QLatin1Char(' ') +
         QLocale::c().toString(moment.date(), QStringLiteral("yyyy-MM-dd")) + extension;
}

QString archiveSuggestedName(const QString& extension, const QDateTime& moment) {
  return archiveSuggestedName(extension, moment, userAccountName(), localHostName());
}

// The number is printed as given. It counts the reports found, which can be more than the archive
// copies: with 8 found the text says 8 while the folder gets at most 5.
std::string diagnosticsReadme(std::size_t crashReportCount) {
  const std::string count = std::to_string(crashReportCount);
  // A file handed to the developer: written in the two languages of the texts, English for the rest.
  // File names stand in a column 17 characters wide. One literal each side of the count, kept whole.
  // clang-format off
  const std::string chinese = "Vorell 診斷資訊\n\n這份資料是你自己從 Vorell 的「診斷資訊」產生的，Vorell 不會自己傳送。\n請只交給協助你的開發者，不要公開張貼。\n\nreport.txt       Vorell 和 Linux 的版本、電腦型號、螢幕配置、權限、設定、快捷鍵、\n                 擷取的數量，以及自我檢查的結果。就是你在視窗裡看到（並且可能刪改過）的那一份。\nlogs/            Vorell 的紀錄：這次執行和上一次執行做過什麼、出過什麼錯。更早的不會保留。\ncrash-reports/   systemd-coredump 在 Vorell 當機時留下的紀錄（這次有 " + count + " 份）。\n\n裡面沒有的：你擷取的圖片、影片和辨識出的文字，一律不在其中。\n裡面有的個人資料：你的帳號名稱、這台電腦的名稱和型號（用來分辨是誰的哪一台），\n以及擷取檔案的名稱（可能出現在紀錄裡）。當機報告是系統寫的，原樣附上，裡面也有帳號名稱和檔案路徑。";
  const std::string english = "Vorell diagnostics\n\nYou made this yourself, from Diagnostics in Vorell. Vorell sends it nowhere.\nGive it only to the developer who is helping you; do not post it in public.\n\nreport.txt       The versions of Vorell and Linux, the model of the computer, the screens, the permissions,\n                 the settings, the shortcuts, how many captures there are, and the results of Vorell's\n                 checks on itself. It is what you saw in the window, as you left it.\nlogs/            Vorell's log: what it did and what went wrong in this run and the run before it.\n                 Nothing older is kept.\ncrash-reports/   What systemd-coredump kept when Vorell crashed (" + count + " this time).\n\nNot in it: the pictures and videos you captured, and any text read from them.\nPersonal data that is in it: the name of your account, the name and model of this computer (to tell\nwhose computer it is, and which), and the names of capture files, which may appear in the log. The\ncrash reports are the system's own and are attached as they are; they too hold the account's name and paths.";
  // clang-format on
  return phrased(chinese, english);
}

// Read at the moment of saving, so the logs are as they stand then and not as they were when the
// window opened. Without a shared log file the list stays empty. Crash texts are passed as a
// function, so only those that are archived get read.
DiagnosticsArchiveParts currentArchiveParts() {
  DiagnosticsArchiveParts parts;
  if (LogFile* logFile = LogFile::shared()) parts.logFiles = logFile->existingFiles();
  parts.crashes = VorellPlatform::crashReportFiles();
  parts.crashText = [](const CrashRecord& record) { return VorellPlatform::crashReportText(record); };
  parts.home = QDir::homePath().toStdString();
  return parts;
}

// Takes its sources and file calls as arguments and returns nothing on success, so a value means
// failure. All entries are built and zipped in memory before the destination is touched.
std::optional<std::string> makeDiagnosticsArchive(const QString& text, const std::filesystem::path& destination,
                                                  const DiagnosticsArchiveParts& parts, const TransactionCalls& calls) {
  // The file name without its last extension: "a.b.zip" unpacks into "a.b/".
  const std::string folder = destination.stem().string() + "/";
  auto masked = [&parts](const std::string& contents) { return DiagnosticReport::maskHome(contents, parts.home); };
  std::vector<VorellPlatform::ZipEntry> entries;
  entries.push_back({folder, {}});
  entries.push_back({folder + "README.txt", masked(diagnosticsReadme(parts.crashes.size()))});
  entries.push_back({folder + "report.txt", masked(text.toStdString())});
  // Names ending in a slash with no contents are folder entries. This one is written even when no
  // log can be read, while the crash folder appears only when crashes were found.
  entries.push_back({folder + "logs/", {}});
  for (const std::filesystem::path& logFile : parts.logFiles) {
    // A log file that cannot be read is left out.
    if (auto contents = regularFileContents(logFile)) {
      entries.push_back({folder + "logs/" + logFile.filename().string(), masked(*contents)});
    }
  }
  if (!parts.crashes.empty()) {
    entries.push_back({folder + "crash-reports/", {}});
    // Relies on the list running from oldest to newest. With 8 crashes and a limit of 5 it starts
    // at index 3 and takes 3 to 7. The comparison comes first because 3 minus 5 would wrap around
    // in an unsigned type.
    const std::size_t first =
        parts.crashes.size() > archivedCrashReportLimit ? parts.crashes.size() - archivedCrashReportLimit : 0;
    for (std::size_t index = first; index < parts.crashes.size(); ++index) {
      const CrashRecord& crash = parts.crashes[index];
      // An unset function is skipped, since calling it would throw. A report whose text cannot be
      // had is left out and the rest still go in.
      if (auto contents = parts.crashText ? parts.crashText(crash) : std::nullopt) {
        entries.push_back({folder + "crash-reports/" + crash.fileName, masked(*contents)});
      }
    }
  }

  const VorellPlatform::ZipOutcome zipped = VorellPlatform::zipInMemory(entries);
  if (zipped.failure) return zipped.failure;
  // The user answered the save panel's question about replacing a file of that name. A folder
  // that cannot be flushed fails the save: the name could be gone after a power cut.
  if (const int error = StagedFile::replace(destination, zipped.bytes, calls, 0600); error != 0) {
    return systemReason(error);
  }
  return std::nullopt;
}

// A failure goes to the log as well as to a notice, and ends here so that nothing is revealed. On
// success the notice comes before the file manager is asked, so the user need not wait for its
// answer.
void reportArchiveOutcome(const QString& text, const std::filesystem::path& destination) {
  const auto failure = makeDiagnosticsArchive(text, destination, currentArchiveParts());
  if (failure) {
    log("diagnostics: the archive could not be made: " + *failure);
    showNotice(
        QString::fromStdString(phrased("無法建立壓縮檔：" + *failure, "The archive could not be made: " + *failure)),
        NoticeKind::failure, MessagePlace::bottom(), 4);
    return;
  }
  const std::string name = destination.filename().string();
  showNotice(QString::fromStdString(phrased("已存成 " + name, "Saved as " + name)), NoticeKind::success,
             MessagePlace::bottom(), 2.4);
  // A later notice takes the place of this one: when nothing shows the archive, that notice
  // still says it was saved.
  revealInFileManager(
      QUrl::fromLocalFile(QString::fromStdString(destination.string())), nullptr,
      [name](VorellPlatform::FileManager::Outcome outcome) {
        if (outcome != VorellPlatform::FileManager::Outcome::nothing) return;
        showNotice(QString::fromStdString(phrased("已存成 " + name + "。沒有檔案管理器回應，所以沒有顯示它。",
                                                  "Saved as " + name + ". No file manager answered to show it.")),
                   NoticeKind::info, MessagePlace::bottom(), 4);
      },
      NothingShownTold::byCaller);
}

// Returns nothing about the result; the outcome reaches the user through reportArchiveOutcome, and
// a cancelled panel does nothing.
void saveDiagnosticsArchive(const QString& text) {
  auto* panel = new QFileDialog(nullptr, QString(), QString(), phrased(u"Zip 壓縮檔 (*.zip)", u"Zip archive (*.zip)"));
  panel->setObjectName(QStringLiteral("saveArchivePanel"));
  prepareFilePanel(*panel);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  // Completes a name typed without an extension: "report" becomes "report.zip".
  panel->setDefaultSuffix(QStringLiteral("zip"));
  panel->setDirectory(QDir::homePath());
  panel->selectFile(archiveSuggestedName(QStringLiteral(".zip"), QDateTime::currentDateTime()));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  if (auto controller = diagnosticsController(); controller && controller->window()) {
    // The flags are passed along because setParent without them would strip the dialog's window
    // type and embed it in the diagnostics window.
    panel->setParent(controller->window(), panel->windowFlags());
  }
  // The panel deletes itself on close and can also go with its parent window, so the callback must
  // check that it still exists before asking for the chosen file.
  QPointer<QFileDialog> guard(panel);
  // The text is captured by value, so the archive holds it as it was when the button was pressed.
  runModalPanel(panel, [guard, text](int result) {
    if (result != QDialog::Accepted || !guard || guard->selectedFiles().isEmpty()) return;
    reportArchiveOutcome(text, guard->selectedFiles().front().toStdString());
  });
}

}  // namespace Vorell
