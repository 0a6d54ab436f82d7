#pragma once

#include "VorellCore/Diagnostics/CrashList.h"
#include "VorellCore/Files/TransactionCalls.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vorell {

class SettingsStore;

namespace TextResults {
class Controller;
}

// The diagnostics window (the text window showing the report of this moment, editable, with a
// button that saves an archive) and the archive: a zip holding one folder named like the file,
// with "README.txt", "report.txt", "logs/" and, when there are some, "crash-reports/".

// Opens the window anew, closing the one open before; a fresh report each time.
void showDiagnostics(const SettingsStore& settings);
// The open diagnostics window; none before the first opening and after it closed.
std::shared_ptr<TextResults::Controller> shownDiagnostics();

// Runs the save panel for the archive of the text and makes it where the user chooses.
void saveDiagnosticsArchive(const QString& text);
// "Diagnostics ann-laptop 2025-05-03.zip": the account and host names kept to letters, digits,
// "-" and "_".
QString archiveSuggestedName(const QString& extension, const QDateTime& moment, const std::string& accountName,
                             const std::string& hostName);
QString archiveSuggestedName(const QString& extension, const QDateTime& moment);
// The README in the interface language, counting the crash reports found.
std::string diagnosticsReadme(std::size_t crashReportCount);

// What goes into the archive besides the text.
struct DiagnosticsArchiveParts {
  std::vector<std::filesystem::path> logFiles;
  std::vector<CrashRecord> crashes;
  std::function<std::optional<std::string>(const CrashRecord&)> crashText;
  // Masked in every text of the archive.
  std::string home;
};
DiagnosticsArchiveParts currentArchiveParts();
// At most this many crash reports are copied, the newest.
inline constexpr std::size_t archivedCrashReportLimit = 5;

// Writes the archive beside the destination under a private name and moves it over the
// destination only once it is whole, so a failure leaves what stood there as it was and no
// stray file. The reason when it fails.
std::optional<std::string> makeDiagnosticsArchive(const QString& text, const std::filesystem::path& destination,
                                                  const DiagnosticsArchiveParts& parts,
                                                  const TransactionCalls& calls = TransactionCalls::system());
// Makes it and says how it went; a made archive is shown in the file manager.
void reportArchiveOutcome(const QString& text, const std::filesystem::path& destination);

}  // namespace Vorell
