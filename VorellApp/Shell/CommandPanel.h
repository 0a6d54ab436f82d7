#pragma once

#include "VorellCore/Commands/Command.h"
#include "VorellCore/Sidecars/CaptureItem.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace VorellPlatform {
class PointerPressWatch;
}

namespace Vorell {

class CaptionedButton;
class CaptureStore;
class GlassButton;
class SettingsStore;
class SymbolButton;

// The small glass panel that drops down from the tray icon: the ten commands with their
// captions and keys, the newest captures and a way to quit. It floats above every
// window, never takes the keyboard focus from the application in front, and closes on
// a press anywhere outside it.
class CommandPanel : public QObject {
  Q_OBJECT

public:
  // The panel's window. Escape reaches it only while it holds the keyboard; the tray
  // gives it Escape through the hot-key centre otherwise.
  class Sheet : public QWidget {
  public:
    Sheet();
    std::function<void()> onCancel;
    // The glass inside the sheet, for the opaque form's outline.
    QPointer<QWidget> glass;
    double glassCornerRadius = 22;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
  };

  // One line of the recent-captures menu; none at all reads "No Captures Yet".
  struct RecentEntry {
    QString title;
    std::filesystem::path url;
    CaptureItem::Kind kind = CaptureItem::Kind::image;
    bool operator==(const RecentEntry&) const = default;
  };

  using OpenCallback = std::function<void(const std::filesystem::path&)>;

  CommandPanel(CaptureStore& store, SettingsStore& settings, std::function<void(Command)> onCommand,
               OpenCallback onOpen, std::function<void()> onQuit);
  ~CommandPanel() override;

  // Builds the content anew (at first, and after a change of language or glass).
  void build();
  // Brings every command button to the present look.
  void refreshButtons();
  // Opens the sheet under the tray icon's frame (Qt's space), kept on that screen.
  void open(const QRectF& iconFrame);
  // Closes when open; tells onClose.
  void close();
  bool isOpen() const;

  bool isRecording = false;
  std::optional<int> countdown;
  std::function<void()> onClose;
  // Seconds of a steady clock; tests give their own.
  std::function<double()> clock;
  // Told when the sheet shows or goes, so that Escape can be held while it shows.
  std::function<void(bool)> onShownChanged;

  Sheet* sheet() const { return sheet_; }
  std::map<Command, GlassButton*> buttonsByCommand() const;
  const std::map<Command, CaptionedButton*>& items() const { return items_; }
  SymbolButton* recentsButton() const;
  SymbolButton* quitButton() const;
  double closedAt() const { return closedAt_; }
  bool isListing() const { return isListing_; }

  // The ten newest captures, newest first; a folder that cannot be listed gives none
  // (and an error line in the log).
  std::vector<RecentEntry> recentEntries() const;
  // The recent-captures menu as it would pop up now; the caller owns it.
  QMenu* makeRecentsMenu();
  // Pops the recent-captures menu up under its button.
  void showRecents();
  // A command button was pressed, or a capture chosen from the menu.
  void pressed(Command command);
  void openRecent(const std::filesystem::path& url);

private:
  void makeSheet();
  void outsidePress();

  CaptureStore& store_;
  SettingsStore& settings_;
  std::function<void(Command)> onCommand_;
  OpenCallback onOpen_;
  std::function<void()> onQuit_;
  QPointer<Sheet> sheet_;
  std::map<Command, CaptionedButton*> items_;
  QPointer<SymbolButton> recents_;
  QPointer<SymbolButton> quit_;
  std::unique_ptr<VorellPlatform::PointerPressWatch> outsideClicks_;
  double closedAt_ = -1e9;
  bool isListing_ = false;
  bool madeConcealed_ = true;
};

}  // namespace Vorell
