#pragma once

// For test and benchmark programs that are given the built program's path as VORELL_APP_PROGRAM.
#ifndef VORELL_APP_PROGRAM
#error "ApplicationRun.h needs VORELL_APP_PROGRAM, the path of the built program"
#endif

#include "VorellCore/Defaults/Defaults.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace VorellTest {

// The built program, started with folders of its own so that it never meets the
// user's settings, log, pictures or lock, on the test display when there is one.
class ApplicationRun {
public:
  ApplicationRun() : folder_(std::filesystem::path(temporary_.path().toStdString())) {
    std::filesystem::create_directories(runtimeFolder());
    std::filesystem::permissions(runtimeFolder(), std::filesystem::perms::owner_all);
  }

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path runtimeFolder() const { return folder_ / "runtime"; }
  std::filesystem::path lockFile() const { return folder_ / "data" / "vorell" / "instance.lock"; }
  std::filesystem::path logFile() const { return folder_ / "state" / "vorell" / "vorell.log"; }
  std::filesystem::path settingsFolder() const { return folder_ / "config" / "vorell"; }
  std::filesystem::path settingsFile() const { return settingsFolder() / "app.vorell.Vorell.json"; }
  std::filesystem::path socketPath() const { return runtimeFolder() / "vorell-instance.socket"; }

  QProcessEnvironment environment(const std::function<void(QProcessEnvironment&)>& change = {}) const {
    auto environment = QProcessEnvironment::systemEnvironment();
    auto at = [this](const char* name) { return QString::fromStdString((folder_ / name).string()); };
    environment.insert(QStringLiteral("HOME"), at("home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), at("config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), at("state"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), at("data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), at("cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), at("runtime"));
    // The calling program may run offscreen; the application takes the display when there is one.
    if (environment.contains(QStringLiteral("DISPLAY"))) {
      environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    } else {
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    if (change) change(environment);
    return environment;
  }

  // Unless told otherwise, the program starts as one that has shown its welcome, which would
  // otherwise open over whatever a test looks at; a test of the first start, or of what lies
  // where the settings file should be, says no.
  bool welcomeOver = true;

  // False when the program could not be started.
  [[nodiscard]] bool start(QProcess& process, const QProcessEnvironment& environment) const {
    if (welcomeOver) {
      Vorell::Defaults defaults(settingsFolder(), "app.vorell.Vorell");
      if (!defaults.object("welcomeReached")) defaults.setInteger("welcomeReached", -1);
    }
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(VORELL_APP_PROGRAM), {});
    return process.waitForStarted(10000);
  }

  std::string log() const {
    std::ifstream in(logFile(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Whether a line of the log is exactly this text after its time and mark.
  bool logSays(const std::string& text) const {
    std::istringstream lines(log());
    std::string line;
    while (std::getline(lines, line)) {
      if (line.size() > text.size() && line.ends_with(text) && line[line.size() - text.size() - 1] == ' ') return true;
    }
    return false;
  }

private:
  QTemporaryDir temporary_;
  std::filesystem::path folder_;
};

}  // namespace VorellTest
