/*
 * Drives the thumbnail service with fake renderers and real files in a temporary folder. A request
 * goes in on the test's thread, a worker renders, and the answer arrives later, while the test
 * waits in eventually. A gate can hold renders in the middle, which lets a test cancel, change
 * files or fill the queue at a known moment. Renderers and delivery callbacks point back into
 * local objects, so those must stay alive and in place until the answers are in. Files are
 * normally written before requests start, because a change in the folder costs a running request
 * its picture.
 */
#include "VorellCore/Library/Thumbnails.h"

#include "VorellCore/Library/PictureThumbnail.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <latch>
#include <mutex>
#include <set>

using namespace Vorell;
using namespace std::chrono_literals;

namespace {

// Lets renders start only when opened.
struct Gate {
  // Guards open and waiting; the one condition variable wakes both the held renders and the test
  // that counts them.
  std::mutex lock;
  std::condition_variable changed;
  bool open = false;
  // Counts arrivals and never goes down, so renders that have already passed still count.
  int waiting = 0;

  // The arrival is announced before the wait, or reached could not see a render that is being
  // held. Once the gate is open, later renders go straight through.
  void pass() {
    std::unique_lock hold(lock);
    ++waiting;
    changed.notify_all();
    changed.wait(hold, [this] { return open; });
  }
  void openUp() {
    std::lock_guard hold(lock);
    open = true;
    changed.notify_all();
  }
  // Whether that many renders reached the gate; when they did not, the gate opens so that
  // the service can still shut down.
  bool reached(int count) {
    // On true the gate is still shut, and the caller has to open it before the service can finish
    // its work.
    std::unique_lock hold(lock);
    if (changed.wait_for(hold, 10s, [&] { return waiting >= count; })) return true;
    open = true;
    changed.notify_all();
    return false;
  }
};

// A renderer that paints a small picture and counts the files it was asked for.
struct FakeRenderer {
  // Atomic because several workers may render at once while the test reads it.
  std::atomic<int> calls{0};
  std::mutex lock;
  std::multiset<std::string> files;
  // Null means that renders are not held up.
  Gate* gate = nullptr;
  // Runs on the rendering thread after the gate, so it sees whatever the test did while the gate
  // was shut.
  std::function<void(const std::filesystem::path&)> during;

  Thumbnails::Renderer renderer() {
    // The renderer keeps a pointer to this object, which therefore has to outlive the service that
    // uses it.
    return [this](const std::filesystem::path& media, double size, double scale) -> std::optional<QImage> {
      // Counted before the gate, so a render that is being held is already included.
      ++calls;
      {
        // The lock is let go before the gate. Holding it there would stop the other workers at
        // this point, and the gate would never count them.
        std::lock_guard hold(lock);
        files.insert(media.filename().string());
      }
      if (gate) gate->pass();
      if (during) during(media);
      // Half the requested pixels wide and a quarter high: size 260 at scale 2 is 520 pixels and
      // gives 260 by 130.
      QImage picture(QSize(static_cast<int>(size * scale / 2), static_cast<int>(size * scale / 4)),
                     QImage::Format_ARGB32_Premultiplied);
      picture.fill(Qt::red);
      picture.setDevicePixelRatio(scale);
      return picture;
    };
  }
  int callsFor(const std::string& name) {
    std::lock_guard hold(lock);
    return static_cast<int>(files.count(name));
  }
};

// Every delivery of one request: how many came, what the last one held, and whether one came
// inside the call that asked.
struct Deliveries {
  // A plain int, so deliveries have to arrive on the thread that reads it.
  int count = 0;
  std::optional<QImage> last;
  Thumbnails::Deliver deliver() {
    // Captures the address of this object. A vector of these must get its full size before the
    // first request, since growing it would move the elements.
    return [this](std::optional<QImage> picture) {
      ++count;
      last = std::move(picture);
    };
  }
};

struct Captures {
  VorellTest::TemporaryFolder folder;
  // Writes a real file, with the format taken from the name's ending; a second call with the same
  // name replaces the file.
  std::filesystem::path picture(const std::string& name) {
    const auto url = folder / name;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(QString::fromStdString(url.string()));
    return url;
  }
  CaptureItem item(const std::string& name) { return CaptureItem{picture(name), {}, CaptureItem::Kind::image}; }
};

// The product of size and scale is the length in pixels that gets judged; served says whether a
// picture should come.
struct SizeCase {
  const char* name;
  double size;
  double scale;
  bool served;
};

class RequestSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RequestSizes, LargerThan4096PixelsIsRefusedWithoutAJob) {
  const auto& row = GetParam();
  Captures captures;
  FakeRenderer fake;
  Thumbnails service(fake.renderer(), {});
  Deliveries answer;

  service.requestThumbnail(captures.item("a.png"), row.size, row.scale, answer.deliver());

  // A refusal, too, must not be delivered from within the request.
  EXPECT_EQ(answer.count, 0);  // never inside the call
  ASSERT_TRUE(VorellTest::eventually([&] { return answer.count > 0; }));
  // The condition never holds, so this uses up the whole wait and gives a wrong second delivery
  // time to show itself.
  VorellTest::eventually([] { return false; }, 50);
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(answer.last.has_value(), row.served);
  // A refused size must not reach the renderer at all.
  EXPECT_EQ(fake.calls.load(), row.served ? 1 : 0);
}

// 2048 times 2 is exactly 4096 and passes; 2049 times 2 is 4098 and does not. Comparisons with NaN
// are false, so a bare "larger than" check would let it through.
INSTANTIATE_TEST_SUITE_P(Cases, RequestSizes,
                         ::testing::Values(SizeCase{"AtTheLimit", 2048, 2, true},
                                           SizeCase{"OverTheLimit", 2049, 2, false}, SizeCase{"NoScale", 260, 0, false},
                                           SizeCase{"NotANumber", std::nan(""), 2, false},
                                           SizeCase{"NegativeSize", -260, 2, false}),
                         VorellTest::CaseName{});

TEST(Thumbnails, CancelledBeforeItStartsDeliversNothingOnceAndNeverRenders) {
  Captures captures;
  Gate gate;
  FakeRenderer fake;
  fake.gate = &gate;
  Thumbnails service(fake.renderer(), {});
  // Every file is written first: a change of the folder while a request is under way
  // rightly costs that request its picture.
  std::vector<CaptureItem> busy;
  // One held render per worker, so that the late request finds no free worker.
  for (int index = 0; index < Thumbnails::pictureWorkers; ++index) {
    busy.push_back(captures.item("busy" + std::to_string(index) + ".png"));
  }
  const CaptureItem late = captures.item("late.png");
  // Sized once, because the callbacks keep the addresses of the elements.
  std::vector<Deliveries> blockers(Thumbnails::pictureWorkers);
  for (std::size_t index = 0; index < busy.size(); ++index) {
    service.requestThumbnail(busy[index], 260, 2, blockers[index].deliver());
  }
  // Before this point a worker might still be free to start the late picture, and the cancel would
  // come too late.
  ASSERT_TRUE(gate.reached(Thumbnails::pictureWorkers)) << "the workers never started";
  Deliveries cancelled;
  auto request = service.requestThumbnail(late, 260, 2, cancelled.deliver());

  // The second cancel must not lead to a second answer.
  request->cancel();
  request->cancel();
  gate.openUp();

  ASSERT_TRUE(VorellTest::eventually([&] {
    return std::all_of(blockers.begin(), blockers.end(), [](const Deliveries& each) { return each.count == 1; });
  }));
  VorellTest::eventually([] { return false; }, 100);
  // A cancelled request is still answered: once, with an empty picture.
  EXPECT_EQ(cancelled.count, 1);
  EXPECT_FALSE(cancelled.last);
  EXPECT_EQ(fake.callsFor("late.png"), 0);
  EXPECT_EQ(service.queuedPictures(), 0u);
}

TEST(Thumbnails, CancellingAfterDeliveryDoesNothing) {
  Captures captures;
  FakeRenderer fake;
  Thumbnails service(fake.renderer(), {});
  Deliveries answer;
  // The request is kept past its delivery on purpose, so that there is something to cancel.
  auto request = service.requestThumbnail(captures.item("a.png"), 260, 2, answer.deliver());
  ASSERT_TRUE(VorellTest::eventually([&] { return answer.count > 0; }));

  request->cancel();

  VorellTest::eventually([] { return false; }, 50);
  // The late cancel neither adds an empty delivery nor takes back the picture that came.
  EXPECT_EQ(answer.count, 1);
  EXPECT_TRUE(answer.last);
}

TEST(Thumbnails, The601stQueuedPictureIsRefused) {
  Captures captures;
  Gate gate;
  FakeRenderer fake;
  fake.gate = &gate;
  Thumbnails service(fake.renderer(), {});
  const CaptureItem item = captures.item("a.png");
  // Fills the backlog to its limit. Pictures held in a worker count too, as the unchanged total
  // further down shows.
  std::vector<Deliveries> queued(Thumbnails::mostQueuedPictures);
  for (auto& each : queued) service.requestThumbnail(item, 260, 2, each.deliver());
  ASSERT_TRUE(gate.reached(Thumbnails::pictureWorkers)) << "the workers never started";
  Deliveries refused;

  // The answer has to come while the gate is shut, so a refusal cannot depend on a worker becoming
  // free.
  service.requestThumbnail(item, 260, 2, refused.deliver());

  ASSERT_TRUE(VorellTest::eventually([&] { return refused.count == 1; }));
  EXPECT_FALSE(refused.last);
  EXPECT_EQ(service.queuedPictures(), Thumbnails::mostQueuedPictures);
  gate.openUp();
  // The whole backlog has to be rendered first, hence the much longer limit.
  ASSERT_TRUE(VorellTest::eventually(
      [&] { return std::all_of(queued.begin(), queued.end(), [](const Deliveries& each) { return each.count == 1; }); },
      60000));
}

// A tile scrolled past cancels its request; its work must not hold a place that a tile in
// view needs.
TEST(Thumbnails, ACancelledWaitingRequestLeavesTheBacklogAtOnce) {
  Captures captures;
  Gate gate;
  FakeRenderer fake;
  fake.gate = &gate;
  Thumbnails service(fake.renderer(), {});
  const CaptureItem item = captures.item("a.png");
  // Written before the requests begin, since a new file in the folder would cost them their
  // pictures.
  const CaptureItem later = captures.item("b.png");
  std::vector<Deliveries> queued(Thumbnails::mostQueuedPictures);
  std::vector<std::shared_ptr<Thumbnails::Request>> requests;
  for (auto& each : queued) requests.push_back(service.requestThumbnail(item, 260, 2, each.deliver()));
  ASSERT_TRUE(gate.reached(Thumbnails::pictureWorkers)) << "the workers never started";

  // The last request is still waiting behind those the workers hold, so its place can be freed
  // without a render ending.
  requests.back()->cancel();
  Deliveries inView;
  service.requestThumbnail(later, 260, 2, inView.deliver());

  // One place was freed and one taken again, so the total is back at the limit.
  EXPECT_EQ(service.queuedPictures(), Thumbnails::mostQueuedPictures);
  gate.openUp();
  ASSERT_TRUE(VorellTest::eventually(
      [&] {
        return inView.count == 1 &&
               std::all_of(queued.begin(), queued.end(), [](const Deliveries& each) { return each.count == 1; });
      },
      60000));
  EXPECT_TRUE(inView.last) << "refused although a place was free";
  EXPECT_FALSE(queued.back().last);
  // All but one of the first batch plus the later picture make the limit again. Requests for the
  // same picture are therefore rendered one by one here, and the cancelled one not at all.
  EXPECT_EQ(fake.calls.load(), static_cast<int>(Thumbnails::mostQueuedPictures));
}

// Something done to a render in progress, and whether its picture should still be wanted
// afterwards.
struct StillWantedCase {
  const char* name;
  std::function<void(Thumbnails&, Thumbnails::Request&)> meanwhile;
  bool wanted;
};

class StillWanted : public ::testing::TestWithParam<StillWantedCase> {};

// A renderer under way learns that its picture is no longer wanted, so it can stop early.
TEST_P(StillWanted, TellsTheRendererUnderWay) {
  const auto& row = GetParam();
  Captures captures;
  Gate gate;
  FakeRenderer fake;
  fake.gate = &gate;
  // Minus one means that the renderer has not asked yet.
  std::atomic<int> answer{-1};
  // The question is asked on the worker, inside the render, where the service can tell which
  // request is meant.
  fake.during = [&](const std::filesystem::path&) { answer = Thumbnails::renderStillWanted() ? 1 : 0; };
  Thumbnails service(fake.renderer(), {});
  Deliveries delivered;
  auto request = service.requestThumbnail(captures.item("a.png"), 260, 2, delivered.deliver());
  ASSERT_TRUE(gate.reached(1)) << "the worker never started";

  // The render is held at the gate here, so the change is complete before the renderer asks.
  row.meanwhile(service, *request);
  gate.openUp();

  ASSERT_TRUE(VorellTest::eventually([&] { return answer >= 0 && delivered.count == 1; }));
  EXPECT_EQ(answer.load(), row.wanted ? 1 : 0);
  EXPECT_EQ(delivered.last.has_value(), row.wanted);
  EXPECT_TRUE(Thumbnails::renderStillWanted()) << "outside a worker every render is wanted";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StillWanted,
    ::testing::Values(
        StillWantedCase{"Untouched", [](Thumbnails&, Thumbnails::Request&) {}, true},
        StillWantedCase{"Cancelled", [](Thumbnails&, Thumbnails::Request& request) { request.cancel(); }, false},
        StillWantedCase{"Forgotten", [](Thumbnails& service, Thumbnails::Request&) { service.forgetAll(); }, false}),
    VorellTest::CaseName{});

TEST(Thumbnails, ARequestAfterTheStoreIsServedFromTheCache) {
  Captures captures;
  FakeRenderer fake;
  Thumbnails service(fake.renderer(), {});
  const CaptureItem item = captures.item("a.png");
  Deliveries first;
  service.requestThumbnail(item, 260, 2, first.deliver());
  // The second request must not start before the first picture is in, or there would be nothing
  // cached to serve.
  ASSERT_TRUE(VorellTest::eventually([&] { return first.count > 0; }));
  Deliveries second;

  service.requestThumbnail(item, 260, 2, second.deliver());

  ASSERT_TRUE(VorellTest::eventually([&] { return second.count > 0; }));
  ASSERT_TRUE(second.last);
  // Two requests and one render: the second answer came from memory.
  EXPECT_EQ(fake.calls.load(), 1);
  EXPECT_EQ(service.cachedCount(), 1u);
  EXPECT_EQ(second.last->size(), first.last->size());
}

TEST(Thumbnails, ADamagedPictureIsDecodedOnceUntilItChanges) {
  Captures captures;
  const auto url = captures.folder / "fake header.png";
  // A PNG signature and header followed by a chunk whose type is no type.
  const std::string damaged = std::string("\x89PNG\r\n\x1A\n", 8) + std::string("\0\0\0\x0DIHDR", 8) +
                              std::string("\0\0\0\x28\0\0\0\x1E\x08\x02\0\0\0", 13) + std::string(4, '\0') +
                              std::string("\0\0\0\x04\x01\x02\x03\x04xxxx....", 20);
  VorellTest::writeFile(url, damaged);
  std::atomic<int> decodes{0};
  Thumbnails service(
      [&](const std::filesystem::path& media, double size, double scale) {
        // Wraps the real picture renderer just to count how often the file is decoded.
        ++decodes;
        return renderPictureThumbnail(media, size, scale);
      },
      {});
  const CaptureItem item{url, {}, CaptureItem::Kind::image};

  for (int redraw = 0; redraw < 5; ++redraw) {
    Deliveries delivered;
    // The scale alternates 1, 2, 1, 2, 1, so the failure must be remembered for the file and not
    // for one pixel size.
    service.requestThumbnail(item, 130, redraw % 2 + 1, delivered.deliver());
    ASSERT_TRUE(VorellTest::eventually([&] { return delivered.count > 0; }));
    EXPECT_FALSE(delivered.last);
  }
  EXPECT_EQ(decodes.load(), 1);

  // A whole picture under the same name changes the file, which ends the remembered failure.
  captures.picture("fake header.png");
  Deliveries mended;
  service.requestThumbnail(item, 130, 1, mended.deliver());

  ASSERT_TRUE(VorellTest::eventually([&] { return mended.count > 0; }));
  EXPECT_TRUE(mended.last);
  // One decode for the damaged file and one for the new picture.
  EXPECT_EQ(decodes.load(), 2);
}

TEST(Thumbnails, ChangingOneSidecarByteChangesTheFingerprint) {
  Captures captures;
  const CaptureItem item = captures.item("a.png");
  // Both versions of the sidecar are equally long, so its size alone cannot tell them apart.
  VorellTest::writeFile(AnnotationStorage::sidecarURL(item.url), R"({"annotations":[],"version":1})");
  const auto before = Thumbnails::fileFingerprint(item);

  VorellTest::writeFile(AnnotationStorage::sidecarURL(item.url), R"({"annotations":[],"version":2})");
  const auto after = Thumbnails::fileFingerprint(item);

  ASSERT_TRUE(before && after);
  EXPECT_NE(before->fingerprint, after->fingerprint);
  EXPECT_EQ(before->fingerprint.size(), 64u);
  EXPECT_TRUE(before->readable);
}

// An empty sidecar text stands for no sidecar file at all.
struct ReadableCase {
  const char* name;
  const char* sidecar;
  bool readable;
};

class Readable : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(Readable, OnlyEditsThisVersionCanShowGetAPicture) {
  const auto& row = GetParam();
  Captures captures;
  const CaptureItem item = captures.item("a.png");
  // Looks at the first character: for "" that is the terminating zero, and no file is written.
  if (*row.sidecar) VorellTest::writeFile(AnnotationStorage::sidecarURL(item.url), row.sidecar);

  const auto state = Thumbnails::fileFingerprint(item);

  // Edits that cannot be read still give a state; it is the readable flag that turns false.
  ASSERT_TRUE(state);
  EXPECT_EQ(state->readable, row.readable);
}

INSTANTIATE_TEST_SUITE_P(Cases, Readable,
                         ::testing::Values(ReadableCase{"NoSidecar", "", true},
                                           ReadableCase{"EmptyEdit", R"({"annotations":[],"version":1})", true},
                                           ReadableCase{"Damaged", R"({"annotations":[)", false},
                                           ReadableCase{"LaterVersion", R"({"annotations":[],"version":9})", false}),
                         VorellTest::CaseName{});

TEST(Thumbnails, AFileChangedBetweenRequestAndDeliveryGivesNothing) {
  Captures captures;
  FakeRenderer fake;
  // The sidecar appears during the render, after the request was made. Its content is a valid
  // empty edit, so it is the change and not the content that costs the picture.
  fake.during = [](const std::filesystem::path& media) {
    VorellTest::writeFile(AnnotationStorage::sidecarURL(media), R"({"annotations":[],"version":1})");
  };
  Thumbnails service(fake.renderer(), {});
  Deliveries answer;

  service.requestThumbnail(captures.item("a.png"), 260, 2, answer.deliver());

  ASSERT_TRUE(VorellTest::eventually([&] { return answer.count > 0; }));
  EXPECT_FALSE(answer.last);
  // The picture was made from an outdated state and must not stay behind for later requests
  // either.
  EXPECT_EQ(service.cachedCount(), 0u);
}

struct NothingCase {
  const char* name;
  // Makes what is asked for, and sets the service up around it.
  std::function<CaptureItem(Captures&, Thumbnails&)> arrange;
};

// The service gets a working picture renderer, so an empty answer comes from what was arranged and
// not from a failed render.
class NothingToRender : public ::testing::TestWithParam<NothingCase> {};

TEST_P(NothingToRender, AnswersWithNothingAndNeverRenders) {
  Captures captures;
  FakeRenderer fake;
  Thumbnails service(fake.renderer(), {});
  // Arranging comes before the request, so an offer set here is already in place when the file is
  // looked up.
  const CaptureItem item = GetParam().arrange(captures, service);
  Deliveries answer;

  service.requestThumbnail(item, 260, 2, answer.deliver());

  ASSERT_TRUE(VorellTest::eventually([&] { return answer.count > 0; }));
  EXPECT_FALSE(answer.last);
  EXPECT_EQ(fake.calls.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, NothingToRender,
    ::testing::Values(NothingCase{"MissingMediaFile",
                                  [](Captures& captures, Thumbnails&) {
                                    return CaptureItem{captures.folder / "gone.png", {}, CaptureItem::Kind::image};
                                  }},
                      NothingCase{"APlaceHoldingUnshownEdits",
                                  [](Captures& captures, Thumbnails& service) {
                                    // The file on disk is fine; the blocked offer alone keeps its
                                    // picture from being shown.
                                    service.setHeldOffer(
                                        [](const std::filesystem::path&) { return HeldThumbnail::blocked(); });
                                    return captures.item("a.png");
                                  }},
                      NothingCase{"AVideoWithoutAVideoRenderer",
                                  [](Captures& captures, Thumbnails&) {
                                    const auto url = captures.folder / "clip.mov";
                                    // The file must exist, or this would be the missing-file case
                                    // again. The service was given an empty video renderer.
                                    VorellTest::writeFile(url, "not really a video");
                                    return CaptureItem{url, {}, CaptureItem::Kind::video};
                                  }}),
    VorellTest::CaseName{});

struct MeanwhileCase {
  const char* name;
  // What happens while the picture is being made.
  std::function<void(Captures&, Thumbnails&)> meanwhile;
};

class RenderUnderWay : public ::testing::TestWithParam<MeanwhileCase> {};

TEST_P(RenderUnderWay, CostsThePicture) {
  Captures captures;
  Gate gate;
  FakeRenderer fake;
  fake.gate = &gate;
  Thumbnails service(fake.renderer(), {});
  Deliveries answer;
  service.requestThumbnail(captures.item("a.png"), 260, 2, answer.deliver());
  // The change has to fall into a running render; made earlier, it would simply be part of the
  // state the request starts from.
  ASSERT_TRUE(gate.reached(1)) << "the worker never started";

  GetParam().meanwhile(captures, service);
  gate.openUp();

  ASSERT_TRUE(VorellTest::eventually([&] { return answer.count > 0; }));
  EXPECT_FALSE(answer.last);
}

INSTANTIATE_TEST_SUITE_P(Changes, RenderUnderWay,
                         ::testing::Values(MeanwhileCase{"ANewFileInTheFolder",
                                                         [](Captures& captures, Thumbnails&) {
                                                           // The requested a.png is not touched: a new
                                                           // neighbour in its folder is enough.
                                                           captures.picture("b.png");
                                                         }},
                                           MeanwhileCase{"ForgettingEverything",
                                                         [](Captures&, Thumbnails& service) { service.forgetAll(); }}),
                         VorellTest::CaseName{});

TEST(Thumbnails, AReadyPlaceServesWhileItsSnapshotIsCurrent) {
  Captures captures;
  FakeRenderer fake;
  Thumbnails service(fake.renderer(), {});
  const CaptureItem item = captures.item("a.png");
  // Read through the snapshot's last callback. It changes between the two requests, once the first
  // has been answered.
  bool current = true;
  service.setHeldOffer([&](const std::filesystem::path& media) {
    return HeldThumbnail::ready(
        {media, AnnotationStorage::sidecarURL(media), "picture|one", [] { return true; }, [&] { return current; }});
  });
  Deliveries served;
  service.requestThumbnail(item, 260, 2, served.deliver());
  ASSERT_TRUE(VorellTest::eventually([&] { return served.count > 0; }));
  current = false;
  Deliveries stale;

  // The same picture and size as before, so a copy kept from the first answer must not be served
  // for an outdated snapshot.
  service.requestThumbnail(item, 260, 2, stale.deliver());

  ASSERT_TRUE(VorellTest::eventually([&] { return stale.count > 0; }));
  EXPECT_TRUE(served.last);
  EXPECT_FALSE(stale.last);
}

TEST(Thumbnails, APictureHeldDecodedIsNotDecodedAgainNorMadeAgainOnceLetGo) {
  Captures captures;
  FakeRenderer fake;
  Thumbnails service(fake.renderer(), {});
  const CaptureItem item = captures.item("a.png");
  // Decoded from the capture itself, so the held renderer can check that it is handed this very
  // picture.
  const QImage decoded(QString::fromStdString(item.url.string()), "PNG");
  std::atomic<int> fromHeld{0};
  service.setHeldRenderer([&](const QImage& picture, const std::filesystem::path&, double size, double scale) {
    ++fromHeld;
    EXPECT_EQ(picture, decoded);
    // Green sets this result apart from the blue file and the red FakeRenderer picture.
    QImage made(static_cast<int>(size * scale), static_cast<int>(size * scale / 2), QImage::Format_RGB32);
    made.fill(Qt::green);
    made.setDevicePixelRatio(scale);
    return std::optional<QImage>(made);
  });
  bool held = true;
  service.setHeldOffer([&](const std::filesystem::path& media) -> std::optional<HeldThumbnail> {
    // An empty offer means that nothing is held for this file and that the normal path applies.
    if (!held) return std::nullopt;
    return HeldThumbnail::ready({media, AnnotationStorage::sidecarURL(media), "picture|one", [] { return true; },
                                 [] { return true; }, decoded});
  });
  Deliveries whileHeld;
  service.requestThumbnail(item, 130, 1, whileHeld.deliver());
  ASSERT_TRUE(VorellTest::eventually([&] { return whileHeld.count > 0; }));
  // From here on the place offers nothing, so the second answer has to come from what was kept.
  held = false;
  Deliveries afterwards;

  service.requestThumbnail(item, 130, 1, afterwards.deliver());

  ASSERT_TRUE(VorellTest::eventually([&] { return afterwards.count > 0; }));
  ASSERT_TRUE(whileHeld.last);
  ASSERT_TRUE(afterwards.last);
  // Still green: the picture made from the held one was kept and reused, with no second render of
  // either kind.
  EXPECT_EQ(afterwards.last->pixelColor(0, 0), QColor(Qt::green));
  EXPECT_EQ(fromHeld.load(), 1);
  EXPECT_EQ(fake.calls.load(), 0);
}

TEST(Thumbnails, AKeptPictureServesAfterARestartUntilTheMarksChange) {
  Captures captures;
  const CaptureItem item = captures.item("a.png");
  // The cache lies outside the capture's folder, so that storing a thumbnail does not count as a
  // change beside the capture.
  VorellTest::TemporaryFolder cacheFolder;
  const ThumbnailDiskCache disk(cacheFolder / "thumbnails");
  FakeRenderer first;
  {
    // The inner scope ends this service and its memory before the next one starts, leaving the
    // disk as the one link between them.
    Thumbnails service(first.renderer(), {});
    service.setDiskCache(disk);
    Deliveries made;
    service.requestThumbnail(item, 130, 2, made.deliver());
    ASSERT_TRUE(VorellTest::eventually([&] { return made.count > 0; }));
    ASSERT_TRUE(made.last);
  }
  FakeRenderer second;
  Thumbnails restarted(second.renderer(), {});
  restarted.setDiskCache(disk);
  Deliveries kept;

  restarted.requestThumbnail(item, 130, 2, kept.deliver());

  ASSERT_TRUE(VorellTest::eventually([&] { return kept.count > 0; }));
  ASSERT_TRUE(kept.last);
  // Made for the 512-pixel folder, brought to the 260 pixels asked for.
  EXPECT_EQ(kept.last->size(), QSize(256, 128));
  EXPECT_DOUBLE_EQ(kept.last->devicePixelRatio(), 2);
  EXPECT_EQ(first.calls.load(), 1);
  // The second service answered from disk without rendering.
  EXPECT_EQ(second.calls.load(), 0);
  EXPECT_TRUE(std::filesystem::exists(disk.fileFor(item.url, 512, true)));

  // The write hands back something on failure, so an empty result is the good case.
  ASSERT_FALSE(AnnotationStorage::write(
      {Annotation(Annotation::Rectangle{{2, 2, 20, 10}}, AnnotationStyle::standard())}, std::nullopt, item.url));
  Deliveries marked;
  // The new marks change the fingerprint, so neither the copy in memory nor the one on disk
  // matches any more.
  restarted.requestThumbnail(item, 130, 2, marked.deliver());

  ASSERT_TRUE(VorellTest::eventually([&] { return marked.count > 0; }));
  EXPECT_TRUE(marked.last);
  EXPECT_EQ(second.calls.load(), 1);
  // With marks the picture is stored apart from the shared folder, which holds files as they are.
  EXPECT_TRUE(std::filesystem::exists(disk.fileFor(item.url, 512, false)));
}

TEST(Thumbnails, GoingAwayWhileAWorkerWaitsOnTheMainThreadDoesNotHang) {
  Captures captures;
  FakeRenderer fake;
  // Held by pointer so that the test can destroy the service at a chosen moment.
  auto service = std::make_unique<Thumbnails>(fake.renderer(), Thumbnails::Renderer{});
  std::atomic<bool> asked{false};
  // Sets a flag to show whether the worker's question was ever run on this thread.
  service->setHeldOffer([&](const std::filesystem::path&) {
    asked = true;
    return std::optional<HeldThumbnail>();
  });
  std::latch posted(1);
  // Fires once the question is posted, so the test knows that a worker depends on this thread.
  service->setQuestionPostedHookForTesting([&posted] { posted.count_down(); });
  Deliveries answer;
  service->requestThumbnail(captures.item("a.png"), 260, 2, answer.deliver());
  // The worker waits for the main thread from here on, which does not serve its loop.
  posted.wait();

  // The worker waits for an answer that this thread, busy in the destructor, cannot give. The
  // destructor has to release it, or both would wait forever.
  service.reset();

  EXPECT_FALSE(asked.load());
  EXPECT_EQ(fake.calls.load(), 0);
}

TEST(Thumbnails, The601stWaitingVideoPushesOutTheOldestWaitingOne) {
  Captures captures;
  const auto url = captures.folder / "clip.mov";
  VorellTest::writeFile(url, "not really a video");
  const CaptureItem clip{url, {}, CaptureItem::Kind::video};
  Gate gate;
  FakeRenderer pictures;
  FakeRenderer videos;
  videos.gate = &gate;
  Thumbnails service(pictures.renderer(), videos.renderer());
  std::vector<Deliveries> running(Thumbnails::videoSlots);
  // These take the slots and stay at the gate, so whatever follows has to wait.
  for (auto& each : running) service.requestThumbnail(clip, 260, 2, each.deliver());
  ASSERT_TRUE(gate.reached(Thumbnails::videoSlots)) << "the video slots were never taken";
  std::vector<Deliveries> waiting(Thumbnails::mostWaitingVideos);
  for (auto& each : waiting) service.requestThumbnail(clip, 260, 2, each.deliver());

  Deliveries newest;
  // The waiting list is full, so this request needs the place of the oldest one.
  service.requestThumbnail(clip, 260, 2, newest.deliver());

  // The displaced request is answered with nothing while the gate is still shut.
  ASSERT_TRUE(VorellTest::eventually([&] { return waiting.front().count == 1; }));
  EXPECT_FALSE(waiting.front().last);
  // Just one had to go; the next oldest keeps its place.
  EXPECT_EQ(waiting[1].count, 0);
  gate.openUp();
  // Two slots run side by side: the newest can be answered before the one ahead of it is.
  ASSERT_TRUE(VorellTest::eventually(
      [&] {
        // Starts at the second element, because the first already had its empty answer.
        return newest.count == 1 &&
               std::all_of(waiting.begin() + 1, waiting.end(), [](const Deliveries& each) { return each.count == 1; });
      },
      60000));
  EXPECT_TRUE(newest.last);
  EXPECT_TRUE(running.front().last);
  // The running ones, the waiting ones less the displaced one, and the newest: that comes to the
  // slots plus the waiting limit.
  EXPECT_EQ(videos.calls.load(), static_cast<int>(Thumbnails::videoSlots + Thumbnails::mostWaitingVideos));
}

TEST(Thumbnails, CacheKeyWritesNumbersWithAFraction) {
  const Thumbnails::State state{"ab", true, {}};
  const CaptureItem item{"/captures/a.png", {}, CaptureItem::Kind::image};

  // The parts are path, fingerprint, size and scale. Whole numbers get ".0", while 130.5 and 1.25
  // below appear without padding or rounding.
  EXPECT_EQ(Thumbnails::cacheKey(state, item, 260, 2), "/captures/a.png|ab|260.0|2.0");
  EXPECT_EQ(Thumbnails::cacheKey(state, item, 130.5, 1.25), "/captures/a.png|ab|130.5|1.25");
}

}  // namespace
