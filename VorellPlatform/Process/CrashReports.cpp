/*
 * Runs coredumpctl as a child process and captures what it prints, either as a list that becomes
 * crash records or as the report on one crash. Both public functions go through the same helper,
 * which answers nullopt when the program is missing, does not start, stalls or exits with an
 * error. A record from the list supplies the pid and time that pick out its report.
 */
#include "VorellPlatform/Process/CrashReports.h"

#include "VorellCore/Base/Product.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

namespace VorellPlatform {

namespace {

// Reading a large journal can take a while, but never this long.
constexpr int patienceMilliseconds = 20'000;
constexpr qint64 outputCap = 8 * 1024 * 1024;

std::optional<std::string> runCoredumpctl(const QStringList& arguments) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("coredumpctl"));
  if (program.isEmpty()) return std::nullopt;
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("SYSTEMD_COLORS"), QStringLiteral("0"));
  environment.insert(QStringLiteral("SYSTEMD_PAGER"), QString());
  process.setProcessEnvironment(environment);
  process.setStandardErrorFile(QProcess::nullDevice());
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(program, QStringList{QStringLiteral("--no-pager")} + arguments);
  if (!process.waitForStarted(patienceMilliseconds)) return std::nullopt;
  QByteArray output;
  // Output can still be buffered after the child has ended, so the loop goes on until the buffer
  // is empty too.
  while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
    // The patience covers each wait for more output, not the whole run. The wait also returns
    // false when the child has ended, and then there is nothing to kill.
    if (process.bytesAvailable() == 0 && !process.waitForReadyRead(patienceMilliseconds)) {
      if (process.state() != QProcess::NotRunning) process.kill();
      process.waitForFinished(patienceMilliseconds);
      break;
    }
    output += process.read(outputCap - output.size());
    if (output.size() >= outputCap) {
      process.kill();
      process.waitForFinished(patienceMilliseconds);
      break;
    }
  }
  // A child killed after a stall does not count as a normal exit, so its partial output is dropped
  // here.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  return output.toStdString();
}

}  // namespace

std::vector<Vorell::CrashRecord> crashReportFiles() {
  const auto list = runCoredumpctl({QStringLiteral("--json=short"), QStringLiteral("list")});
  if (!list) return {};
  // Crashes recorded under the program's earlier names are looked for as well.
  std::vector<std::string> names{Vorell::Product::lowercaseName};
  for (const std::string& earlier : Vorell::Product::earlierLowercaseNames()) names.push_back(earlier);
  return Vorell::crashRecordsFromList(*list, names);
}

std::optional<std::string> crashReportText(const Vorell::CrashRecord& record) {
  // The record's time is the crash's; the journal keeps it a little later, once the core is taken.
  const std::int64_t seconds = record.timeMicroseconds / 1'000'000;
  // The window narrows the search because the system reuses pids. A crash at 5,900,000
  // microseconds is looked for from second 5 to second 125.
  return runCoredumpctl({QStringLiteral("--since=@") + QString::number(seconds),
                         QStringLiteral("--until=@") + QString::number(seconds + 120), QStringLiteral("info"),
                         QString::number(record.pid)});
}

}  // namespace VorellPlatform
