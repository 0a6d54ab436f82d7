#pragma once

#include "VorellApp/Capture/QuickMarkupHandOver.h"
#include "VorellApp/Capture/QuickMarkupReload.h"
#include "VorellApp/Capture/QuickMarkupToolbar.h"
#include "VorellApp/Capture/QuickMarkupWindows.h"
#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/EditorDeparture.h"
#include "VorellApp/Interface/NoticeKind.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Document/OpenCaptures.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QKeyEvent;
class QWidget;

namespace VorellPlatform {
class Pasteboard;
}

namespace Vorell {

class SettingsStore;

// The quick mark-up sheet: a capture just written, laid back over the screen where it was
// taken with every screen dimmed around it, marked with the canvas through a small tool bar,
// and ended by copying, keeping, going on in the editor or dropping the capture. Every mark is
// kept in the capture's sidecar by the open document as it is made. Its parts: the windows,
// the tool bar, the reopening after changes made elsewhere, and the hand-over to the editor,
// also for a quit's review. Main thread only; made only by `make`, held by its owner until
// `onFinish`.
class QuickMarkup final : public QObject, public ShowsCaptures, public std::enable_shared_from_this<QuickMarkup> {
  Q_OBJECT

public:
  enum class Outcome : std::uint8_t { copied, saved, toEditor, cancelled };
  using Made = std::variant<std::shared_ptr<QuickMarkup>, EditorError>;
  using Answer = std::function<void(bool)>;

  // The marking tools offered, in the bar's order.
  static const std::vector<CanvasView::Tool>& offeredTools();

  // What the sheet reads of and does to the system; tests give their own.
  struct Sources {
    std::shared_ptr<VorellPlatform::Pasteboard> pasteboard;
    // A notice at the bottom of the screen under the pointer.
    std::function<void(const QString& text, NoticeKind kind, double seconds)> showNotice;
    // True when a compositing manager lets the screen show through the shades.
    std::function<bool()> translucent;
    // The picture of the screen with this Qt geometry, for a shade that cannot show through.
    std::function<std::optional<QImage>(const QRectF& geometry)> pictureOfScreen;
    // Whether one of our own windows had the keyboard when the sheet appeared.
    std::function<bool()> ownWindowInFront;
    // Gives the keyboard back after an ending: to this application, or to the program
    // that had it.
    std::function<void(bool toOwnWindow)> giveBackKeyboard;
    std::function<void()> comeForward;

    static Sources live();
  };

  // Opens the capture; the document's error when it cannot be opened. `place` is the picture's
  // rectangle in the window system's space (points, y upward); `screen` the index among
  // Qt's screens (primary first) of the screen that holds it, if any.
  static Made make(const std::filesystem::path& url, std::optional<std::size_t> screen, const QRectF& place,
                   SettingsStore& settings, Sources sources);
  ~QuickMarkup() override;
  QuickMarkup(const QuickMarkup&) = delete;
  QuickMarkup& operator=(const QuickMarkup&) = delete;

  // Shows the shades, the frame, the canvas and the tool bar, and takes the keyboard.
  void presentQuickMarkup();
  // The one way every ending is asked for.
  void finish(Outcome outcome);

  // Told once how the sheet ended, with the capture's URL at opening.
  std::function<void(Outcome, const std::filesystem::path&)> onFinish;
  // Hands a document holding unkept marks to the editor; the completion answers whether it took it.
  std::function<void(std::shared_ptr<EditorDocument>, Answer)> onTransfer;
  // Opens the editor's review of unkept marks before quitting; the answer is true when the quit
  // may go on. Without it such marks hold the quit back.
  std::function<void(std::shared_ptr<EditorDocument>, std::shared_ptr<EditorQuitReview>, Answer)> onQuitReview;

  // Button actions.
  void cancelPressed() { finish(Outcome::cancelled); }
  void savePressed() { finish(Outcome::saved); }
  void editorPressed() { finish(Outcome::toEditor); }
  void copyPressed() { finish(Outcome::copied); }

  // ShowsCaptures
  std::vector<OpenCapture> openCaptures() const override;
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path& capture) const override;

  // The parts.
  QuickMarkupToolbar& toolbar() const { return *toolbar_; }
  QuickMarkupReload& reload() const { return *reload_; }
  QuickMarkupHandOver& handOver() const { return *handOver_; }

  // State, for the owner and for checks.
  const std::shared_ptr<EditorDocument>& document() const { return document_; }
  CanvasView* canvas() const { return canvas_; }
  const QRectF& place() const { return place_; }
  // Shades, frame window, canvas window, tool bar, in that order, while shown.
  std::vector<QWidget*> windows() const { return windows_->all(); }
  QWidget* toolbarWindow() const { return windows_->toolbarWindow(); }
  QWidget* canvasWindow() const { return windows_->canvasWindow(); }
  bool isOver() const { return isOver_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The parts act on the sheet as it acts on itself.
  friend class QuickMarkupHandOver;
  friend class QuickMarkupReload;
  friend class QuickMarkupToolbar;

  QuickMarkup(std::shared_ptr<EditorDocument> document, std::optional<std::size_t> screen, const QRectF& place,
              SettingsStore& settings, Sources sources);

  void wireCallbacks();
  bool handleKey(const QKeyEvent& event);
  void copyPicture();
  void end(Outcome outcome);
  bool dropCapture();
  // Shows a reopened document in a new canvas in place of the one on show.
  void replaceDocument(std::shared_ptr<EditorDocument> next);
  void setLocked(bool locked);
  void notice(const QString& text, NoticeKind kind, double seconds);
  void noticeError(const EditorError& error, NoticeKind kind, double seconds);
  void temporarilyUnavailable();

  std::shared_ptr<EditorDocument> document_;
  QPointer<CanvasView> canvas_;
  Sources sources_;
  QRectF place_;
  std::unique_ptr<QuickMarkupWindows> windows_;
  std::unique_ptr<QuickMarkupToolbar> toolbar_;
  std::unique_ptr<QuickMarkupReload> reload_;
  std::unique_ptr<QuickMarkupHandOver> handOver_;
  bool watchingKeys_ = false;
  bool ownWindowWasInFront_ = false;
  bool isOver_ = false;
  bool finishing_ = false;
};

}  // namespace Vorell
