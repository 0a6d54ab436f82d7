/*
 * Drives a whole video workbench in the test process with small recorded clips, and checks its
 * buttons, notices, held sessions, filmstrip, hover frames and playing. Most tests build a
 * workbench whose notices are recorded, get a session for a file from its shelf, show it and run
 * events until a signal or a state arrives, since loading and frame making finish later. Signal
 * counters must be connected before the action they watch. Cuts go through the session to a store
 * beside the video; writing to that store directly plays the part of another program.
 */
#include "VorellApp/Editor/VideoWorkbench.h"

#include "VorellApp/Editor/VideoBubbleFrames.h"
#include "VorellApp/Editor/VideoFilmstrip.h"
#include "VorellApp/Editor/VideoLoading.h"
#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoStage.h"
#include "VorellApp/Editor/VideoStanding.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Video/VideoEditStore.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/RecordedClip.h"
#include "tests/Support/TemporaryFolder.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

using namespace Vorell;
using VorellPlatform::VideoSession;
using VorellTest::eventually;
namespace fs = std::filesystem;

namespace {

// Frame i is a grey of its own, so the frames of a clip differ.
QImage greyFrame(int index) {
  // Red is the index and green seven times the index, both wrapped at 256, with blue fixed. Frame
  // 30 is (30, 210, 90) and frame 31 is (31, 217, 90), so a picture read back can be matched to
  // its place in the clip. The colours start over at frame 256.
  QImage frame(64, 64, QImage::Format_RGB32);
  frame.fill(qRgb(index % 256, (index * 7) % 256, 90));
  return frame;
}

// Clips made once in a run, by length and sound.
const fs::path& clip(double seconds, bool sound) {
  // Both statics last until the process ends, so a clip recorded for one test can be copied or
  // shown by a later one.
  static VorellTest::TemporaryFolder folder;
  static std::map<std::pair<double, bool>, fs::path> made;
  // The lookup adds an empty path for a new key, and an empty path is what marks a clip as not
  // made yet. The path is filled in through this reference before recording starts, so a failed
  // recording is reported once and not tried again.
  auto& path = made[{seconds, sound}];
  if (path.empty()) {
    // The name holds the length in whole tenths of a second: 0.5 without sound gives clip-5q.mp4
    // and 2 with sound gives clip-20s.mp4. Lengths that agree to the tenth, such as 0.5 and 0.55,
    // would get the same file name.
    path = folder.path() / ("clip-" + std::to_string(static_cast<int>(seconds * 10)) + (sound ? "s" : "q") + ".mp4");
    EXPECT_TRUE(VorellTest::recordClip(path, seconds, QSize(64, 64), greyFrame,
                                       sound ? std::optional<double>(440) : std::nullopt));
  }
  return path;
}

// Counts the times a signal of the workbench came.
struct Count {
  // The connected lambda writes here through the counter's own address, so a counter has to stay
  // where it was made while it is connected.
  int value = 0;
  QMetaObject::Connection connection;
  // The lambda takes no arguments, which Qt allows for a signal with any parameters, so one
  // template serves all the signals counted here.
  template <typename Signal>
  Count(VideoWorkbench* workbench, Signal signal)
      : connection(QObject::connect(workbench, signal, workbench, [this] { ++value; })) {}
  // A counter is often a local that dies before the workbench does. Without this, a later signal
  // would add to a variable that is gone.
  ~Count() { QObject::disconnect(connection); }
  int count() const { return value; }
};

// What the tests compare of a notice. Its place is left out; the tests that need it install a
// recorder of their own.
struct Told {
  QString text;
  NoticeKind kind;
};

// A workbench with its timeline at a working width, whose notices are kept.
struct Bench {
  VideoWorkbench workbench;
  std::vector<Told> told;

  Bench() {
    // The recorder holds the address of this object, so a bench is used where it was built and not
    // moved. A test may replace it, and then has to fill the list itself if it reads it.
    workbench.onTell = [this](const QString& text, NoticeKind kind, const MessagePlace&, double) {
      told.push_back({text, kind});
    };
    // The timeline is not on screen in most tests, so no layout gives it a size. How many frames a
    // filmstrip has follows from this width.
    workbench.views().timeline()->resize(652, 68);
  }

  // The shelf answers with a session or with something else. Anything else fails the test and
  // comes back as null, where a bare std::get would throw; callers assert on the pointer to stop
  // there.
  std::shared_ptr<VideoSession> sessionFor(const fs::path& url) {
    auto found = workbench.shelf().sessionFor(url);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<VideoSession>>(found));
    return std::holds_alternative<std::shared_ptr<VideoSession>>(found) ? std::get<std::shared_ptr<VideoSession>>(found)
                                                                        : nullptr;
  }

  // Shows the video and waits until it is on the stage (or its loading failed).
  bool showLoaded(const fs::path& url) {
    auto session = sessionFor(url);
    if (!session) return false;
    // Both counters are connected before the video is shown, so a signal sent during the call is
    // not missed.
    Count presented(&workbench, &VideoWorkbench::presented);
    Count failed(&workbench, &VideoWorkbench::loadFailed);
    workbench.show(session, true);
    // Either signal ends the wait, so a failed load returns at once and not after the whole 30
    // seconds. True means exactly one presentation; a second one would make it false.
    return eventually([&] { return presented.count() + failed.count() > 0; }, 30000) && presented.count() == 1;
  }

  // Compares the start of the text, so that a message ending in a changing reason, such as "Cannot
  // open broken.mp4: " and what follows, can still be counted.
  int countOf(NoticeKind kind, const QString& start) const {
    return static_cast<int>(std::count_if(told.begin(), told.end(), [&](const Told& notice) {
      return notice.kind == kind && notice.text.startsWith(start);
    }));
  }
};

// A session whose last step could not be written: its cuts are held only here.
std::shared_ptr<VideoSession> unkeptSession(const fs::path& url) {
  // Shared with the hook below, which lives on in the session after this function has returned.
  // Turning it on later makes the next write fail.
  auto refuse = std::make_shared<bool>(false);
  // The hook needs the session, but it must be given before the session exists, so it gets a slot
  // that is filled after opening. The slot is weak because the session keeps the hook: a strong
  // pointer would make the two hold each other for good.
  auto self = std::make_shared<std::weak_ptr<VideoSession>>();
  VideoSession::Hooks hooks;
  // An empty result means the cuts were written, a value means why they were not. The slot must be
  // filled before the first write, because the hook uses the locked pointer without testing it.
  hooks.writeCuts = [refuse, self, url](const VideoEdit& edit) -> std::optional<VideoEditStore::WriteFailure> {
    if (*refuse) return VideoEditStore::Refusal::unreadable;
    const auto baseline = self->lock()->keptSnapshot();
    return VideoEditStore::write(edit, url, &baseline);
  };
  auto opened = VideoSession::open(HeldCaptureFiles(url), hooks);
  if (!std::holds_alternative<std::shared_ptr<VideoSession>>(opened)) return nullptr;
  auto session = std::get<std::shared_ptr<VideoSession>>(opened);
  *self = session;
  session->onNotice = [](const EditorNotice&) {};
  // A true result means that the tracks could not be loaded. The caller gets null then, as with
  // the other failures here.
  if (session->loadTracksHere()) return nullptr;
  bool proven = false;
  session->proveIfNeeded([&](auto) { proven = true; });
  if (!eventually([&] { return proven; }, 30000)) return nullptr;
  // The first commit is written to the store while writes still work. Only then are they refused,
  // and the undo cannot be written: the store still has the cut from 0.1 to 0.3, while the session
  // has no cuts. That difference is the unkept change.
  session->commit(VideoEdit{{{0.1, 0.3}}, false});
  *refuse = true;
  session->undo();
  // Tests rely on the change being unkept, so a session that managed to write after all is not
  // handed out.
  return session->hasUnkeptChanges() ? session : nullptr;
}

}  // namespace

// Calls the functions that turn a state into button states directly, with no workbench, so each
// row of the table is checked by itself.
TEST(VideoWorkbenchControls, TheTableFollowsTheVideoOnShow) {
  // The expected words are English. The override holds while this object lives, which is to the
  // end of the test.
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  using State = VideoControls::ControlState;
  // The six flags say whether a button is enabled, in the order the loop checks them. Next come
  // the words of the save button and the tip of the sound button.
  struct Case {
    const char* name;
    State state;
    bool cut, keep, sound, save, saveAs, revert;
    std::string saveWords;
    std::string tip;
  };
  // The flags are given by position. This state differs from the silent one in the first flag
  // alone, yet the expected tip is the ordinary one: a missing video is not described as a video
  // without sound.
  const State none{false, false, true, false, false, true};
  const State plain{true, false, true, true, false, true};
  // Differs from the plain state in the fourth flag alone, which turns the sound button off and
  // changes its tip.
  const State silent{true, false, true, false, false, true};
  const State saving{true, true, true, true, false, false};
  // Differs from the plain state in the third and the last flag. Cut, keep and sound go off while
  // both ways of saving stay on.
  const State laterOrShared{true, false, false, true, false, false};
  const State edited{true, false, true, true, true, false};
  // The tip does not follow from the button being off: in the saving row and the one after it the
  // sound button is disabled and keeps its ordinary tip. The save button changes its words in the
  // saving row alone.
  const Case cases[] = {
      {"no session", none, false, false, false, false, false, false, "Quick Save Edit",
       "The saved video has no sound, for instance to be rid of noise in the background"},
      {"plain", plain, true, true, true, false, true, false, "Quick Save Edit",
       "The saved video has no sound, for instance to be rid of noise in the background"},
      {"no sound", silent, true, true, false, false, true, false, "Quick Save Edit", "This video has no sound"},
      {"saving", saving, false, false, false, false, false, false, "Saving…",
       "The saved video has no sound, for instance to be rid of noise in the background"},
      {"later version or shared", laterOrShared, false, false, false, true, true, false, "Quick Save Edit",
       "The saved video has no sound, for instance to be rid of noise in the background"},
      {"sound left out", edited, true, true, true, true, true, true, "Quick Save Edit",
       "The sound is left out. Press to put it back"},
  };
  // The checks carry on after a failure, and the row's name tells which state broke.
  for (const Case& c : cases) {
    EXPECT_EQ(VideoControls::cutState(c.state).enabled, c.cut) << c.name;
    EXPECT_EQ(VideoControls::keepState(c.state).enabled, c.keep) << c.name;
    EXPECT_EQ(VideoControls::soundState(c.state).enabled, c.sound) << c.name;
    EXPECT_EQ(VideoControls::saveState(c.state).enabled, c.save) << c.name;
    EXPECT_EQ(VideoControls::saveAsState(c.state).enabled, c.saveAs) << c.name;
    EXPECT_EQ(VideoControls::revertState(c.state).enabled, c.revert) << c.name;
    EXPECT_EQ(VideoControls::saveState(c.state).words, c.saveWords) << c.name;
    EXPECT_EQ(VideoControls::soundTip(c.state).toStdString(), c.tip) << c.name;
  }
  // The symbol shows whether the sound is left out, not whether the button can be pressed.
  EXPECT_EQ(VideoControls::soundState(edited).symbol, "vorell.sound.off");
  EXPECT_EQ(VideoControls::soundState(plain).symbol, "vorell.sound");
}

// The Cut button takes a stretch out, which some languages word otherwise than the clipboard's
// Cut of the Edit menu; the how-to help names both buttons as they read.
TEST(VideoWorkbenchControls, TheHowToNamesCutAndKeepAsTheButtonsReadInEveryLanguage) {
  // A state with default values is enough, since only the words of the buttons are read from it.
  const VideoControls::ControlState state;
  for (const InterfaceLanguage language :
       {InterfaceLanguage::traditionalChinese, InterfaceLanguage::simplifiedChinese, InterfaceLanguage::english,
        InterfaceLanguage::japanese, InterfaceLanguage::korean, InterfaceLanguage::german, InterfaceLanguage::french,
        InterfaceLanguage::spanish}) {
    // Made inside the loop, so one language is given back before the next is chosen. The three
    // texts below must be fetched while it lives.
    const InterfaceLanguageOverride chosen(language);
    const auto cut = VideoControls::cutState(state).words;
    const auto keep = VideoControls::keepState(state).words;
    const auto howTo = VideoControls::howToText().toStdString();

    // The button's words must occur in the help letter for letter. Rewording a button in one
    // language without its help text makes the search return npos and fails that language.
    EXPECT_NE(howTo.find(cut), std::string::npos) << language.code() << ": " << cut << " / " << howTo;
    EXPECT_NE(howTo.find(keep), std::string::npos) << language.code() << ": " << keep << " / " << howTo;
  }
}

// A notice stands at the top of the stage wherever the window is: near the top of the screen here,
// where a rectangle left in the window system's coordinates would put it near the bottom.
TEST(VideoWorkbenchControls, ANoticeStandsAtTheTopOfTheStage) {
  Bench bench;
  std::vector<MessagePlace> places;
  // Replaces the bench's recorder because this test needs the place, which the bench does not
  // keep.
  bench.workbench.onTell = [&](const QString&, NoticeKind, const MessagePlace& place, double) {
    places.push_back(place);
  };
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Without margins the stage fills the window, so its top is the window's top.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bench.workbench.views().stage());
  window.setGeometry(40, 30, 400, 200);
  window.show();
  // The stage gets its size when events run after showing. Its place on the screen means nothing
  // before that.
  ASSERT_TRUE(eventually([&] { return window.isVisible() && bench.workbench.views().stage()->height() > 0; }));

  bench.workbench.tell(QStringLiteral("Told"), NoticeKind::info, 1);

  ASSERT_EQ(places.size(), 1u);
  const PlacementScreens space = currentPlacementScreens();
  const QSizeF size(200, 60);
  // Works out where a notice of 200 by 60 would land from the place that was told. The result is
  // in the coordinates of the message screens, so it is turned into a window position before being
  // compared with the stage.
  const QPointF origin = placeMessage(places[0], space.messageScreens(), {}, size, QPointF(), 10);
  const QRectF notice(space.windowPosition(origin, size), size);
  const QRectF stage(bench.workbench.views().stage()->mapToGlobal(QPoint(0, 0)),
                     QSizeF(bench.workbench.views().stage()->size()));
  // With the top of the stage at 30, the notice must begin at 10 or lower and end at 90 or higher
  // up. Being 60 high, it therefore begins somewhere from 10 to 30, which a place counted from the
  // wrong edge of the screen would miss.
  EXPECT_NEAR(notice.center().x(), stage.center().x(), 1);
  EXPECT_GE(notice.top(), stage.top() - 20) << "stage " << stage.top() << ", notice " << notice.top();
  EXPECT_LE(notice.bottom(), stage.top() + size.height()) << "stage " << stage.top() << ", notice " << notice.top();
}

// The bench is left as built, with no session. The sound button must match the row without a
// session in the table above, its ordinary tip included.
TEST(VideoWorkbenchControls, WithNothingOnShowEveryButtonIsOff) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  Bench bench;
  VideoWorkbench& workbench = bench.workbench;

  EXPECT_FALSE(workbench.views().playButton()->isEnabled());
  for (const auto& entry : workbench.toolBar().buttons()) EXPECT_FALSE(entry.button->isEnabled()) << entry.name;
  EXPECT_EQ(workbench.toolBar().soundButton()->symbolShown(), "vorell.sound");
  EXPECT_EQ(workbench.toolBar().soundButton()->toolTip().toStdString(),
            "The saved video has no sound, for instance to be rid of noise in the background");
}

TEST(VideoWorkbenchShowing, AVideoWithoutSoundPlaysButItsSoundButtonIsOff) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  Bench bench;
  VideoWorkbench& workbench = bench.workbench;
  // Connected before loading, because the strip may be delivered while the video is still being
  // waited for.
  Count filmstrips(&workbench, &VideoWorkbench::filmstripDelivered);

  ASSERT_TRUE(bench.showLoaded(clip(2, false)));

  EXPECT_TRUE(workbench.views().playButton()->isEnabled());
  EXPECT_FALSE(workbench.toolBar().soundButton()->isEnabled());
  EXPECT_EQ(workbench.toolBar().soundButton()->toolTip().toStdString(), "This video has no sound");
  EXPECT_TRUE(workbench.playback().isCurrent());
  EXPECT_EQ(workbench.views().timeLabel()->text().toStdString(), "0:00.0 / 0:02.0");
  // Being on the stage does not mean the filmstrip is there, so it gets a wait of its own.
  ASSERT_TRUE(eventually([&] { return filmstrips.count() == 1; }, 30000));
  const auto& frames = workbench.views().timeline()->filmFrames();
  // The strip must have as many places as the timeline asks for at its width, and a picture in
  // every place. An empty optional would be a frame that was not delivered.
  EXPECT_EQ(static_cast<int>(frames.size()), workbench.views().timeline()->filmstripFrameCount());
  EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](const auto& frame) { return frame.has_value(); }));
}

TEST(VideoWorkbenchShowing, ADamagedFileIsToldOnceAndLeavesTheControlsOff) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  VorellTest::TemporaryFolder folder;
  for (const char* contents : {"", "not really a video"}) {
    // A new bench in each round starts with no notices and no session from the round before,
    // though both rounds use the same path.
    Bench bench;
    const fs::path broken = folder.path() / "broken.mp4";
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the session opens the file.
    std::ofstream(broken, std::ios::trunc) << contents;
    auto session = bench.sessionFor(broken);
    // A damaged file still gets a session. The damage comes to light in loading, which is why the
    // failure is awaited after showing.
    ASSERT_TRUE(session);
    Count failed(&bench.workbench, &VideoWorkbench::loadFailed);

    bench.workbench.show(session, true);

    ASSERT_TRUE(eventually([&] { return failed.count() == 1; }, 30000)) << '"' << contents << '"';
    EXPECT_EQ(bench.countOf(NoticeKind::failure, "Cannot open broken.mp4: "), 1) << '"' << contents << '"';
    EXPECT_FALSE(bench.workbench.views().playButton()->isEnabled());
    for (const auto& entry : bench.workbench.toolBar().buttons()) EXPECT_FALSE(entry.button->isEnabled()) << entry.name;
  }
}

TEST(VideoWorkbenchShowing, SwitchingVideosWhileTheFirstLoadsDropsTheFirst) {
  Bench bench;
  auto first = bench.sessionFor(clip(2, true));
  auto second = bench.sessionFor(clip(2, false));
  ASSERT_TRUE(first && second);
  Count presented(&bench.workbench, &VideoWorkbench::presented);

  // No events run between the two calls, so the first video cannot reach the stage before the
  // second replaces it.
  bench.workbench.show(first, true);
  bench.workbench.show(second, true);

  ASSERT_TRUE(eventually([&] { return !bench.workbench.loading().isLoading(); }, 30000));
  // The first load still finishes on its worker; its answer is dropped when it arrives.
  ASSERT_TRUE(eventually([&] { return first->hasPicture() || presented.count() > 0; }, 30000));
  // Lets an answer that is already queued arrive. Without this a late presentation of the first
  // video could come after the count was checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(presented.count(), 1);
  EXPECT_EQ(bench.workbench.session(), second);
  // Dropping a load is no failure, so the user hears nothing of it.
  EXPECT_TRUE(bench.told.empty());
}

// Of 21 files, video 0 has unkept cuts and videos 1 to 20 are clean. The shelf ends with video 0
// and the eight clean ones last shown, 13 to 20: a session with unkept cuts stays and does not use
// up a place.
TEST(VideoWorkbenchSessions, ANinthCleanVideoDropsTheOldestAndUnkeptCutsStay) {
  VorellTest::TemporaryFolder folder;
  Bench bench;
  std::vector<fs::path> videos;
  // A session is found by the file it belongs to, so separate sessions need separate copies of the
  // clip.
  for (int index = 0; index < 21; ++index) {
    videos.push_back(folder.path() / ("video " + std::to_string(index) + ".mp4"));
    fs::copy_file(clip(0.5, false), videos.back());
  }
  auto unkept = unkeptSession(videos[0]);
  ASSERT_TRUE(unkept);
  bench.workbench.show(unkept, false);

  for (int index = 1; index <= 20; ++index) {
    auto session = bench.sessionFor(videos[static_cast<std::size_t>(index)]);
    ASSERT_TRUE(session);
    bench.workbench.show(session, false);
  }

  const auto& recent = bench.workbench.shelf().recent();
  // The list runs from the oldest to the newest. The one entry above the limit is the unkept
  // session in front.
  ASSERT_EQ(recent.size(), VideoSessionShelf::recentSessionLimit + 1);
  EXPECT_EQ(recent.front(), unkept);
  EXPECT_EQ(recent[1]->url(), videos[13]);
  EXPECT_EQ(recent.back()->url(), videos[20]);
  // What counts as held is narrower than what is recent: the clean sessions on the shelf are not
  // in it.
  EXPECT_EQ(bench.workbench.heldSessions(), std::vector<std::shared_ptr<VideoSession>>{unkept});
}

TEST(VideoWorkbenchSessions, ASymlinkOrAMovedFileFindsTheRecentSession) {
  VorellTest::TemporaryFolder folder;
  Bench bench;
  const fs::path video = folder.path() / "take.mp4";
  fs::copy_file(clip(0.5, false), video);
  auto session = bench.sessionFor(video);
  ASSERT_TRUE(session);
  // Showing is what puts the session on the shelf. A session merely opened is not found again, and
  // the next request for the same file would open another.
  bench.workbench.show(session, false);

  const fs::path link = folder.path() / "link.mp4";
  fs::create_symlink(video, link);
  EXPECT_EQ(bench.sessionFor(link), session);

  const fs::path moved = folder.path() / "moved.mp4";
  fs::rename(video, moved);
  // After the renaming both names lead to the one session: the new name because it is the same
  // file, the old one because nothing else is there to open.
  EXPECT_EQ(bench.sessionFor(moved), session) << "the same file under its new name";
  EXPECT_EQ(bench.sessionFor(video), session) << "nothing is at the old name any more";

  // A new file at the old name ends that. The path is the same but the file is not, so the shelf
  // must open a session for it.
  fs::copy_file(clip(0.5, false), video);
  auto other = bench.sessionFor(video);
  EXPECT_NE(other, session) << "another file now sits at the old name";
}

TEST(VideoWorkbenchServices, TwoHeldSessionsOfOneThumbnailBlockIt) {
  VorellTest::TemporaryFolder folder;
  const fs::path video = folder.path() / "take.mp4";
  fs::copy_file(clip(0.5, false), video);
  Bench bench;
  // Neither session is shown, so the shelf does not know the first when the second is asked for,
  // and one file gets two sessions.
  auto first = bench.sessionFor(video);
  auto second = bench.sessionFor(video);
  ASSERT_TRUE(first && second);

  EXPECT_FALSE(bench.workbench.heldThumbnail(video).has_value());
  bench.workbench.shelf().addRecentSessions({first});
  const auto one = bench.workbench.heldThumbnail(video);
  // The first session is handed over again and must not be listed twice, so the shelf holds two
  // and not three.
  bench.workbench.shelf().addRecentSessions({second, first});

  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(bench.workbench.shelf().recent().size(), 2u);
  const auto two = bench.workbench.heldThumbnail(video);
  // Three answers are told apart: no value when no session holds the file, a value with a snapshot
  // when it can be used, and a value without one when two sessions hold the file and neither can
  // speak for it.
  ASSERT_TRUE(two.has_value());
  EXPECT_FALSE(two->snapshot.has_value()) << "blocked";
  EXPECT_FALSE(bench.workbench.heldThumbnail(folder.path() / "other.mp4").has_value());
}

// Compares two counters: the requests for a strip and the strips made. A request overtaken by a
// newer one must not be delivered.
TEST(VideoWorkbenchFrames, TwoFilmstripRequestsDeliverOnlyTheSecond) {
  Bench bench;
  ASSERT_TRUE(bench.showLoaded(clip(2, true)));
  Count delivered(&bench.workbench, &VideoWorkbench::filmstripDelivered);
  const auto before = bench.workbench.filmstrip().made();

  // Both requests are made with no events between them, so the first cannot be delivered before
  // the second takes its place.
  bench.workbench.filmstrip().start();
  bench.workbench.filmstrip().start();
  const auto asked = bench.workbench.filmstrip().asked();

  ASSERT_TRUE(eventually([&] { return delivered.count() >= 1; }, 30000));
  EXPECT_EQ(bench.workbench.filmstrip().made(), before + 1);
  // Delivering a strip must not ask for another one, or the strip would keep being made again.
  EXPECT_EQ(bench.workbench.filmstrip().asked(), asked);
}

TEST(VideoWorkbenchFrames, HoveringFromTheStartToThirtySecondsMakesTwoBubbleFrames) {
  Bench bench;
  // One second longer than the last hover, so that 30 seconds still lies inside the video.
  ASSERT_TRUE(bench.showLoaded(clip(31, false)));
  ASSERT_TRUE(bench.workbench.playback().isCurrent());

  // Thirteen requests, 0, 2.5 and so on to 30, without events between them. The first is taken up
  // at once; of those that come while it is being made, the newest alone is left. Steps of 2.5 are
  // exact in a double, so the last time is exactly 30.
  for (double time = 0; time <= 30; time += 2.5) bench.workbench.bubbleFrames().request(true, time);

  ASSERT_TRUE(eventually(
      [&] {
        // Also waits until nothing is being made, so that a third frame in the making would be
        // counted too.
        return bench.workbench.bubbleFrames().framesMade().size() >= 2 &&
               !bench.workbench.bubbleFrames().isMakingFrame();
      },
      30000));
  EXPECT_EQ(bench.workbench.bubbleFrames().framesMade(), (std::vector<double>{0, 30}));
}

TEST(VideoWorkbenchFrames, StepsMoveTheTimelineByWholeFrames) {
  Bench bench;
  ASSERT_TRUE(bench.showLoaded(clip(2, true)));
  const double frame = bench.workbench.session()->frameTime();

  // The keys are handed straight to the handler, so the test needs neither a window nor the
  // keyboard focus.
  for (int step = 0; step < 5; ++step) bench.workbench.timelineKeys().handleKey(VideoTimelineView::Key::forward);
  EXPECT_NEAR(bench.workbench.views().timeline()->position(), 5 * frame, 1e-9);
  bench.workbench.timelineKeys().handleKey(VideoTimelineView::Key::back);
  EXPECT_NEAR(bench.workbench.views().timeline()->position(), 4 * frame, 1e-9);

  // A step forward from the end must stay at the end and not run past the length.
  bench.workbench.timelineKeys().handleKey(VideoTimelineView::Key::end);
  bench.workbench.timelineKeys().handleKey(VideoTimelineView::Key::forward);
  EXPECT_NEAR(bench.workbench.views().timeline()->position(), bench.workbench.views().timeline()->length(), 1e-9);
}

namespace {

// A session of the video with its tracks loaded and its content proven, on show.
std::shared_ptr<VideoSession> provenOnShow(Bench& bench, const fs::path& url) {
  auto session = bench.sessionFor(url);
  // As in the helper above, a true result from loading means failure. Loading and proving are done
  // before showing, so callers can commit cuts straight away.
  if (!session || session->loadTracksHere()) return nullptr;
  bool proven = false;
  session->proveIfNeeded([&](auto) { proven = true; });
  if (!eventually([&] { return proven; }, 30000)) return nullptr;
  bench.workbench.show(session, false);
  return session;
}

}  // namespace

TEST(VideoWorkbenchSessions, LeavingAVideoTellsWhatBecameOfItsCuts) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  VorellTest::TemporaryFolder folder;
  const fs::path video = folder.path() / "take.mp4";
  fs::copy_file(clip(0.5, false), video);
  Bench bench;
  std::vector<MessagePlace> places;
  // Fills both lists in one call, so a notice and its place have the same index.
  bench.workbench.onTell = [&](const QString& text, NoticeKind kind, const MessagePlace& place, double) {
    bench.told.push_back({text, kind});
    places.push_back(place);
  };
  auto session = provenOnShow(bench, video);
  ASSERT_TRUE(session);

  bench.workbench.putAway(true);
  EXPECT_TRUE(bench.told.empty()) << "an unedited video leaves quietly";

  // Putting the video away took it off the stage, so it is shown again before it is edited.
  bench.workbench.show(session, false);
  session->commit(VideoEdit{{{0.1, 0.2}}, false});
  // The wording expected below is for cuts that reached the store. If this write had failed, the
  // notice would have something else to tell.
  ASSERT_FALSE(session->hasUnkeptChanges());
  bench.workbench.putAway(true);

  ASSERT_EQ(bench.told.size(), 1u);
  EXPECT_EQ(bench.told[0].text.toStdString(), "The edits to “take.mp4” are kept, not yet saved as a video");
  EXPECT_EQ(bench.told[0].kind, NoticeKind::info);
  EXPECT_EQ(places[0], MessagePlace::bottom());
}

TEST(VideoWorkbenchSessions, CutsChangedElsewhereReopenTheVideoUnlessUnkeptCutsAreHeld) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  VorellTest::TemporaryFolder folder;
  const fs::path video = folder.path() / "take.mp4";
  fs::copy_file(clip(0.5, false), video);
  Bench bench;
  auto session = provenOnShow(bench, video);
  ASSERT_TRUE(session);
  const VideoEdit elsewhere{{{0.2, 0.3}}, false};
  // Goes to the store without the session, which still believes in the cuts it last read. The
  // store gives back a failure or nothing, so false means the cuts were written.
  ASSERT_FALSE(VideoEditStore::write(elsewhere, video, nullptr));

  EXPECT_TRUE(bench.workbench.checkShownSession(true).has_value());
  // The video is reopened as events run, and a different session pointer is the sign of it. The
  // new session must have the cuts from the store, and the old one must be off the shelf or it
  // would be found again with outdated cuts.
  ASSERT_TRUE(eventually([&] { return bench.workbench.session() && bench.workbench.session() != session; }));

  EXPECT_EQ(bench.workbench.session()->currentEdit(), elsewhere);
  EXPECT_EQ(std::count(bench.workbench.shelf().recent().begin(), bench.workbench.shelf().recent().end(), session), 0);
  EXPECT_EQ(bench.countOf(NoticeKind::warning, "Not done: this capture's files were changed elsewhere"), 1);

  // With cuts held only here, nothing is reopened: they would be lost.
  auto unkept = unkeptSession(video);
  ASSERT_TRUE(unkept);
  bench.workbench.show(unkept, false);
  ASSERT_FALSE(VideoEditStore::write(VideoEdit{{{0.05, 0.15}}, false}, video, nullptr));
  // The notices of the first half are dropped, so the counts below begin at nothing.
  bench.told.clear();

  // Hands in the finding directly, without going through a check of the files.
  bench.workbench.standing().react(HeldCapture::Standing::changedElsewhere);
  // Gives a reopening the chance to happen; without it the next check would pass even if one were
  // waiting.
  QCoreApplication::processEvents();

  EXPECT_EQ(bench.workbench.session(), unkept);
  ASSERT_EQ(bench.told.size(), 1u);
  EXPECT_EQ(bench.told[0].kind, NoticeKind::warning);
  EXPECT_EQ(bench.told[0].text.toStdString(), EditorError::inConflict().errorDescription());

  // Work finishing in the background (the filmstrip, a bubble's frame) looks again without a
  // user's action: the warning is not told twice. The next action tells it again.
  EXPECT_FALSE(bench.workbench.isStillAsHeld(false));
  EXPECT_EQ(bench.told.size(), 1u);
  // The argument tells the two kinds of check apart: true stands for a user's action, which may
  // repeat the warning, false for a look from the background.
  EXPECT_TRUE(bench.workbench.checkShownSession(true).has_value());
  EXPECT_EQ(bench.told.size(), 2u);
  EXPECT_EQ(bench.workbench.session(), unkept);
}

TEST(VideoWorkbenchServices, HeldSessionsCloseAllAndCarryingSessionsOver) {
  VorellTest::TemporaryFolder folder;
  std::vector<fs::path> videos;
  for (int index = 0; index < 3; ++index) {
    videos.push_back(folder.path() / ("video " + std::to_string(index) + ".mp4"));
    fs::copy_file(clip(0.5, false), videos.back());
  }
  Bench bench;
  auto unkept = unkeptSession(videos[1]);
  ASSERT_TRUE(unkept);
  // The unkept session is shown between two clean ones, so it is neither on the stage nor last
  // when it is looked up.
  bench.workbench.show(bench.sessionFor(videos[0]), false);
  bench.workbench.show(unkept, false);
  bench.workbench.show(bench.sessionFor(videos[2]), false);

  EXPECT_EQ(bench.workbench.heldSessions(), std::vector<std::shared_ptr<VideoSession>>{unkept});
  // Keeps the order in which the videos were shown, which puts the unkept one at index 1.
  const auto open = bench.workbench.shelf().openCaptures();
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(open[1].url, videos[1]);
  EXPECT_EQ(open[1].kind, CaptureItem::Kind::video);
  EXPECT_FALSE(open[1].isEdited) << "its cuts were all undone";

  Bench rebuilt;
  // The sessions themselves are handed over, not opened again from their files. This has to come
  // before closing, which empties the first shelf.
  rebuilt.workbench.shelf().addRecentSessions(bench.workbench.shelf().recent());
  bench.workbench.closeAll();
  EXPECT_FALSE(bench.workbench.session());
  EXPECT_TRUE(bench.workbench.shelf().recent().empty());
  EXPECT_EQ(rebuilt.workbench.shelf().recent().size(), 3u);
  // The same pointer and not merely the same video: a session opened anew would read the store,
  // where the undone cut still is.
  EXPECT_EQ(rebuilt.sessionFor(videos[1]), unkept) << "the rebuilt window finds the unkept cuts";
}

TEST(VideoWorkbenchFrames, TheFrameForReadingIsTheOneAtThePlayheadAndNoneOfAChangedVideo) {
  VorellTest::TemporaryFolder folder;
  const fs::path video = folder.path() / "take.mp4";
  fs::copy_file(clip(2, false), video);
  Bench bench;
  ASSERT_TRUE(bench.showLoaded(video));
  // Thirty steps from frame 0 put the playhead on frame 30.
  for (int step = 0; step < 30; ++step) bench.workbench.timelineKeys().handleKey(VideoTimelineView::Key::forward);
  std::optional<VideoPlayback::ReadingFrame> read;

  bench.workbench.playback().frameForReading([&](VideoPlayback::ReadingFrame frame) { read = std::move(frame); });
  ASSERT_TRUE(eventually([&] { return read.has_value(); }, 30000));

  // The answer is either a picture, which may be absent, or an error. Both the kind and the
  // presence of the picture must be tested before it is used.
  const auto* picture = std::get_if<std::optional<QImage>>(&*read);
  ASSERT_TRUE(picture && *picture);
  EXPECT_EQ((*picture)->size(), QSize(64, 64)) << "the frame at its own size";
  const QColor seen = (*picture)->pixelColor(32, 32);
  const QColor wanted = greyFrame(30).pixelColor(32, 32);
  // Frame 30 should be 30 in red and 210 in green. Frame 32 is already 16 away, 2 in red and 14 in
  // green, while the 12 allowed leaves room for what encoding does to colours. Blue is the same in
  // every frame and tells nothing.
  EXPECT_LE(std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green()), 12)
      << "frame 30, one second in";

  // Emptied so that the next wait cannot end on the first answer.
  read.reset();
  bench.workbench.playback().frameForReading([&](VideoPlayback::ReadingFrame frame) { read = std::move(frame); });
  // Another program rewrites the cuts while the frame is made.
  ASSERT_FALSE(VideoEditStore::write(VideoEdit{{{0.5, 1.5}}, false}, video, nullptr));
  ASSERT_TRUE(eventually([&] { return read.has_value(); }, 30000));

  // The picture was asked for while the cuts still agreed, so the change can only be noticed when
  // the frame is ready. A frame that may no longer belong to the edited video is replaced by the
  // error.
  const auto* error = std::get_if<EditorError>(&*read);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), EditorError::Case::changedElsewhere);
}

TEST(VideoWorkbenchPlaying, PlayOnTheLastFrameStartsFromTheBeginning) {
  Bench bench;
  ASSERT_TRUE(bench.showLoaded(clip(2, true)));
  auto* player = bench.workbench.playback().player();
  // The checks read the rate from the player, so a machine where none can be made stops the test
  // here.
  ASSERT_TRUE(player) << "no player starts here";

  bench.workbench.timelineKeys().handleKey(VideoTimelineView::Key::end);
  bench.workbench.playback().togglePlay();

  // From the first frame on: the clock may already have run a little of it.
  EXPECT_GE(bench.workbench.views().timeline()->position(), 0);
  // Anything under one frame's time still shows the first frame. Carrying on from the end would
  // give a position near the length.
  EXPECT_LT(bench.workbench.views().timeline()->position(), bench.workbench.session()->frameTime());
  EXPECT_NE(player->rate(), 0);
  EXPECT_EQ(bench.workbench.views().playButton()->symbolShown(), "vorell.pause");
  // The same call pauses a running player, and the symbol must turn back with it: the button shows
  // what a press would do next.
  bench.workbench.playback().togglePlay();
  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(bench.workbench.views().playButton()->symbolShown(), "vorell.play");
}

TEST(VideoWorkbenchPlaying, ATickWhileThePlayerShowsAnOlderEditPausesIt) {
  VorellTest::TemporaryFolder folder;
  const fs::path video = folder.path() / "take.mp4";
  fs::copy_file(clip(2, false), video);
  Bench bench;
  auto session = provenOnShow(bench, video);
  ASSERT_TRUE(session && bench.workbench.playback().isCurrent());
  auto* player = bench.workbench.playback().player();
  ASSERT_TRUE(player) << "no player starts here";
  bench.workbench.playback().togglePlay();
  ASSERT_NE(player->rate(), 0);

  // The player still has the composition of the older edit, which makes the playback out of date.
  // No events run before the tick, so nothing can bring it up to date in between.
  session->commit(VideoEdit{{{0.5, 1.0}}, false});
  ASSERT_FALSE(bench.workbench.playback().isCurrent());
  // Called by hand in place of the running clock. A time from the old edit must not move the
  // timeline of the new one, so the player is stopped.
  bench.workbench.playback().tick(0.2);

  EXPECT_EQ(player->rate(), 0);
}

TEST(VideoWorkbenchFrames, ResizingTheTimelineRefitsTheFilmstripOnce) {
  Bench bench;
  QWidget* strip = bench.workbench.views().strip();
  // Here the size comes through the strip that contains the timeline, and not from the width set
  // by the bench.
  strip->resize(700, 68);
  strip->show();
  // The first width must reach the timeline before the video loads. Otherwise the first filmstrip
  // could be made for another width and the count below would be off.
  QCoreApplication::processEvents();
  Count delivered(&bench.workbench, &VideoWorkbench::filmstripDelivered);
  ASSERT_TRUE(bench.showLoaded(clip(2, true)));
  ASSERT_TRUE(eventually([&] { return delivered.count() == 1; }, 30000));
  // Taken after the first delivery, so the request made by loading is already in it.
  const auto asked = bench.workbench.filmstrip().asked();
  const int before = static_cast<int>(bench.workbench.views().timeline()->filmFrames().size());

  // Three sizes in a row, as a window's edge dragged: the strip is made again once they stop.
  for (int width : {900, 1100, 1300}) {
    strip->resize(width, 68);
    // Each width really arrives at the timeline. Without this the sizes could collapse into one
    // and the test would prove nothing about a dragged edge.
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(eventually([&] { return delivered.count() == 2; }, 30000));

  // One more request for three changes of width. The larger frame count shows that it was made for
  // the final width and not for one on the way.
  EXPECT_EQ(bench.workbench.filmstrip().asked(), asked + 1);
  EXPECT_GT(static_cast<int>(bench.workbench.views().timeline()->filmFrames().size()), before);
  EXPECT_EQ(static_cast<int>(bench.workbench.views().timeline()->filmFrames().size()),
            bench.workbench.views().timeline()->filmstripFrameCount());
  strip->hide();
}
