#pragma once

#include "VorellCore/Commands/Command.h"
#include "VorellCore/Keys/ShortcutAction.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QMenu;

namespace Vorell {

class CaptionedButton;
class GlassButton;
class GlassFill;
class GlassPiece;
class Puck;
class SettingsStore;

// The small floating bar of everyday commands: the handle, the five capture and
// recording commands, a divider, then the editor, library and settings. It floats above
// other windows, never takes the focus, folds down to its handle, steps aside when it
// must not cover something, and remembers where the user left it.
class LauncherBar : public QObject {
  Q_OBJECT

public:
  // The fold animation's length; the glint and the ripple are measured from it.
  static double foldSeconds;

  enum class MenuChoice { fold, words, putAway, usualPlace, settings };
  static std::optional<MenuChoice> menuChoice(std::string_view raw);
  static std::string rawValue(MenuChoice choice);

  // One line of the handle's menu; a separator has no title.
  struct MenuEntry {
    bool separator = false;
    std::string title;
    std::string symbol;
    MenuChoice does = MenuChoice::fold;
    std::optional<ShortcutAction> keys;
    bool isOn = false;
    bool operator==(const MenuEntry&) const = default;
  };
  static std::vector<MenuEntry> menuEntries(bool compact, bool showsLabels);

  explicit LauncherBar(SettingsStore& settings);
  ~LauncherBar() override;

  std::function<void(Command)> onCommand;
  std::function<void()> onPutAway;
  std::function<void()> onLookChanged;
  std::function<void()> onMoved;
  bool isRecording = false;
  std::optional<int> countdown;

  void build();
  void refresh();
  void setShown(bool shown);
  bool isShown() const;
  // A shown bar whose corner is on no screen any more (its screen went away or shrank) is
  // placed anew; this desktop leaves such a window where no one can see it.
  void keepOnAScreen();
  void applyConcealing();

  void toggleFolded();
  void setAside(bool aside);
  void refoldAside();
  void openUnfolded();
  // The bar's frame when open, hanging from its present top-left corner (Qt's space).
  QRectF openFrame();

  bool isCompact() const;

  // The welcome's icon flies into the handle. A hidden bar comes up as its handle alone and
  // see-through, to unfold on arrival when it was open; the answer is the handle on screen
  // (placement space) inset by 1.5 points, and whether the bar is compact now.
  std::pair<QRectF, bool> prepareArrival();
  // The icon has landed: the bar shows, glints and ripples, and unfolds half a second later
  // when it was to.
  void finishArrival();
  bool unfoldsOnArrival() const { return unfoldsOnArrival_; }
  bool isAside() const { return isAside_; }
  bool isOpenedWhileAside() const { return isOpenedWhileAside_; }
  bool isFolding() const { return isFolding_; }
  // Whether folds are animated: the bar shows and the desktop does not reduce motion.
  bool animates() const;
  // Tests give their own answer to the desktop's reduced motion.
  std::function<bool()> reducesMotion;
  // The desktop's pixels in a rectangle of the screen, none when they cannot be read (a
  // compositing manager draws the desktop under the bar); set by default.
  std::function<std::optional<QImage>(const QRect&)> readBackdrop;
  // The captions take the light or dark look that reads over the pixels beside the bar, or
  // follow the desktop's look when they cannot be read.
  void followBackdrop();

  QWidget* panel() const;
  Puck* puck() const;
  QWidget* divider() const;
  std::map<Command, GlassButton*> buttonsByCommand() const;
  const std::map<Command, CaptionedButton*>& items() const { return items_; }
  QMenu* makeMenu();
  void choose(MenuChoice choice);

  // The arranged views of the row in order (the handle's holder first).
  std::vector<QWidget*> arrangedViews() const;
  // The gap after each arranged view but the last; the plain spacing at rest.
  const std::vector<double>& gaps() const;

  static constexpr double spacing = 8;

private:
  class Row;
  class Panel;

  void pressed(Command command);
  void fitToContent();
  void relayout();
  void placeFrame(const QRect& frame);
  void storeCorner();
  void animateFold(bool folding, std::function<void()> completion);
  void foldStep();
  void glintAndRipple();
  // What ends a change that leaves the bar compact: the handle alone, then the glint.
  std::function<void()> settleCompact();
  QSizeF measureOpenSize();
  void panelMoved();

  SettingsStore& settings_;
  QPointer<Panel> panel_;
  QPointer<Row> row_;
  QPointer<Puck> puck_;
  QPointer<GlassPiece> holder_;
  QPointer<GlassFill> holderFill_;
  QPointer<QWidget> divider_;
  std::map<Command, CaptionedButton*> items_;
  bool isPlacing_ = false;
  // Where the bar last put itself; the window manager's answer to that move is no user's.
  std::optional<QPoint> placedAt_;
  bool isFolding_ = false;
  bool isAside_ = false;
  bool isOpenedWhileAside_ = false;
  bool unfoldsOnArrival_ = false;
  std::optional<QSizeF> openSize_;
  QTimer foldTimer_;
  double foldStart_ = 0;
  bool foldFolding_ = false;
  std::vector<double> foldWidths_;
  std::function<void()> foldCompletion_;
};

}  // namespace Vorell
