#pragma once

#include "VorellCore/Interface/TitleBarDoubleClick.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QWidget>

#include <optional>

namespace Vorell {

// The strip along the top of a window without a title bar of the window
// manager's: a press drags the window, a double click acts as on a title bar.
class TitleBand : public QWidget {
  Q_OBJECT

public:
  // What a press of the band comes to.
  class Reply {
  public:
    enum class Case { act, moveWindow };
    static Reply act(TitleBarDoubleClick action) { return Reply(Case::act, action); }
    static Reply moveWindow() { return Reply(Case::moveWindow, TitleBarDoubleClick::nothing); }
    Case replyCase() const { return case_; }
    TitleBarDoubleClick action() const { return action_; }
    friend bool operator==(const Reply& first, const Reply& second) {
      return first.case_ == second.case_ && (first.case_ == Case::moveWindow || first.action_ == second.action_);
    }

  private:
    Reply(Case replyCase, TitleBarDoubleClick action) : case_(replyCase), action_(action) {}
    Case case_;
    TitleBarDoubleClick action_;
  };

  explicit TitleBand(QWidget* parent = nullptr);

  // One click drags, two act by the desktop's double-click setting, more do nothing.
  static std::optional<Reply> replyTo(int clickCount, TitleBarDoubleClick doubleClickAction);
  // Carries a reply out on a window; false when the window cannot do it.
  static bool carryOut(const Reply& reply, QWidget* window);

  int clickCount() const { return clickCount_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  int countClick(const QPoint& position);

  QElapsedTimer lastPress_;
  QPoint lastPosition_;
  int clickCount_ = 0;
};

}  // namespace Vorell
