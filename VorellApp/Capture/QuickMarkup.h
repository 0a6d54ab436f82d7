#pragma once

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/EditorDeparture.h"
#include "VorellApp/Interface/NoticeKind.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Document/OpenCaptures.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QWidget;

namespace VorellPlatform {
class Pasteboard;
}

namespace Vorell {

class ColorRow;
class GlassButton;
class HidingChoice;
class SettingsStore;

// The quick mark-up sheet: a capture just written, laid back over the screen where it was
// taken with every screen dimmed around it, marked with the canvas through a small tool bar,
// and ended by copying, keeping, going on in the editor or dropping the capture. Every mark is
// kept in the capture's sidecar by the open document as it is made. Main thread only; made
// only by `make`, held by its owner until `onFinish`.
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

  // Changes made elsewhere and quitting.
  void filesChangedElsewhere(HeldCapture::Standing standing, const std::vector<SharedAnnotation>& marks);
  bool reloadChangedFiles();
  bool hasUnsavedMarks();
  void beginQuitReview();
  void reviewForQuit(Answer continuation);
  void cancelQuitReview();

  // Button actions.
  void cancelPressed() { finish(Outcome::cancelled); }
  void savePressed() { finish(Outcome::saved); }
  void editorPressed() { finish(Outcome::toEditor); }
  void copyPressed() { finish(Outcome::copied); }
  void undoLast();
  void chooseTool(int tag);

  // ShowsCaptures
  std::vector<OpenCapture> openCaptures() const override;
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path& capture) const override;

  // State, for the owner and for checks.
  const std::shared_ptr<EditorDocument>& document() const { return document_; }
  CanvasView* canvas() const { return canvas_; }
  const QRectF& place() const { return place_; }
  // Shades, frame window, canvas window, tool bar, in that order, while shown.
  std::vector<QWidget*> windows() const;
  QWidget* toolbarWindow() const;
  QWidget* canvasWindow() const;
  const std::map<CanvasView::Tool, GlassButton*>& toolButtons() const { return toolButtons_; }
  const std::map<std::string, GlassButton*>& buttons() const { return buttons_; }
  HidingChoice* hidingChoice() const { return hidingChoice_; }
  ColorRow* colorRow() const { return colorRow_; }
  bool isOver() const { return isOver_; }
  bool transferInFlight() const { return transfer_.has_value(); }
  bool quitReviewUnderWay() const { return quitReview_ != nullptr; }
  bool reloadScheduled() const { return reloadScheduled_; }

  // Places the tool bar against the picture and its screen.
  void placeToolbar();
  void refitToolbar();
  void refreshControls();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QuickMarkup(std::shared_ptr<EditorDocument> document, std::optional<std::size_t> screen, const QRectF& place,
              SettingsStore& settings, Sources sources);

  void wireCallbacks();
  void makeShades();
  QRect outlineOnScreens() const;
  QWidget* makeFrameWindow();
  QWidget* makeCanvasWindow();
  QWidget* makeToolbar();
  bool handleKey(const QKeyEvent& event);
  void copyPicture();
  void end(Outcome outcome);
  bool dropCapture();
  void transferToEditor();
  void transferFinished(bool ok, const QUuid& id);
  void continueQuitReview(const std::shared_ptr<EditorQuitReview>& review);
  void quitReviewAnswered(bool answer, const std::shared_ptr<EditorQuitReview>& review);
  void finishQuitReview(bool answer, const std::shared_ptr<EditorQuitReview>& review);
  void replaceDocument(std::shared_ptr<EditorDocument> next);
  void showWindowsAgain(const std::vector<QPointer<QWidget>>& windows);
  void orderEveryWindowOut();
  std::vector<QPointer<QWidget>> visibleWindows() const;
  void setLocked(bool locked);
  void colorChosen(const RGBAColor& color);
  void hidingChosen(Annotation::Hiding hiding);
  void notice(const QString& text, NoticeKind kind, double seconds);
  void noticeError(const EditorError& error, NoticeKind kind, double seconds);
  void temporarilyUnavailable();

  std::shared_ptr<EditorDocument> document_;
  QPointer<CanvasView> canvas_;
  SettingsStore& settings_;
  Sources sources_;
  QRectF place_;
  std::optional<std::size_t> screen_;
  std::vector<QPointer<QWidget>> windows_;
  std::map<CanvasView::Tool, GlassButton*> toolButtons_;
  ColorRow* colorRow_ = nullptr;
  HidingChoice* hidingChoice_ = nullptr;
  GlassButton* undoButton_ = nullptr;
  bool watchingKeys_ = false;
  bool ownWindowWasInFront_ = false;
  bool isOver_ = false;
  bool finishing_ = false;
  std::optional<QUuid> transfer_;
  std::vector<QPointer<QWidget>> transferVisibleWindows_;
  bool reloadScheduled_ = false;
  std::vector<SharedAnnotation> pendingAdditions_;
  std::shared_ptr<EditorQuitReview> quitReview_;
  std::vector<QPointer<QWidget>> quitVisibleWindows_;
  std::shared_ptr<EditorQuitReview> pendingQuitReview_;
  bool quitReviewInFlight_ = false;
  std::vector<Answer> quitCompletions_;
  std::map<std::string, GlassButton*> buttons_;
};

}  // namespace Vorell
