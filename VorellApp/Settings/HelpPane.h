#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace Vorell {

class SettingsWindowController;
class SymbolButton;

// The settings window's Help pane: the version with the diagnostics, the update controls
// (only when updates work in this copy), the detailed log, writing to the maker, the welcome
// again and where the log files lie, then the About section.

// The Troubleshooting section, then the About section.
std::vector<QWidget*> buildHelpPane(SettingsWindowController& controller);
QWidget* buildTroubleshootingPane(SettingsWindowController& controller);
// The running version, and below it in green the known update's version when one is given.
QWidget* makeUpdateVersionLabel(const std::optional<std::string>& knownVersion);

// "mailto:<address>?subject=Vorell%202.1%20(57)": the subject encoded as a URL query allows.
QUrl writeToUsAddress(const std::string& versionText);
// Opens a new mail to the maker in the user's mail application.
void writeToUs();

// A borderless button with the address's host and path that opens it.
SymbolButton* makeLinkButton(const QUrl& address);

}  // namespace Vorell
