#pragma once

#include "VorellApp/Welcome/FrameClock.h"
#include "VorellApp/Welcome/WelcomeLanding.h"
#include "VorellCore/Welcome/Welcome.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace Vorell {

class SettingsStore;
class SoftBackdrop;
class WelcomeEndMark;
class WelcomeFilmView;
class WelcomeHero;

// The first-run welcome window: opens at a page, lays the page out, and runs one clock through
// three acts: the opening film, the quiet playing act in which the hero leans towards the
// pointer, and the closing in which the page's words fade and the icon flies to where it lands.
// It stores how far the user got, so that a quit resumes at the same page. Main thread only.
//
// The window is made see-through from the start, since X11 cannot make a shown window so: it
// paints its own backdrop, which the ending fades away. Without a compositing manager nothing
// fades: the window shows at once and its faded colours come out black.
class WelcomeWindowController : public QObject {
public:
  enum class Act { opening, playing, closing };

  // What checks replace: the desktop's reduced motion, a media clock whose ticks then come by
  // hand (the timer never runs), and the click's sound.
  struct Options {
    std::optional<bool> reducesMotion;
    FrameClock::Now now;
    std::function<void()> playSound;
  };

  explicit WelcomeWindowController(SettingsStore& settings, Options options = {});
  ~WelcomeWindowController() override;

  // Opens the window at the page, or lays the open window out at it.
  void show(Welcome::Page page);
  // Done on the last page: the ending, or with reduced motion or no clock a plain close.
  void finish();
  // Retitles the open window and builds its page again in the interface language.
  void applyInterfaceLanguage();
  // Holds the film or the ending at a time; none lets it run on from there.
  void holdFilm(std::optional<double> seconds);
  bool isOpening() const { return act_ == Act::opening; }
  // Lets the window and everything made for it go, and tells the owner it closed unless the
  // application is quitting.
  void tearDown();
  // Closes the open window without the ending and without asking what to store (a capture
  // tried from the last page ends the welcome so), then tears down.
  void closeQuietly();
  // The application is about to quit: a window that closes now keeps its page for next time.
  void aboutToQuit() { vorellEnds_ = true; }

  // One tick at a media time.
  void frameDue(double now);
  // A click on the film, or a key without Ctrl while it plays: on to 5.8 s, without the clicks
  // passed over.
  void skipFilm();
  // The bottom row's buttons.
  void next();
  void back();
  void tryCapture();

  // The folder the last page names and opens: the settings' folder in use unless a test gives its own.
  std::function<std::filesystem::path()> capturesFolder;
  // The owner's parts.
  std::function<void()> onTryCapture;
  std::function<void()> onLanguageChosen;
  std::function<std::optional<WelcomeLanding>()> landing;
  std::function<void()> onClosed;
  // Gives each new window what every window of the application has (its keys).
  std::function<void(QWidget&)> onWindowMade;

  // What it holds, for checks and tools.
  QWidget* window() const;
  QWidget* content() const;
  Welcome::Page page() const { return page_; }
  Act act() const { return act_; }
  bool isStill() const { return still_; }
  bool isBare() const { return bare_; }
  // None while no clock was made (reduced motion, or no window).
  const FrameClock* clock() const { return clock_.get(); }
  WelcomeFilmView* film() const;
  WelcomeHero* hero() const;
  WelcomeEndMark* endMark() const;
  SoftBackdrop* backdrop() const;
  std::vector<QWidget*> words() const;
  double heardTo() const { return heardTo_; }
  std::pair<double, double> lean() const { return lean_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildWindow();
  void layOutPage();
  void applyWordsAlpha();
  void startClock();
  void updateClock();
  void stopClock();
  void installKeyMonitor();
  void removeKeyMonitor();
  void endClosing();
  void makeBare();
  void windowClosing();
  void setWindowAlpha(double alpha);
  void coverWithFilm(bool covered);
  bool windowIsExposed() const;

  SettingsStore& settings_;
  Options options_;
  QPointer<QWidget> window_;
  QPointer<QWidget> content_;
  QPointer<QWidget> pageView_;
  bool vorellEnds_ = false;
  Welcome::Page page_ = Welcome::Page::hello;
  QPointer<WelcomeHero> hero_;
  QPointer<WelcomeFilmView> film_;
  std::unique_ptr<FrameClock> clock_;
  double started_ = 0;
  Act act_ = Act::playing;
  double actStarted_ = 0;
  std::optional<double> held_;
  bool keysWatched_ = false;
  QPointer<SoftBackdrop> backdrop_;
  QPointer<QWidget> pageIcon_;
  QPointer<WelcomeEndMark> endMark_;
  QPointF markStart_;
  double markSide_ = 72;
  bool bare_ = false;
  double lastTick_ = 0;
  double heardTo_ = -1;
  std::pair<double, double> lean_{7, -4};
  std::vector<QPointer<QWidget>> words_;
  bool still_ = false;
  bool counted_ = false;
  bool watchesActivation_ = false;
  bool closingQuietly_ = false;
  double windowAlpha_ = 1;
  double wordsAlpha_ = 1;
};

}  // namespace Vorell
