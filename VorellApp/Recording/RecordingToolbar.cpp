#include "VorellApp/Recording/RecordingToolbar.h"

#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/SymbolImage.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Recording/BarButton.h"
#include "VorellApp/Recording/BarPanel.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Recording/RecordingToolbarRules.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>
#include <vector>

namespace Vorell {

namespace {

constexpr double sizeFieldCornerRadius = 5;

// A size field: digits on a faint grey rounded face, without a frame.
class SizeField final : public QLineEdit {
public:
  explicit SizeField(const QString& name) {
    setObjectName(name);
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setFixedWidth(RecordingToolbar::sizeFieldWidth);
    setFont(interfaceFont(true, currentInterfaceLanguage(), 13, FontWeight::medium));
    setFocusPolicy(Qt::ClickFocus);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    setTextColor(this, primaryTextColor());
    setToolTip(phrased(u"影片的寬和高，以像素計。輸入後按 Return",
                       u"Width and height of the video in pixels. Type and press Return"));
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.18f));
      painter.drawRoundedRect(QRectF(rect()), sizeFieldCornerRadius, sizeFieldCornerRadius);
    }
    QLineEdit::paintEvent(event);
  }
};

// The light beside the time: a symbol of the state's colour that blinks by its opacity.
class IndicatorView final : public QWidget {
public:
  IndicatorView() {
    setObjectName(QStringLiteral("recordingIndicator"));
    setFixedSize(16, 16);
  }

  void show(QImage image) {
    image_ = std::move(image);
    alpha_ = 1.0;
    update();
  }
  void setAlpha(double alpha) {
    if (alpha_ == alpha) return;
    alpha_ = alpha;
    update();
  }
  double alpha() const { return alpha_; }

protected:
  void paintEvent(QPaintEvent*) override {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(alpha_);
    QRectF place(QPointF(0, 0), QSizeF(image_.size()) / image_.devicePixelRatio());
    place.moveCenter(QRectF(rect()).center());
    painter.drawImage(place, image_);
  }

private:
  QImage image_;
  double alpha_ = 1.0;
};

QString sizeTitle(const VideoSize& size) {
  return QStringLiteral("%1 × %2（%3）").arg(size.width).arg(size.height).arg(QString::fromStdString(size.name));
}

QString keyText(const KeyCombo& combo) {
  return QString::fromStdString(combo.displayText());
}

}  // namespace

RecordingToolbar::RecordingToolbar(SettingsStore& settings, Actions actions)
    : settings_(settings), actions_(std::move(actions)), panel_(new BarPanel) {
  buildToolbarBars();
}

RecordingToolbar::~RecordingToolbar() {
  delete panel_;
}

void RecordingToolbar::buildToolbarBars() {
  readyBar_ = buildReadyBar();
  recordingBar_ = buildRecordingBar();
  bars_ = new QWidget;
  bars_->setObjectName(QStringLiteral("recordingBars"));
  auto* row = new QHBoxLayout(bars_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(readyBar_, 0, Qt::AlignLeft);
  row->addWidget(recordingBar_, 0, Qt::AlignLeft);
  recordingBar_->hide();
  auto* content = new QVBoxLayout(panel_);
  content->setContentsMargins(0, 0, 0, 0);
  content->addWidget(makeGlassBar(bars_, false, 10, 10, 10, 10));
}

QWidget* RecordingToolbar::buildReadyBar() {
  const InterfaceLanguage language = currentInterfaceLanguage();
  const QString record = keyText(settings_.shortcut(ShortcutAction::recordToggle));
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("recordingReadyBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(barSpacing);

  recordButton_ = new BarButton(phrase(QStringLiteral("開始錄影（") + record + QStringLiteral("）"),
                                       QStringLiteral("Start recording (") + record + QStringLiteral(")"), language),
                                [this] {
                                  if (actions_.record) actions_.record();
                                });
  recordButton_->setObjectName(QStringLiteral("recordingRecord"));
  recordButton_->role = BarButton::Role::start;
  recordButton_->symbol = "vorell.rec";
  recordButton_->label = phrase(u"錄影", u"Record", language);
  row->addWidget(recordButton_->glass());

  struct Toggle {
    BarButton** button;
    const char* name;
    QString tip;
    const char* on;
    const char* off;
    bool isOn;
  };
  const Toggle toggles[] = {
      {&cursorToggle_, "recordingPointerToggle", phrase(u"錄下指標", u"Record the pointer", language), "vorell.pointer",
       "vorell.pointer.off", settings_.showsCursorInVideo()},
      {&systemAudioToggle_, "recordingSoundToggle", phrase(u"錄下電腦的聲音", u"Record the computer's sound", language),
       "vorell.sound", "vorell.sound.off", settings_.recordsSystemAudio()},
      {&microphoneToggle_, "recordingMicrophoneToggle", phrase(u"錄下麥克風", u"Record the microphone", language),
       "vorell.mic", "vorell.mic.off", settings_.recordsMicrophone()},
  };
  for (const Toggle& toggle : toggles) {
    BarButton** slot = toggle.button;
    auto* button = new BarButton(toggle.tip, [this, slot] { storeToggle(*slot); });
    button->setObjectName(QString::fromLatin1(toggle.name));
    button->optionSymbols = BarButton::OptionSymbols{toggle.on, toggle.off};
    button->isOn = toggle.isOn;
    button->role = toggle.isOn ? BarButton::Role::optionOn : BarButton::Role::optionOff;
    button->symbol = toggle.isOn ? toggle.on : toggle.off;
    *slot = button;
    row->addWidget(button->glass());
  }

  widthField_ = new SizeField(QStringLiteral("recordingWidthField"));
  heightField_ = new SizeField(QStringLiteral("recordingHeightField"));
  for (QLineEdit* field : {widthField_, heightField_}) {
    connect(field, &QLineEdit::returnPressed, this, [this] { applyTypedSize(); });
    panel_->watchField(field);
  }
  auto* times = new QLabel(QStringLiteral("×"));
  times->setObjectName(QStringLiteral("recordingSizeTimes"));
  setTextColor(times, primaryTextColor());
  sizeMenu_ = new QToolButton;
  sizeMenu_->setObjectName(QStringLiteral("recordingSizeMenu"));
  sizeMenu_->setAutoRaise(true);
  sizeMenu_->setFocusPolicy(Qt::NoFocus);
  sizeMenu_->setPopupMode(QToolButton::InstantPopup);
  sizeMenu_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  sizeMenu_->setFont(interfaceFont(false, language, 13, FontWeight::medium));
  sizeMenu_->setToolTip(phrase(u"標準大小", u"Standard sizes", language));
  sizeMenu_->setText(phrase(u"標準大小", u"Standard sizes", language));
  setTextColor(sizeMenu_, primaryTextColor());
  auto* menu = new QMenu(sizeMenu_);
  menu->setObjectName(QStringLiteral("recordingSizeMenuList"));
  connect(menu, &QMenu::aboutToShow, menu, [menu] {
    menu->winId();
    registerOwnPanel(menu->windowHandle());
  });
  sizeMenu_->setMenu(menu);
  row->addWidget(makeGlassStrip({widthField_, times, heightField_, sizeMenu_}, 6, 12));

  auto* cancel = new BarButton(phrase(u"取消（Esc）", u"Cancel (Esc)", language), [this] {
    if (actions_.cancel) actions_.cancel();
  });
  cancel->setObjectName(QStringLiteral("recordingReadyCancel"));
  cancel->symbol = "vorell.cancel";
  row->addWidget(cancel->glass());

  for (BarButton* button : {recordButton_, cursorToggle_, systemAudioToggle_, microphoneToggle_, cancel}) {
    button->refreshLook();
    button->useHoverTip();
  }
  return bar;
}

QWidget* RecordingToolbar::buildRecordingBar() {
  const InterfaceLanguage language = currentInterfaceLanguage();
  const QString record = keyText(settings_.shortcut(ShortcutAction::recordToggle));
  const QString video = keyText(settings_.videoCaptureHotkey());
  const QString draw = keyText(settings_.shortcut(ShortcutAction::screenDraw));
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("recordingRecordingBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(barSpacing);

  auto* indicator = new IndicatorView;
  indicatorView_ = indicator;
  timeLabel_ = new QLabel(QStringLiteral("0:00"));
  timeLabel_->setObjectName(QStringLiteral("recordingTime"));
  timeLabel_->setFont(interfaceFont(true, language, 14, FontWeight::medium));
  setTextColor(timeLabel_, primaryTextColor());
  row->addWidget(makeGlassStrip({indicatorView_, timeLabel_}, 6, 12));

  const auto act = [this](std::function<void()> Actions::*action) {
    return [this, action] {
      if (actions_.*action) (actions_.*action)();
    };
  };
  struct Plan {
    BarButton** slot;
    const char* name;
    QString tip;
    BarButton::Role role;
    const char* symbol;
    std::optional<QString> label;
    std::function<void()> Actions::*action;
  };
  BarButton* restart = nullptr;
  BarButton* cancel = nullptr;
  const Plan plans[] = {
      {&pauseButton_, "recordingPause",
       phrase(QStringLiteral("暫停或繼續（") + record + QStringLiteral("）"),
              QStringLiteral("Pause or resume (") + record + QStringLiteral(")"), language),
       BarButton::Role::pause, "vorell.pause", phrase(u"暫停", u"Pause", language), &Actions::togglePause},
      {&stopButton_, "recordingStop",
       phrase(QStringLiteral("停止並儲存（") + video + QStringLiteral("）"),
              QStringLiteral("Stop and save (") + video + QStringLiteral(")"), language),
       BarButton::Role::stop, "vorell.stop", phrase(u"停止", u"Stop", language), &Actions::stop},
      {&drawButton_, "recordingDraw",
       phrase(QStringLiteral("在螢幕上畫，畫的東西會錄進影片（") + draw +
                  QStringLiteral("）。開著的時候，螢幕上的東西都不能點；再按一次就關掉"),
              QStringLiteral("Draw on the screen; what is drawn is in the video (") + draw +
                  QStringLiteral("). While it is on, nothing on the screen can be clicked; press again to turn it off"),
              language),
       BarButton::Role::plain, "vorell.draw", phrase(u"畫", u"Draw", language), &Actions::toggleDraw},
      {&restart, "recordingRestart", phrase(u"丟掉這次錄的，重新開始", u"Discard this take and start over", language),
       BarButton::Role::plain, "vorell.revert", std::nullopt, &Actions::restart},
      {&cancel, "recordingCancel", phrase(u"取消，不留下影片", u"Cancel without keeping a video", language),
       BarButton::Role::plain, "vorell.cancel", std::nullopt, &Actions::cancel},
  };
  for (const Plan& plan : plans) {
    auto* button = new BarButton(plan.tip, act(plan.action));
    button->setObjectName(QString::fromLatin1(plan.name));
    button->role = plan.role;
    button->symbol = plan.symbol;
    button->label = plan.label;
    button->refreshLook();
    button->useHoverTip();
    *plan.slot = button;
    row->addWidget(button->glass());
  }
  return bar;
}

void RecordingToolbar::standardSizesMenu(std::int64_t width, std::int64_t height, std::vector<VideoSize> presets) {
  presets_ = std::move(presets);
  QMenu* menu = sizeMenu_->menu();
  menu->clear();
  for (std::size_t index = 0; index < presets_.size(); ++index) {
    QAction* item = menu->addAction(sizeTitle(presets_[index]));
    // The pull-down's title is item 0; the sizes follow it.
    const int chosen = static_cast<int>(index) + 1;
    connect(item, &QAction::triggered, this, [this, chosen] { applyChosenPreset(chosen); });
  }
  showSize(width, height);
  indicator_.reset();
  showBar(readyBar_);
}

QStringList RecordingToolbar::sizeMenuTitles() const {
  QStringList titles{sizeMenu_->text()};
  for (const QAction* item : sizeMenu_->menu()->actions()) titles << item->text();
  return titles;
}

void RecordingToolbar::showSize(std::int64_t width, std::int64_t height) {
  widthField_->setText(QString::number(width));
  heightField_->setText(QString::number(height));
}

void RecordingToolbar::showStarting() {
  for (BarButton* button : {pauseButton_, stopButton_, drawButton_}) button->glass()->hide();
  timeLabel_->setText(phrased(u"即將開始…", u"Starting…"));
  drawIndicator(Indicator::waiting);
  showBar(recordingBar_);
}

void RecordingToolbar::showRecordingBar() {
  for (BarButton* button : {pauseButton_, stopButton_, drawButton_}) button->glass()->show();
  setDrawing(false);
  indicator_.reset();
  showRecordingTime(false, 0);
  showBar(recordingBar_);
}

void RecordingToolbar::showRecordingTime(bool paused, double elapsedSeconds) {
  timeLabel_->setText(QString::fromStdString(RecordingToolbarRules::timeText(elapsedSeconds)));
  static_cast<IndicatorView*>(indicatorView_)->setAlpha(RecordingToolbarRules::indicatorAlpha(paused, elapsedSeconds));
  const Indicator wanted = paused ? Indicator::paused : Indicator::live;
  if (indicator_ == wanted) return;
  const double alpha = static_cast<IndicatorView*>(indicatorView_)->alpha();
  drawIndicator(wanted);
  static_cast<IndicatorView*>(indicatorView_)->setAlpha(paused ? 1.0 : alpha);
  const InterfaceLanguage language = currentInterfaceLanguage();
  pauseButton_->role = paused ? BarButton::Role::resume : BarButton::Role::pause;
  pauseButton_->symbol = paused ? "vorell.play" : "vorell.pause";
  pauseButton_->label = paused ? phrase(u"繼續", u"Resume", language) : phrase(u"暫停", u"Pause", language);
  pauseButton_->refreshLook();
  fitPanel();
}

void RecordingToolbar::setDrawing(bool on) {
  drawButton_->label = on ? phrased(u"停止畫", u"Stop Drawing") : phrased(u"畫", u"Draw");
  drawButton_->role = on ? BarButton::Role::optionOn : BarButton::Role::plain;
  drawButton_->symbol = "vorell.draw";
  drawButton_->refreshLook();
  if (recordingBar_->isVisibleTo(panel_)) fitPanel();
}

void RecordingToolbar::drawIndicator(Indicator state) {
  indicator_ = state;
  const char* name = state == Indicator::waiting ? "vorell.timer"
                     : state == Indicator::live  ? "vorell.dot"
                                                 : "vorell.pause";
  const double pointSize = state == Indicator::live ? 9 : 12;
  const NamedColor& color = state == Indicator::waiting ? accentColor()
                            : state == Indicator::live  ? failureColor()
                                                        : warningColor();
  const double ratio = qApp != nullptr ? std::max(qApp->devicePixelRatio(), 2.0) : 2.0;
  const auto symbol = symbolImage(name, std::round(pointSize * 1.3), 1.0, pointSize, ratio);
  static_cast<IndicatorView*>(indicatorView_)->show(symbol ? tintedSymbol(*symbol, color.current()) : QImage());
}

double RecordingToolbar::indicatorAlpha() const {
  return static_cast<IndicatorView*>(indicatorView_)->alpha();
}

void RecordingToolbar::showBar(QWidget* bar) {
  readyBar_->setVisible(bar == readyBar_);
  recordingBar_->setVisible(bar == recordingBar_);
  fitPanel();
  panel_->clearFieldFocus();
}

void RecordingToolbar::fitPanel() {
  // A control shown or hidden asks for a new layout only later, and every layout between it
  // and the panel keeps its measure until told: the bar is measured again now, inside out.
  for (QWidget* widget = bars_; widget != nullptr; widget = widget->parentWidget()) {
    if (widget->layout() != nullptr) widget->layout()->invalidate();
    widget->updateGeometry();
    if (widget == panel_) break;
  }
  for (QWidget* bar : {readyBar_, recordingBar_}) {
    if (bar->layout() != nullptr) bar->layout()->activate();
  }
  if (bars_->layout() != nullptr) bars_->layout()->activate();
  if (panel_->layout() != nullptr) panel_->layout()->activate();
  panel_->resize(panel_->sizeHint());
}

void RecordingToolbar::placeToolbar(QScreen* screen, const QRectF& region) {
  if (screen == nullptr) return;
  const PlacementScreens space = currentPlacementScreens();
  const QSizeF size(panel_->size());
  const QRectF visible = space.toPlacement(QRectF(screen->availableGeometry()));
  std::vector<QRectF> others;
  for (QScreen* other : QGuiApplication::screens()) {
    if (other != screen) others.push_back(space.toPlacement(QRectF(other->availableGeometry())));
  }
  const QPointF origin = RecordingToolbarRules::placeToolbarAside(size, visible, region, others);
  panel_->move(space.windowPosition(origin, size).toPoint());
}

void RecordingToolbar::applyTypedSize() {
  const auto size =
      RecordingToolbarRules::typedSize(widthField_->text().toStdString(), heightField_->text().toStdString());
  if (!size) {
    systemBeep();
    return;
  }
  if (actions_.sizeEntered) actions_.sizeEntered(*size);
}

void RecordingToolbar::applyChosenPreset(int index) {
  if (index < 1 || static_cast<std::size_t>(index - 1) >= presets_.size()) return;
  const VideoSize& size = presets_[static_cast<std::size_t>(index - 1)];
  if (actions_.sizeEntered) actions_.sizeEntered(PixelSize{size.width, size.height});
}

void RecordingToolbar::storeToggle(BarButton* sender) {
  if (sender == cursorToggle_) {
    settings_.setShowsCursorInVideo(sender->isOn);
  } else if (sender == systemAudioToggle_) {
    settings_.setRecordsSystemAudio(sender->isOn);
  } else if (sender == microphoneToggle_) {
    settings_.setRecordsMicrophone(sender->isOn);
  }
}

}  // namespace Vorell
