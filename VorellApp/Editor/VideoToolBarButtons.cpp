/*
 * Makes the video's tool bar buttons and keeps their look in step with the workbench. A press runs
 * one of the workbench's std::function members; in the other direction, refresh() walks a table
 * whose entries read a fresh ControlState and reconfigure their button from it, so the buttons
 * hold no editing state of their own. The glass pieces are also remembered through QPointers, for
 * deletion if no window adopts them. build() runs once, before add().
 */
#include "VorellApp/Editor/VideoToolBarButtons.h"

#include "VorellApp/Editor/VideoControls.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QString>

#include <optional>
#include <utility>

namespace Vorell {

namespace {

using VideoControls::ButtonState;
using VideoControls::ControlState;

}  // namespace

// Makes nothing yet: the workbench passes itself while it is still being constructed, so the
// buttons wait for build().
VideoToolBarButtons::VideoToolBarButtons(VideoWorkbench& workbench) : workbench_(workbench) {}

VideoToolBarButtons::~VideoToolBarButtons() {
  // The buttons belong to whichever window placed them; those never placed go with the workbench.
  for (const QPointer<QWidget>& view : loose_) {
    // A piece with a parent belongs to that parent, and one already destroyed reads as null
    // through its QPointer; neither is deleted here.
    if (view && view->parent() == nullptr) delete view.data();
  }
}

void VideoToolBarButtons::build() {
  QPointer<VideoWorkbench> self(&workbench_);
  // The action is a pointer to a member, looked up at the moment of the press. One set or replaced
  // after build() still takes effect, and an empty one makes the press do nothing.
  auto make = [self](const QString& tip, const char* name, std::function<void()> VideoWorkbench::*action) {
    auto* button = new GlassButton(tip, [self, action] {
      if (self && (*self).*action) ((*self).*action)();
    });
    button->setObjectName(QString::fromLatin1(name));
    return button;
  };
  using Rule = ButtonState (*)(const ControlState&);
  // For buttons whose colour is fixed. The returned refresh holds the colour by reference, so the
  // object handed in must live as long as the table.
  auto plainRefresh = [](Rule rule, const NamedColor& color) {
    return [rule, &color](GlassButton& button, const VideoWorkbench& workbench) {
      const ButtonState state = rule(workbench.controlState());
      button.configure(state.symbol, std::nullopt, QString::fromStdString(state.words), std::nullopt, color, false,
                       false);
      button.setEnabled(state.enabled);
    };
  };

  cutButton_ = make(phrased(u"把時間軸上選的那段剪掉（Delete）。在時間軸上拖曳來選",
                            u"Take the stretch chosen on the timeline out (Delete). Drag on the timeline to choose it"),
                    "vorell.video.cut", &VideoWorkbench::cutSelection);
  keepButton_ =
      make(phrased(u"只留下選的那段，前後都拿掉", u"Keep only the chosen stretch; what is before and after it goes"),
           "vorell.video.keep", &VideoWorkbench::keepSelection);
  // No tip yet: the refresh sets one from the current sound state.
  soundButton_ = make(QString(), "vorell.video.sound", &VideoWorkbench::toggleSound);
  saveButton_ = make(phrased(u"把剪好的影片存在原檔旁邊，檔名加上「剪輯」，不用選位置；原檔保持原樣",
                             u"Saves the edited video next to the original, with “edited” added to its name, without "
                             u"asking where; the original is left as it was"),
                     "vorell.video.save", &VideoWorkbench::savePressed);
  revertButton_ =
      make(phrased(u"放掉對影片做的一切，回到原檔。Ctrl+Z 可以把剪輯拿回來",
                   u"Drop everything done to the video and have the original again. Ctrl+Z brings the edits back"),
           "vorell.video.revert", &VideoWorkbench::revert);
  saveAsButton_ = make(phrased(u"選擇位置和檔名，存下影片現在的樣子",
                               u"Choose where, and under what name, to save the video as it now stands"),
                       "vorell.video.saveAs", &VideoWorkbench::saveAs);

  buttons_.push_back({"cut", cutButton_, plainRefresh(&VideoControls::cutState, warningColor())});
  buttons_.push_back({"keep", keepButton_, plainRefresh(&VideoControls::keepState, palettePurple())});
  // Sound has its own refresh because colour and tip both follow the state: the warning colour
  // while the sound is removed, the success colour otherwise.
  buttons_.push_back({"sound", soundButton_, [](GlassButton& button, const VideoWorkbench& workbench) {
                        const ControlState controls = workbench.controlState();
                        const ButtonState state = VideoControls::soundState(controls);
                        button.configure(state.symbol, std::nullopt, QString::fromStdString(state.words), std::nullopt,
                                         controls.removesSound ? warningColor() : successColor(), false, false);
                        button.setEnabled(state.enabled);
                        button.setToolTip(VideoControls::soundTip(controls));
                      }});
  buttons_.push_back({"revert", revertButton_, plainRefresh(&VideoControls::revertState, warningColor())});
  buttons_.push_back({"save", saveButton_, [](GlassButton& button, const VideoWorkbench& workbench) {
                        const ControlState controls = workbench.controlState();
                        const ButtonState state = VideoControls::saveState(controls);
                        // It stands out while there is something to save.
                        const bool something = workbench.session() && !controls.isOriginal;
                        // With one edit made, isOriginal is false and the accent colour is passed;
                        // an untouched video gets none, and the secondary text colour. Enabling is
                        // decided separately, by saveState.
                        button.configure(state.symbol, std::nullopt, QString::fromStdString(state.words),
                                         something ? std::optional<NamedColor>(accentColor()) : std::nullopt,
                                         something ? onColorForeground() : secondaryTextColor(), false, false);
                        button.setEnabled(state.enabled);
                      }});
  buttons_.push_back({"saveAs", saveAsButton_, plainRefresh(&VideoControls::saveAsState, accentColor())});
  // This dereferences the button of each entry, while add() accepts a null one, so build() must
  // come before any add().
  for (const Button& entry : buttons_) loose_.emplace_back(entry.button->glass());
}

void VideoToolBarButtons::add(Button button) {
  if (button.button != nullptr) loose_.emplace_back(button.button->glass());
  buttons_.push_back(std::move(button));
  // Going through the workbench gives the new button its face at once and also lets the onChange
  // listener know.
  workbench_.refreshControls();
}

void VideoToolBarButtons::refresh() const {
  for (const Button& entry : buttons_) {
    if (entry.button != nullptr && entry.refresh) entry.refresh(*entry.button, workbench_);
  }
}

}  // namespace Vorell
