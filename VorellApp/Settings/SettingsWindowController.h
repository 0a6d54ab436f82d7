#pragma once

#include "VorellApp/Interface/ChoiceMenu.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellCore/Interface/NamedColor.h"
#include "VorellCore/Keys/ShortcutAction.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QWidget;

namespace Vorell {

class GlassButton;
class SettingSwitch;
class SettingsStore;

// The one window in which the user changes the settings: a row of six tabs over the chosen
// pane's sections. Its width is fixed when it is made; its height follows the pane, keeping its
// top-left corner. Panes keep no state: every switch, refresh and rebuild makes them anew from
// the settings. Main thread only.
class SettingsWindowController : public QObject {
  Q_OBJECT

public:
  enum class Pane { general, capture, editor, recording, shortcuts, troubleshooting };
  // The tabs, in order.
  static constexpr std::array<Pane, 6> shownPanes{Pane::general,   Pane::capture,   Pane::editor,
                                                  Pane::recording, Pane::shortcuts, Pane::troubleshooting};
  static std::string rawValue(Pane pane);
  // The pane of exactly that raw value; none for any other text.
  static std::optional<Pane> paneNamed(std::string_view rawValue);
  static QString tabTitle(Pane pane);
  static std::string tabSymbol(Pane pane);
  static const NamedColor& tabColor(Pane pane);

  using Callback = std::function<void()>;
  // Makes no window. The callbacks are the owner's: take the global shortcuts off while one is
  // recorded, register them again (and the menus' keys), rebuild the interface after a language
  // or glass change, and apply any other changed setting at once.
  SettingsWindowController(SettingsStore& settings, Callback suspendHotkeys, Callback applyHotkeys,
                           Callback interfaceChanged, Callback settingsChanged);
  ~SettingsWindowController() override;

  // Counts the window as open, makes it when there is none, places it and shows the pane
  // (General when none is given and the window is new or hidden).
  void presentSettingsWindow(std::optional<Pane> pane);
  // Every opening goes this way: presents, brings the application forward and the window to the front.
  void openOnPane(std::optional<Pane> pane);
  // Selects the pane and builds it anew; also the way a pane is refreshed.
  void showSettingsPane(Pane pane);
  // Shows the Help pane again when it is the one on screen.
  void refreshTroubleshootingPane();
  // After a language or glass change: a new window on the same pane, at the same corner.
  void makeAnew();
  // Moves the window up when its bottom reached below the usable screen.
  void keepOnScreen();

  // What the controls do.
  void tabPressed(int tag);
  void switched(SettingSwitch& sender);
  void restoreShortcut(ShortcutAction action);
  void restoreAllShortcuts();
  // A switch bound to a yes/no setting whose toggle writes it and applies it.
  SettingSwitch* makeSettingSwitch(bool (SettingsStore::*getter)() const, void (SettingsStore::*setter)(bool));

  SettingsStore& settings() const { return settings_; }
  QMainWindow* window() const { return window_; }
  Pane pane() const { return pane_; }
  // The fixed content width of the window.
  int width() const { return width_; }
  bool isCounted() const { return counted_; }
  GlassButton* tab(Pane pane) const;
  // The view holding the shown pane's sections, made anew at every build.
  QWidget* paneView() const { return paneView_; }

  const Callback suspendHotkeys;
  const Callback applyHotkeys;
  const Callback interfaceChanged;
  const Callback settingsChanged;
  // Set by the owner: gives each new window its menu bar.
  std::function<void(QMainWindow&)> onWindowMade;
  // Set by the owner for the Help pane: show the welcome again, whether updates work in this
  // copy, look for one now, and the version of an update known to be waiting.
  Callback onShowWelcome;
  std::function<bool()> updatesAvailable = [] { return false; };
  Callback onCheckForUpdates;
  std::function<std::optional<std::string>()> updateKnown = [] { return std::nullopt; };

  // The permission states the General pane showed when it was last built, in the order of
  // Permission; empty until then.
  std::vector<Permission::State> shownPermissions;
  // On coming to the front with General shown: builds it again when a permission's state is no
  // longer the one shown.
  void refreshPermissions();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void makeSettingsWindow();
  void placeOnPointerScreen(bool centre);
  void fitToPane();
  void setCounted(bool counted);
  void windowClosing();
  void forgetClosedWindow();
  std::vector<QWidget*> buildPane(Pane pane);
  void giveTabsTheirLook();

  SettingsStore& settings_;
  QPointer<QMainWindow> window_;
  std::map<Pane, GlassButton*> tabs_;
  QPointer<QWidget> content_;
  QPointer<QVBoxLayout> body_;
  QPointer<QWidget> paneView_;
  Pane pane_ = Pane::general;
  int width_ = 600;
  bool counted_ = false;
  bool beingMadeAnew_ = false;
  // Qt's top-left corner of the next window's frame.
  std::optional<QPoint> corner_;
  bool centresWhenSized_ = false;
};

// A pop-up menu of (value, title) choices showing the current value, the first when it is none
// of them; choosing one hands its value to the handler.
template <typename Value>
ChoiceMenu* makeChoiceMenu(const std::vector<std::pair<Value, QString>>& choices, const Value& current,
                           std::function<void(const Value&)> handler) {
  QStringList titles;
  std::optional<int> chosen;
  for (std::size_t index = 0; index < choices.size(); ++index) {
    titles << choices[index].second;
    if (!chosen && choices[index].first == current) chosen = static_cast<int>(index);
  }
  std::vector<Value> values;
  for (const auto& choice : choices) values.push_back(choice.first);
  return new ChoiceMenu(titles, chosen.value_or(0),
                        [values = std::move(values), handler = std::move(handler)](int index) {
                          if (index >= 0 && index < static_cast<int>(values.size()) && handler)
                            handler(values[static_cast<std::size_t>(index)]);
                        });
}

}  // namespace Vorell
