#include "VorellApp/Editor/VideoWorkbench.h"

#include "VorellApp/Editor/StretchNote.h"
#include "VorellApp/Editor/TimeBubble.h"
#include "VorellApp/Editor/TimelinePanels.h"
#include "VorellApp/Editor/VideoStage.h"
#include "VorellApp/Editor/VideoSurface.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Video/Filmstrip.h"
#include "VorellCore/Video/VideoSaveNames.h"
#include "VorellPlatform/Media/CompositionPlayer.h"
#include "VorellPlatform/Media/FrameGenerator.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

QString said(std::u16string_view traditionalChinese, std::u16string_view english) {
  return phrase(QStringView(traditionalChinese), QStringView(english), currentInterfaceLanguage());
}

}  // namespace

// --- The controls table --------------------------------------------------------------------------

QString VideoWorkbench::howToText() {
  return said(u"在時間軸上拖曳選一段，再按上面的「剪掉」或「保留」。I 和 O 標出開頭和結尾，Delete 剪掉它。",
              u"Drag along the timeline to choose a stretch, then press Cut or Keep above. I and O mark its start "
              u"and end, and Delete takes it out.");
}

VideoWorkbench::ButtonState VideoWorkbench::cutState(const ControlState& state) {
  return {state.hasPicture && !state.isSaving && state.editable, "vorell.cut",
          phrase("剪掉", "Cut", currentInterfaceLanguage())};
}

VideoWorkbench::ButtonState VideoWorkbench::keepState(const ControlState& state) {
  return {state.hasPicture && !state.isSaving && state.editable, "vorell.keep",
          phrase("保留", "Keep", currentInterfaceLanguage())};
}

VideoWorkbench::ButtonState VideoWorkbench::soundState(const ControlState& state) {
  const bool enabled = state.hasPicture && !state.isSaving && state.editable && state.hasSound;
  if (state.removesSound)
    return {enabled, "vorell.sound.off", phrase("恢復聲音", "Unmute", currentInterfaceLanguage())};
  return {enabled, "vorell.sound", phrase("靜音", "Mute", currentInterfaceLanguage())};
}

VideoWorkbench::ButtonState VideoWorkbench::saveState(const ControlState& state) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  return {
      state.hasPicture && !state.isSaving && !state.isOriginal, "vorell.save",
      state.isSaving ? phrase("儲存中…", "Saving…", language) : phrase("快速儲存剪輯", "Quick Save Edit", language)};
}

VideoWorkbench::ButtonState VideoWorkbench::saveAsState(const ControlState& state) {
  return {state.hasPicture && !state.isSaving, "vorell.save.as",
          phrase("另存為…", "Save As…", currentInterfaceLanguage())};
}

VideoWorkbench::ButtonState VideoWorkbench::revertState(const ControlState& state) {
  return {state.hasPicture && !state.isSaving && state.editable && !state.isOriginal, "vorell.revert",
          phrase("還原", "Revert", currentInterfaceLanguage())};
}

QString VideoWorkbench::soundTip(const ControlState& state) {
  if (state.removesSound) return said(u"聲音已拿掉。按一下放回來", u"The sound is left out. Press to put it back");
  if (state.hasPicture && !state.hasSound) return said(u"這支影片沒有聲音", u"This video has no sound");
  return said(u"存出的影片不帶聲音，例如去掉背景的雜音",
              u"The saved video has no sound, for instance to be rid of noise in the background");
}

// --- Construction --------------------------------------------------------------------------------

VideoWorkbench::VideoWorkbench(SettingsStore* settings, QObject* parent) : QObject(parent), settings_(settings) {
  build();
  refreshControls();
}

VideoWorkbench::~VideoWorkbench() {
  *alive_ = false;
  if (filmstripWork_) filmstripWork_->cancel();
  if (loading_) loading_->request_stop();
  if (proving_) proving_->request_stop();
  hidePanels(true);
  // The views belong to whichever window placed them; those never placed go with the workbench.
  looseViews_.emplace_back(stage_.data());
  looseViews_.emplace_back(playerView_.data());
  for (const QPointer<QWidget>& view : looseViews_) {
    if (view && view->parent() == nullptr) delete view.data();
  }
}

void VideoWorkbench::build() {
  const InterfaceLanguage language = currentInterfaceLanguage();
  playerView_ = new VideoSurface;
  playerView_->setObjectName(QStringLiteral("vorell.video.player"));
  timeline_ = new VideoTimelineView;
  timeline_->setObjectName(QStringLiteral("vorell.video.timeline"));
  timeLabel_ = new QLabel;
  timeLabel_->setObjectName(QStringLiteral("vorell.video.time"));
  timeLabel_->setFont(interfaceFont(true, language, 12, FontWeight::medium));
  timeLabel_->setAlignment(Qt::AlignCenter);
  QPointer<VideoWorkbench> self(this);
  connect(playerView_, &VideoSurface::clicked, this, [self] {
    if (self) self->togglePlay();
  });

  playButton_ = new GlassButton(said(u"播放或暫停（空白鍵）", u"Play or pause (Space)"), [self] {
    if (self) self->togglePlay();
  });
  playButton_->setObjectName(QStringLiteral("vorell.video.play"));
  buildToolBarButtons();

  howToButton_ = new SymbolButton("vorell.info", std::nullopt, accentColor(),
                                  said(u"怎麼剪：示範給我看", u"How to cut: show me"), 15, FontWeight::medium, [self] {
                                    if (self) self->showHowToChoose();
                                  });
  howToButton_->setObjectName(QStringLiteral("vorell.video.howTo"));
  howToButton_->setAccessibleDescription(said(u"怎麼剪：示範給我看", u"How to cut: show me"));

  auto* fill = new GlassFill(glassFillColor());
  fill->setCornerRadius(34);
  pinToEdges(timeline_, fill, 0);
  auto* glass = new GlassPiece(false, 34);
  glass->setContentView(fill);
  glass->setFixedHeight(68);
  glass->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  timelineGlass_ = glass;

  strip_ = new QWidget;
  strip_->setObjectName(QStringLiteral("vorell.video.strip"));
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(playButton_->glass());
  row->addWidget(makeGlassStrip({timeLabel_}, 6, 12));
  row->addWidget(timelineGlass_, 1);
  row->addWidget(howToButton_);

  looseViews_.emplace_back(strip_.data());
  wireTimeline();
  filmstripWait_.setSingleShot(true);
  filmstripWait_.setInterval(300);
  connect(&filmstripWait_, &QTimer::timeout, this, [self] {
    if (!self) return;
    const double width = std::max(self->timeline_->width() - 52.0, 1.0);
    const int count = Filmstrip::frameCount(width, 26, self->timeline_->aspect());
    if (count != static_cast<int>(self->timeline_->filmFrames().size())) self->startFilmstrip();
  });
}

void VideoWorkbench::buildToolBarButtons() {
  QPointer<VideoWorkbench> self(this);
  auto make = [self](const QString& tip, const char* name, std::function<void()> VideoWorkbench::*action) {
    auto* button = new GlassButton(tip, [self, action] {
      if (self && self->*action) (self->*action)();
    });
    button->setObjectName(QString::fromLatin1(name));
    return button;
  };
  using Rule = ButtonState (*)(const ControlState&);
  auto plainRefresh = [](Rule rule, const NamedColor& color) {
    return [rule, &color](GlassButton& button, const VideoWorkbench& workbench) {
      const ButtonState state = rule(workbench.controlState());
      button.configure(state.symbol, std::nullopt, QString::fromStdString(state.words), std::nullopt, color, false,
                       false);
      button.setEnabled(state.enabled);
    };
  };

  cutButton_ = make(said(u"把時間軸上選的那段剪掉（Delete）。在時間軸上拖曳來選",
                         u"Take the stretch chosen on the timeline out (Delete). Drag on the timeline to choose it"),
                    "vorell.video.cut", &VideoWorkbench::cutSelection);
  keepButton_ =
      make(said(u"只留下選的那段，前後都拿掉", u"Keep only the chosen stretch; what is before and after it goes"),
           "vorell.video.keep", &VideoWorkbench::keepSelection);
  soundButton_ = make(QString(), "vorell.video.sound", &VideoWorkbench::toggleSound);
  saveButton_ = make(said(u"把剪好的影片存在原檔旁邊，檔名加上「剪輯」，不用選位置；原檔保持原樣",
                          u"Saves the edited video next to the original, with “edited” added to its name, without "
                          u"asking where; the original is left as it was"),
                     "vorell.video.save", &VideoWorkbench::savePressed);
  revertButton_ =
      make(said(u"放掉對影片做的一切，回到原檔。Ctrl+Z 可以把剪輯拿回來",
                u"Drop everything done to the video and have the original again. Ctrl+Z brings the edits back"),
           "vorell.video.revert", &VideoWorkbench::revert);
  saveAsButton_ = make(said(u"選擇位置和檔名，存下影片現在的樣子",
                            u"Choose where, and under what name, to save the video as it now stands"),
                       "vorell.video.saveAs", &VideoWorkbench::saveAs);

  toolBarButtons_.push_back({"cut", cutButton_, plainRefresh(&cutState, warningColor())});
  toolBarButtons_.push_back({"keep", keepButton_, plainRefresh(&keepState, palettePurple())});
  toolBarButtons_.push_back({"sound", soundButton_, [](GlassButton& button, const VideoWorkbench& workbench) {
                               const ControlState controls = workbench.controlState();
                               const ButtonState state = soundState(controls);
                               button.configure(state.symbol, std::nullopt, QString::fromStdString(state.words),
                                                std::nullopt, controls.removesSound ? warningColor() : successColor(),
                                                false, false);
                               button.setEnabled(state.enabled);
                               button.setToolTip(soundTip(controls));
                             }});
  toolBarButtons_.push_back({"revert", revertButton_, plainRefresh(&revertState, warningColor())});
  toolBarButtons_.push_back({"save", saveButton_, [](GlassButton& button, const VideoWorkbench& workbench) {
                               const ControlState controls = workbench.controlState();
                               const ButtonState state = saveState(controls);
                               // It stands out while there is something to save.
                               const bool something = workbench.session() && !controls.isOriginal;
                               button.configure(state.symbol, std::nullopt, QString::fromStdString(state.words),
                                                something ? std::optional<NamedColor>(accentColor()) : std::nullopt,
                                                something ? onColorForeground() : secondaryTextColor(), false, false);
                               button.setEnabled(state.enabled);
                             }});
  toolBarButtons_.push_back({"saveAs", saveAsButton_, plainRefresh(&saveAsState, accentColor())});
  for (const ToolBarButton& entry : toolBarButtons_) looseViews_.emplace_back(entry.button->glass());
}

void VideoWorkbench::addToolBarButton(ToolBarButton button) {
  if (button.button != nullptr) looseViews_.emplace_back(button.button->glass());
  toolBarButtons_.push_back(std::move(button));
  refreshControls();
}

void VideoWorkbench::wireTimeline() {
  QPointer<VideoWorkbench> self(this);
  timeline_->onScrub = [self](double time) {
    if (!self) return;
    self->pausePlayer();
    if (!self->checkShownSession(true)) {
      self->timeline_->setPosition(time);
      self->seekExactly(time);
      self->showTime();
    }
    self->refreshPlayButton();
  };
  timeline_->onSelect = [self](std::optional<VideoEdit::Stretch> stretch) {
    if (!self) return;
    if (stretch) self->pausePlayer();
    self->refreshControls();
  };
  timeline_->onHover = [self](std::optional<double> time) {
    if (self) self->showTimeBubble(time);
  };
  timeline_->onKey = [self](VideoTimelineView::Key key) {
    if (self) self->handleKey(key);
  };
  timeline_->onUndo = [self] {
    if (self && self->undo) self->undo();
  };
  timeline_->onRedo = [self] {
    if (self && self->redo) self->redo();
  };
  timeline_->onRestore = [self](int index) {
    if (self) self->restoreFromTimeline(index);
  };
  timeline_->onHold = [self](bool held) {
    if (!self) return;
    if (held) {
      self->playsOnWhenLetGo_ = self->player_ && self->player_->rate() != 0;
      return;
    }
    if (!self->playsOnWhenLetGo_) return;
    self->playsOnWhenLetGo_ = false;
    if (!self->checkShownSession(true)) {
      if (self->player_) self->player_->play();
      self->refreshPlayButton();
    }
  };
  timeline_->onPress = [self] {
    if (!self) return;
    self->pausePlayer();
    self->refreshPlayButton();
  };
  timeline_->onResize = [self] {
    if (!self) return;
    self->placeStretchNote();
    self->refitFilmstripLater();
  };
}

VorellPlatform::CompositionPlayer* VideoWorkbench::player() {
  // Made when a video first needs it: a window that shows only pictures starts no player.
  if (!player_ && !playerTried_) {
    playerTried_ = true;
    player_ = VorellPlatform::CompositionPlayer::make();
    if (player_) {
      QPointer<VideoWorkbench> self(this);
      connect(player_.get(), &VorellPlatform::CompositionPlayer::ticked, this, [self](double seconds) {
        if (self) self->playbackTick(seconds);
      });
      connect(player_.get(), &VorellPlatform::CompositionPlayer::rateChanged, this, [self](double) {
        if (self) self->refreshPlayButton();
      });
      playerView_->setPlayer(player_.get());
    }
  }
  return player_.get();
}

VideoStage* VideoWorkbench::stage() {
  if (!stage_) {
    stage_ = new VideoStage(playerView_.data());
    stage_->setObjectName(QStringLiteral("vorell.video.stage"));
  }
  return stage_;
}

// --- State ---------------------------------------------------------------------------------------

bool VideoWorkbench::hasPictureOnShow() const {
  return session_ && session_->hasPicture();
}

double VideoWorkbench::editedLength() const {
  return session_ ? session_->currentEdit().editedDuration(session_->duration()) : 0;
}

bool VideoWorkbench::hasEdits() const {
  return session_ && !session_->currentEdit().isOriginal();
}

bool VideoWorkbench::canEdit() const {
  if (!session_) return true;
  if (session_->isFromLaterVersion()) return false;
  const auto& sharing = session_->captureFiles().sharingAtOpen();
  if (!sharing) return false;
  std::lock_guard lock(sharing->lock);
  return sharing->lastKnown.has_value() && !*sharing->lastKnown;
}

bool VideoWorkbench::renderingIsCurrent() const {
  return session_ && renderedSession_.lock() == session_ && renderedEdit_ && *renderedEdit_ == session_->currentEdit();
}

VideoWorkbench::ControlState VideoWorkbench::controlState() const {
  ControlState state;
  state.hasPicture = hasPictureOnShow();
  state.isSaving = isSaving_;
  state.editable = canEdit();
  state.hasSound = session_ && session_->hasSound();
  state.removesSound = session_ && session_->currentEdit().removesSound;
  state.isOriginal = !session_ || session_->currentEdit().isOriginal();
  return state;
}

void VideoWorkbench::setSaving(bool saving) {
  if (isSaving_ == saving) return;
  isSaving_ = saving;
  refreshControls();
}

void VideoWorkbench::setLocked(bool locked) {
  const bool was = isLocked_;
  isLocked_ = locked;
  if (was) refreshControls();
}

// --- Controls ------------------------------------------------------------------------------------

void VideoWorkbench::refreshControls() {
  refreshPlayButton();
  showTime();
  playButton_->setEnabled(hasPictureOnShow());
  for (const ToolBarButton& entry : toolBarButtons_) {
    if (entry.button != nullptr && entry.refresh) entry.refresh(*entry.button, *this);
  }
  timeline_->setEditable(canEdit());
  timeline_->update();
  timeline_->updateToolTips();
  if (bubble_ && bubble_->isShowing() && timeline_->hover()) {
    showTimeBubble(timeline_->hover());
  } else {
    placeStretchNote();
  }
  if (onChange) onChange();
}

void VideoWorkbench::refreshPlayButton() {
  const bool playing = player_ && player_->rate() != 0;
  playButton_->configure(playing ? "vorell.pause" : "vorell.play", std::nullopt, std::nullopt, std::nullopt,
                         accentColor(), false, false);
}

void VideoWorkbench::tell(const QString& text, NoticeKind kind, double seconds) {
  MessagePlace place = MessagePlace::bottom();
  if (stage_ && stage_->window() != nullptr && stage_->window()->isVisible()) {
    // Notices are placed in placement space (bottom-left, from the primary screen's corner).
    const QPoint corner = stage_->mapToGlobal(QPoint(0, 0));
    place = MessagePlace::atTopOf(currentPlacementScreens().toPlacement(QRectF(corner, QSizeF(stage_->size()))));
  }
  if (onTell) {
    onTell(text, kind, place, seconds);
  } else {
    showNotice(text, kind, place, seconds);
  }
}

void VideoWorkbench::tellAtBottom(const QString& text, NoticeKind kind, double seconds) {
  if (onTell) {
    onTell(text, kind, MessagePlace::bottom(), seconds);
  } else {
    showNotice(text, kind, MessagePlace::bottom(), seconds);
  }
}

void VideoWorkbench::showHowToChoose() {
  if (!hasPictureOnShow()) return;
  timeline_->showHowTo();
  tell(howToText(), NoticeKind::info, 5);
}

void VideoWorkbench::offerHowTo() {
  if (!canEdit() || settings_ == nullptr || settings_->shownHowToChooseAStretch()) return;
  settings_->setShownHowToChooseAStretch(true);
  showHowToChoose();
}

void VideoWorkbench::stopFilmstrip() {
  if (filmstripWork_) filmstripWork_->cancel();
  filmstripWork_.reset();
  filmstripWait_.stop();
  ++filmstripAsked_;
  timeline_->setFilmFrames({});
  timeline_->update();
}

bool VideoWorkbench::isStillAsHeld(bool announce) {
  return !checkShownSession(announce).has_value();
}

void VideoWorkbench::choose(double from, double to) {
  const double length = editedLength();
  if (!VideoEdit::isLongEnough(to - from)) return;
  const double lower = std::max(from, 0.0);
  const double upper = std::min(to, length);
  if ((lower > 0 || to < length) && lower <= upper) {
    timeline_->setSelection(VideoEdit::Stretch{lower, upper});
  } else {
    timeline_->setSelection(std::nullopt);
  }
  timeline_->update();
  refreshControls();
}

void VideoWorkbench::handleKey(VideoTimelineView::Key key) {
  if (!hasPictureOnShow()) return;
  using Key = VideoTimelineView::Key;
  const double playhead = timeline_->position();
  const auto& chosen = timeline_->selection();
  switch (key) {
    case Key::playPause:
      togglePlay();
      return;
    case Key::back:
      stepFrame(-1);
      return;
    case Key::forward:
      stepFrame(1);
      return;
    case Key::markStart:
      choose(playhead, chosen && chosen->end > playhead ? chosen->end : editedLength());
      return;
    case Key::markEnd:
      choose(chosen && chosen->start < playhead ? chosen->start : 0, playhead);
      return;
    case Key::cut:
      if (!chosen) {
        tell(howToText(), NoticeKind::info, 5);
      } else if (cutSelection) {
        cutSelection();
      }
      return;
    case Key::clear:
      timeline_->setSelection(std::nullopt);
      timeline_->update();
      refreshControls();
      return;
    case Key::start:
      if (!checkShownSession(true)) {
        timeline_->setPosition(0);
        timeline_->update();
        seekExactly(0);
        showTime();
      }
      return;
    case Key::end:
      pausePlayer();
      if (!checkShownSession(true)) {
        const double length = editedLength();
        timeline_->setPosition(length);
        timeline_->update();
        seekExactly(length);
        showTime();
      }
      return;
  }
}

void VideoWorkbench::stepFrame(int frames) {
  if (!hasPictureOnShow()) return;
  pausePlayer();
  if (checkShownSession(true)) return;
  const double moved = timeline_->position() + frames * session_->frameTime();
  const double position = std::clamp(moved, 0.0, editedLength());
  timeline_->setPosition(position);
  timeline_->update();
  seekExactly(position);
  showTime();
  refreshPlayButton();
}

void VideoWorkbench::restoreFromTimeline(int index) {
  if (!session_ || index < 0 || index >= static_cast<int>(session_->currentEdit().cuts.size())) return;
  const auto& cut = session_->currentEdit().cuts[static_cast<std::size_t>(index)];
  const double length = cut.end - cut.start;
  if (!restoreCut || !restoreCut(index) || !canEdit()) return;
  const std::string seconds = QString::asprintf("%.1f", length).toStdString();
  tell(QString::fromStdString(phrase("剪掉的 " + seconds + " 秒放回來了（Ctrl+Z 再剪掉）",
                                     "The " + seconds + " s taken out are back (Ctrl+Z takes them out again)",
                                     currentInterfaceLanguage())),
       NoticeKind::info, 3);
}

void VideoWorkbench::placeStretchNote() {
  const auto& chosen = timeline_->selection();
  const bool bubbleShown = bubble_ && bubble_->isShowing();
  QWidget* window = timeline_->window();
  if (chosen && hasPictureOnShow() && !bubbleShown && window != nullptr && window->isVisible()) {
    if (!stretchNote_) stretchNote_ = std::make_unique<StretchNote>();
    const QString text =
        QString::fromStdString(VideoSaveNames::chosenLengthText(chosen->end - chosen->start, timeline_->length()));
    stretchNote_->show(text, timeline_, timeline_->xForTime((chosen->start + chosen->end) / 2));
    return;
  }
  if (stretchNote_) hideTimelinePanel(stretchNote_->panel());
}

void VideoWorkbench::refitFilmstripLater() {
  filmstripWait_.start();
}

void VideoWorkbench::playbackTick(double seconds) {
  if (renderingIsCurrent()) {
    if (std::isfinite(seconds) && player_ && player_->rate() != 0) {
      timeline_->setPosition(seconds);
      timeline_->update();
    }
    showTime();
    refreshPlayButton();
    return;
  }
  pausePlayer();
}

void VideoWorkbench::hidePanels(bool forget) {
  if (bubble_) hideTimelinePanel(bubble_->panel());
  if (stretchNote_) hideTimelinePanel(stretchNote_->panel());
  if (forget) {
    bubble_.reset();
    stretchNote_.reset();
  }
}

}  // namespace Vorell
