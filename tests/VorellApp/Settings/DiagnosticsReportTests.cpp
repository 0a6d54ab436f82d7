/*
 * Checks that the Settings section of a diagnostics report tells whether hiding from a shared
 * screen was asked for, and that it says such a wish cannot be met on X11.
 */
#include "VorellApp/Settings/DiagnosticsReportWriter.h"

#include "tests/Support/TemporaryFolder.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace Vorell;

namespace {

// Gives the value of the first matching fact, or nothing, so an absent fact fails the comparison
// below instead of passing as empty text.
std::optional<std::string> settingsFact(const DiagnosticReport& report, const std::string& name) {
  for (const DiagnosticReport::Section& section : report.sections) {
    if (section.title != "Settings") continue;
    for (const DiagnosticReport::Fact& fact : section.facts) {
      if (fact.name == name) return fact.value;
    }
  }
  return std::nullopt;
}

TEST(DiagnosticsReportTest, HidingFromASharedScreenIsNeverReportedAsDoneOnX11) {
  struct Case {
    bool asked;
    const char* shown;
  };
  // A new folder and store for each row keep the first answer out of the second.
  for (const Case& row : {Case{true, "asked for, not possible on X11"}, Case{false, "not asked for"}}) {
    VorellTest::TemporaryFolder folder;
    SettingsStore settings{std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell")};
    settings.setConcealsCapturing(row.asked);

    const DiagnosticReport report = writeDiagnosticsReport(settings);

    EXPECT_EQ(settingsFact(report, "hide capturing from a shared screen"), std::optional<std::string>(row.shown))
        << row.asked;
  }
}

}  // namespace
