/*
 * Creates the video editor's widgets and lays out the strip around the timeline. The player and
 * the strip are made without a parent, for a window to adopt, while the stage waits for the first
 * call of stage(). Ownership is then read from the parent pointer: the destructor deletes those
 * top-level views that still have none.
 */
#include "VorellApp/Editor/VideoViews.h"

#include "VorellApp/Editor/VideoStage.h"
#include "VorellApp/Editor/VideoSurface.h"
#include "VorellApp/Editor/VideoTimelineView.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QHBoxLayout>
#include <QLabel>

#include <optional>
#include <utility>

namespace Vorell {

VideoViews::VideoViews(std::function<void()> play, std::function<void()> showHowTo) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  playerView_ = new VideoSurface;
  playerView_->setObjectName(QStringLiteral("vorell.video.player"));
  // The callback is copied here and moved into the play button further down, so this connection
  // has to be made first.
  QObject::connect(playerView_, &VideoSurface::clicked, playerView_, play);
  timeline_ = new VideoTimelineView;
  timeline_->setObjectName(QStringLiteral("vorell.video.timeline"));
  timeLabel_ = new QLabel;
  timeLabel_->setObjectName(QStringLiteral("vorell.video.time"));
  timeLabel_->setFont(interfaceFont(true, language, 12, FontWeight::medium));
  timeLabel_->setAlignment(Qt::AlignCenter);

  playButton_ = new GlassButton(phrased(u"播放或暫停（空白鍵）", u"Play or pause (Space)"), std::move(play));
  playButton_->setObjectName(QStringLiteral("vorell.video.play"));

  const QString howTo = phrased(u"怎麼剪：示範給我看", u"How to cut: show me");
  howToButton_ =
      new SymbolButton("vorell.info", std::nullopt, accentColor(), howTo, 15, FontWeight::medium, std::move(showHowTo));
  howToButton_->setObjectName(QStringLiteral("vorell.video.howTo"));
  howToButton_->setAccessibleDescription(howTo);

  auto* fill = new GlassFill(glassFillColor());
  // Half the fixed height of 68 set below, which rounds the ends of the glass into half circles.
  fill->setCornerRadius(34);
  pinToEdges(timeline_, fill, 0);
  auto* glass = new GlassPiece(false, 34);
  glass->setContentView(fill);
  glass->setFixedHeight(68);
  glass->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  strip_ = new QWidget;
  strip_->setObjectName(QStringLiteral("vorell.video.strip"));
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(playButton_->glass());
  row->addWidget(makeGlassStrip({timeLabel_}, 6, 12));
  // The one item with a stretch factor, so spare width goes to the timeline.
  row->addWidget(glass, 1);
  row->addWidget(howToButton_);
}

VideoViews::~VideoViews() {
  // The views belong to whichever window placed them; those never placed go here.
  const std::vector<QPointer<QWidget>> views{strip_.data(), stage_.data(), playerView_.data()};
  // The timeline, readout and buttons go with the strip as its children. The list holds QPointers,
  // so a view destroyed along with an earlier one reads as null at its turn and is not deleted
  // twice.
  for (const QPointer<QWidget>& view : views) {
    if (view && view->parent() == nullptr) delete view.data();
  }
}

VideoStage* VideoViews::stage() {
  // The QPointer turns null when its widget is destroyed, so a stage that went with its window is
  // made anew.
  if (!stage_) {
    stage_ = new VideoStage(playerView_.data());
    stage_->setObjectName(QStringLiteral("vorell.video.stage"));
  }
  return stage_;
}

}  // namespace Vorell
