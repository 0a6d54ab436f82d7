#pragma once

#include "VorellCore/Files/TransactionCalls.h"
#include "VorellCore/Text/TextRecognitionError.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QLabel;
class QPlainTextEdit;

namespace VorellPlatform {
class Pasteboard;
class TextRecognizer;
}  // namespace VorellPlatform

namespace Vorell {

class GlassButton;

// Reading the text of a picture and the small window that shows it, ready to correct and
// copy. The same window shows the diagnostics report, with a save button.
namespace TextResults {

// The assembled text (empty when the picture holds none), or why it could not be read.
using Recognized = std::variant<QString, TextRecognitionError>;

// Reads the picture's text in the interface language's recognition languages, off the
// main thread; `done` runs once, on the main thread. The application's reader when none
// is given.
void recognize(const QImage& picture, std::function<void(Recognized)> done,
               std::shared_ptr<VorellPlatform::TextRecognizer> recognizer = nullptr);
// Makes the reader's engine for the interface language ready off the main thread, so that a
// reading soon after starts at once: the engine takes about a second of processor time to load.
void prepare(std::shared_ptr<VorellPlatform::TextRecognizer> recognizer = nullptr);
// The body of recognize, on the calling thread. Languages whose models would not load are
// left out, unless the interface's own language (the first wanted when none is given) is one.
Recognized recognizeText(const std::vector<std::string>& wantedLanguages, const QImage& picture,
                         VorellPlatform::TextRecognizer& recognizer, const std::string& ownLanguage = {});

// A button a caller may add to the window, called with the window's current text.
struct ExtraAction {
  QString title;
  std::string symbol;
  QString toolTip;
  std::function<void(const QString&)> action;
};

// The window and what it does; lives as long as something holds it.
class Controller : public QObject {
  Q_OBJECT

public:
  Controller(const QString& text, const QString& title, const QString& infoText, std::optional<QString> saveName,
             std::optional<ExtraAction> extra);
  ~Controller() override;

  QWidget* window() const { return window_.data(); }
  QPlainTextEdit* textView() const { return textView_; }
  QLabel* count() const { return count_; }
  GlassButton* copyButton() const { return copyButton_; }
  GlassButton* saveButton() const { return saveButton_; }
  GlassButton* extraButton() const { return extraButton_; }
  const std::optional<QString>& saveName() const { return saveName_; }
  QString text() const;

  void copyAll();
  void saveToFile();
  void runAlso();
  // Writes the text to the file chosen in the save panel and says how it went.
  void saveChosen(const QString& path, const TransactionCalls& calls = TransactionCalls::system());

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void textDidChange();
  void windowClosing();

  QPointer<QWidget> window_;
  QPlainTextEdit* textView_ = nullptr;
  QLabel* count_ = nullptr;
  GlassButton* copyButton_ = nullptr;
  GlassButton* saveButton_ = nullptr;
  GlassButton* extraButton_ = nullptr;
  std::optional<QString> saveName_;
  std::optional<ExtraAction> also_;
};

// The controller of the one open window of this kind; none at first and after it closed.
std::shared_ptr<Controller> shown();
// Builds the window and its controller without showing it.
std::shared_ptr<Controller> showWindow(const QString& text, const QString& title, const QString& infoText,
                                       std::optional<QString> saveName, std::optional<ExtraAction> extra);
// Shows the window on the screen under the pointer and gives it the keyboard.
void present(Controller& controller);
// Closes the open window of this kind and records the new controller in its place.
void replaceShown(std::shared_ptr<Controller> controller);
// The current text of the open window, if any.
std::optional<QString> shownText();

// Ends a text capture: puts the text on the clipboard when asked and says so, then shows
// it in a new window in place of the open one.
void copyRecognizedText(const QString& text, bool copy);

// The clipboard the window copies to; the system's unless a test gives its own.
VorellPlatform::Pasteboard& pasteboard();
void setPasteboard(std::shared_ptr<VorellPlatform::Pasteboard> pasteboard);

}  // namespace TextResults
}  // namespace Vorell
