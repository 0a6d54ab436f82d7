#pragma once

#include "VorellApp/Welcome/WelcomeLanding.h"
#include "VorellCore/Welcome/Welcome.h"

#include <QObject>

#include <memory>
#include <optional>

namespace Vorell {

class AppDelegate;
class WelcomeWindowController;

// The welcome as the application runs it: whether it opens at launch, the bar kept away while it
// is open and brought back where its icon lands, and the capture it lets the user try. Main
// thread only.
class AppWelcome : public QObject {
  Q_OBJECT

public:
  explicit AppWelcome(AppDelegate& delegate);
  ~AppWelcome() override;

  // Made on first use, wired to the bar, the tray, the captures and the interface.
  WelcomeWindowController& welcome();
  bool hasWelcome() const { return welcome_ != nullptr; }
  // Shows the welcome on request (the settings' Help pane), the bar put away while it is open.
  void showWelcome(Welcome::Page page);
  // Where the welcome's icon lands: the bar's handle, else the tray icon, else nowhere.
  std::optional<WelcomeLanding> welcomeLanding();
  void welcomeClosed();
  // While the welcome window is open the update centre keeps quiet.
  bool isWelcoming() const;

  // The launch's decision: the page the welcome opens at, if any, and whether the bar, which
  // would show, waits until the welcome closes.
  void decideAtLaunch(std::optional<Welcome::Page> page, bool showsLauncher);
  std::optional<Welcome::Page> welcomeAtLaunch() const { return welcomeAtLaunch_; }
  bool launcherAwayForWelcome() const { return launcherAwayForWelcome_; }
  // The user brought the bar back or put it away: it no longer waits for the welcome.
  void forgetLauncherAway() { launcherAwayForWelcome_ = false; }
  bool welcomeIsTheFirst() const { return welcomeIsTheFirst_; }

  // The capture the welcome asked for.
  Welcome::Trial& welcomeTrial() { return welcomeTrial_; }
  const Welcome::Trial& welcomeTrial() const { return welcomeTrial_; }
  // A capture was made: the one the welcome asked for ends the welcome, without its ending.
  void captureMade();
  // The interface language changed: an open welcome speaks the new one.
  void applyInterfaceLanguage();
  // The application is about to end: an open welcome keeps its page for the next launch.
  void willTerminate();

private:
  AppDelegate& delegate_;
  std::optional<Welcome::Page> welcomeAtLaunch_;
  bool launcherAwayForWelcome_ = false;
  bool welcomeIsTheFirst_ = false;
  Welcome::Trial welcomeTrial_;
  std::unique_ptr<WelcomeWindowController> welcome_;
};

}  // namespace Vorell
