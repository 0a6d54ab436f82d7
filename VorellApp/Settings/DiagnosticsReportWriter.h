#pragma once

#include "VorellCore/Diagnostics/DiagnosticReport.h"

#include <string>

class QScreen;

namespace Vorell {

class SettingsStore;

// The problem report of this moment, gathered from the system, the settings, the captures
// folder, the kept crashes and the log. Every source has a fallback; it never fails. Main thread.
DiagnosticReport writeDiagnosticsReport(const SettingsStore& settings);

// The running version as the interface shows it: "2.1 (57)", or "development build" in the
// interface language.
std::string appVersionTextShown();
// The user's account name; "-" when none can be had.
std::string userAccountName();
// The computer's name for reports and archive names (see localHostNameFrom).
std::string localHostName();
// "screen 0 (primary)": "1920x1080 points at 0,0, 1.0x".
DiagnosticReport::Fact screenFacts(int index, const QScreen& screen);
// The number with one decimal at least: 2.0, 1.25.
std::string scaleText(double scale);

}  // namespace Vorell
