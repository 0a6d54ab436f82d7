#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"
#include "VorellCore/Welcome/Welcome.h"

#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>

class QWidget;

namespace Vorell {

class SettingsStore;
class WelcomeHero;

// The welcome's three pages and the bottom row they share, built afresh in the interface
// language of the moment each time the window lays a page out. A page holds no state: every
// build reads the settings, the permission states, the shortcuts and the captures folder anew.
//
// Names for finding their pieces: the pages are "welcome.page.hello", ".permissions" and
// ".ready"; the language menu "welcome.language"; the ready page's icon "welcome.icon" and
// folder "welcome.folder"; the bottom row "welcome.bottomRow" with its dots "welcome.dot"
// (property "current") and its buttons "welcome.back", "welcome.try" and "welcome.forward".
namespace WelcomePages {

// The row's buttons call these; the language menu calls `languageChosen` with a language other
// than the stored one, after storing it.
struct Actions {
  std::function<void()> next;
  std::function<void()> back;
  std::function<void()> tryCapture;
  std::function<void()> languageChosen;
  std::function<void()> showFolder;
};

// The hello page keeps its hero across builds: the one in `hero`, else a new one kept there.
QWidget* helloPage(QPointer<WelcomeHero>& hero, SettingsStore& settings, const Actions& actions);
QWidget* permissionsPage();
// The ready page's icon is kept in `pageIcon`: the ending's mark starts from it.
QWidget* readyPage(const SettingsStore& settings, const std::filesystem::path& capturesFolder,
                   QPointer<QWidget>& pageIcon, const Actions& actions);
QWidget* bottomRow(Welcome::Page page, const Actions& actions);

// A folder as the ready page shows it: inside the home folder, the home folder reads "~".
QString folderText(const std::filesystem::path& folder, const std::filesystem::path& home);

// The language menu's titles, each language in its own words, in the menu's order.
std::vector<std::pair<InterfaceLanguage, QString>> languageChoices();

}  // namespace WelcomePages

}  // namespace Vorell
