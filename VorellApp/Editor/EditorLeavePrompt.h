#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QWidget;

namespace Vorell {

class GlassButton;

// The question asked before the editor lets go of a capture whose edit is held only on screen:
// save a copy, discard the unsaved edits, or stay. Shown as a window-modal dialog of the editor
// window; answered exactly once, and any ending other than a button counts as staying.
class EditorLeavePrompt : public std::enable_shared_from_this<EditorLeavePrompt> {
public:
  enum class Choice : std::uint8_t { saveCopy = 0, discard = 1, stay = 2 };
  using Answered = std::function<void(Choice)>;

  // Builds the prompt; nothing is shown yet.
  static std::shared_ptr<EditorLeavePrompt> make(const QString& name, const QString& reason, bool canSaveCopy,
                                                 bool isVideo, Answered answered);
  ~EditorLeavePrompt();
  EditorLeavePrompt(const EditorLeavePrompt&) = delete;
  EditorLeavePrompt& operator=(const EditorLeavePrompt&) = delete;

  // Every prompt made for a window, held weakly, in the order they were registered.
  static std::vector<std::weak_ptr<EditorLeavePrompt>>& registry();
  // Whether a live, unanswered prompt in the registry belongs to the window.
  static bool hasOpenPrompt(const QWidget* owner);

  // Sets the owner and adds the prompt to the registry once, after dropping dead entries.
  void registerWith(QWidget* window);
  // Shows the prompt as a window-modal dialog of the window.
  void present(QWidget* window);
  // Answers as the button would; ignored once answered or when the button is disabled.
  void finish(Choice choice);
  // While unanswered: the new reason, the save-a-copy button's state and a fitting size.
  void update(const QString& reason, bool canSaveCopy);

  QWidget* owner() const { return owner_; }
  QDialog* window() const { return window_; }
  GlassButton* button(Choice choice) const;
  const std::optional<Choice>& answer() const { return answer_; }
  const QString& message() const { return message_; }
  const QString& reason() const { return reason_; }
  QLabel* reasonLabel() const { return reasonLabel_; }

  // The prompt is never narrower than this.
  static constexpr int leastWidth = 480;

private:
  EditorLeavePrompt(const QString& name, const QString& reason, bool isVideo, Answered answered);
  void build(bool canSaveCopy, bool isVideo);
  void chosen(int tag);
  void ended();
  void fitWindow();

  QPointer<QWidget> owner_;
  QPointer<QDialog> window_;
  std::map<Choice, GlassButton*> buttons_;
  Answered answered_;
  std::optional<Choice> answer_;
  QPointer<QWidget> parent_;
  QString message_;
  QLabel* reasonLabel_ = nullptr;
  QWidget* column_ = nullptr;
  QString reason_;
  bool called_ = false;
};

}  // namespace Vorell
