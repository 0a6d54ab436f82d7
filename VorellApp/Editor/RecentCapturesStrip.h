#pragma once

#include "VorellCore/Sidecars/CaptureItem.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;

namespace Vorell {

class CaptureGridView;
class Defaults;
class ResizeHandle;
class SymbolButton;

// What the strip needs of the window beside which it stands. The editor window answers for
// the capture it shows; `RecentCapturesHost::none()` stands for a window showing nothing.
class RecentCapturesHost {
public:
  virtual ~RecentCapturesHost() = default;
  // The capture on show, none when nothing is.
  virtual std::optional<std::filesystem::path> shownCapture() const { return std::nullopt; }
  // Leaves the capture on show (asking about unkept edits when needed) and shows the item.
  virtual void openFromHistory(const CaptureItem&) {}
  // Shows the item at once, the capture on show having gone; false when it cannot be loaded.
  virtual bool loadAfterRemoval(const CaptureItem&) { return false; }
  // Takes the capture on show down and closes the window.
  virtual void takeDownAndClose() {}
  virtual void showLibrary() {}
  virtual void trash(const CaptureItem&) {}
  // The picture area's trailing edge moved: this many points from the window's edge.
  virtual void layoutWorkspace(double) {}

  static RecentCapturesHost& none();
};

// The column of recent captures beside the editor: a title with previous and next buttons,
// two columns of the most recent captures, "All Captures…", and a grip that resizes it
// between 164 and 340 points. Width and hiding are stored in the defaults.
class RecentCapturesStrip : public QWidget {
  Q_OBJECT

public:
  RecentCapturesStrip(RecentCapturesHost* host, std::shared_ptr<Defaults> defaults, QWidget* parent = nullptr);

  CaptureGridView* history() const { return history_; }
  QAction* previousAction() const { return previous_; }
  QAction* nextAction() const { return next_; }

  // Lists the captures (the 60 most recent are kept) and marks the one on show.
  void refreshHistory(std::vector<CaptureItem> items);

  // The item `offset` places from where stepping stands: the capture the user last stepped to,
  // while the capture on show is still the one shown then (that capture did not open), else the
  // capture on show.
  std::optional<CaptureItem> neighbour(int offset) const;
  // Shows that neighbour, or beeps.
  void stepCapture(int offset);
  void showPreviousCapture() { stepCapture(-1); }
  void showNextCapture() { stepCapture(1); }
  // After the capture on show went to the Trash: the next, else the previous one that
  // loads; with none the window is taken down.
  void showNeighbourAfterRemoval();

  void resizeHistoryStrip(double dx);
  void resizeHistory(double width) { resizeHistoryStrip(currentHistoryWidth() - width); }
  double currentHistoryWidth() const { return width_; }
  void toggleHistory();
  bool isHistoryHidden() const { return hidden_; }
  void layoutWorkspace();

private:
  RecentCapturesHost* host_;
  std::shared_ptr<Defaults> defaults_;
  CaptureGridView* history_;
  QLabel* title_;
  SymbolButton* previousButton_;
  SymbolButton* nextButton_;
  SymbolButton* browse_;
  ResizeHandle* handle_;
  QAction* previous_;
  QAction* next_;
  double width_;
  bool hidden_;
  // The capture last stepped to and the one on show when it was asked for.
  std::optional<std::filesystem::path> steppedTo_;
  std::optional<std::filesystem::path> shownWhenStepped_;
};

}  // namespace Vorell
