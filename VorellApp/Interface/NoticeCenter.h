#pragma once

#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/NoticeKind.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Placement/PlacementScreens.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vorell {

// The application's short, self-dismissing messages: one notice at a time, a
// newer one replacing the older at once; every notice is also logged.
class NoticeCenter : public QObject {
  Q_OBJECT

public:
  // Notices are logged and recorded always, shown only when `shown`.
  explicit NoticeCenter(bool shown);
  ~NoticeCenter() override;

  // The one centre of the application; it shows notices only when the
  // program runs as the application (see showNoticesInThisRun).
  static NoticeCenter& shared();

  void showNotice(const QString& text, NoticeKind kind, const MessagePlace& place, double seconds);
  // A working notice at the bottom with an alternating hourglass, up to five minutes.
  void showWorkingNotice(const QString& text);
  // Hides the working notice if it is still the last notice asked for.
  void hideWorkingNotice();

  // Views that notices keep clear of; a view leaves when it is destroyed.
  void addKeepClearView(QWidget* view);
  // The on-screen rectangles (placement space) of the keep-clear views that show now.
  std::vector<QRectF> keepClearRects(const PlacementScreens& space) const;

  bool noticesAreShown() const { return shown_; }
  GlassPanel* noticePanel() const { return noticePanel_; }
  std::uint64_t noticeGeneration() const { return noticeGeneration_; }
  const std::optional<QString>& lastNoticeText() const { return lastNoticeText_; }
  const std::optional<MessagePlace>& lastNoticePlace() const { return lastNoticePlace_; }
  bool lastNoticeIsWorking() const { return lastNoticeIsWorking_; }
  bool workingTimerIsRunning() const { return workingTimer_.isActive(); }
  // The hourglass shown now ("vorell.hourglass" or "vorell.hourglass.low").
  std::string_view workingSymbolShown() const { return workingSymbol_; }

  static constexpr double workingNoticeSeconds = 300;
  static constexpr int workingTickMilliseconds = 600;

  // One tick of the working notice's hourglass (run by its timer).
  void workingNoticeTick();

private:
  void hidePanel();

  bool shown_;
  QPointer<GlassPanel> noticePanel_;
  std::uint64_t noticeGeneration_ = 0;
  std::optional<QString> lastNoticeText_;
  std::optional<MessagePlace> lastNoticePlace_;
  bool lastNoticeIsWorking_ = false;
  std::vector<QPointer<QWidget>> keepClearViews_;
  QTimer workingTimer_;
  std::uint64_t workingGeneration_ = 0;
  bool workingFlip_ = false;
  std::string_view workingSymbol_;
};

// Lets the shared notice centre show its notices; the application calls it at
// start-up, before the first notice. Tests and tools leave it off.
void showNoticesInThisRun();

void showNotice(const QString& text, NoticeKind kind, const MessagePlace& place, double seconds);
// A picture document's notice, at the bottom of the screen.
void showEditorNotice(const EditorNotice& notice);
// What a notice panel holds: the kind's symbol and the text, sized to the text.
QWidget* buildNoticeContent(const QString& text, NoticeKind kind);
void showWorkingNotice(const QString& text);
void hideWorkingNotice();
std::vector<QRectF> keepClearRects();

}  // namespace Vorell
