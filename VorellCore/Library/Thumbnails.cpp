/*
 * Makes thumbnails on worker threads and hands each result, or nothing, to the main thread.
 * `requestThumbnail` notes the state of the files and queues a job: pictures wait for a few
 * draining workers, videos for one of a fixed number of slots. A worker confirms the job with the
 * main thread and the files, looks in the memory cache, then on disk, then renders, and checks the
 * files again before delivery. `lock_` guards the queues, counters, generation and memory cache;
 * raising the generation makes the jobs already requested stale. Renderers, offer and disk cache
 * are set without that lock, so they belong before the first request.
 */
#include "VorellCore/Library/Thumbnails.h"

#include "VorellCore/Document/OpenCaptures.h"
#include "VorellCore/Library/PictureThumbnail.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/SidecarFile.h"
#include "VorellCore/Video/VideoEditStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMetaObject>
#include <QThread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Vorell {

// What a request asked for, with the state of the service and files at that moment. A job whose
// `generation` or `expected` no longer fits ends with nothing; `revision` goes back to the memory
// cache with the lookup.
struct Thumbnails::Job {
  std::shared_ptr<Request> request;
  CaptureItem item;
  double size = 0;
  double scale = 0;
  Deliver deliver;
  std::uint64_t generation = 0;
  std::uint64_t revision = 0;
  FileState expected;
};

// A worker's question to the main thread, answered there or, at quit, with nothing.
struct Thumbnails::Question {
  std::mutex lock;
  std::condition_variable answeredSignal;
  bool answered = false;
  std::optional<HeldThumbnail> answer;

  // The first answer stays. The main thread and `shutDown` can both answer the same question, and
  // the later one is dropped.
  void give(std::optional<HeldThumbnail> value) {
    {
      std::lock_guard hold(lock);
      if (answered) return;
      answered = true;
      answer = std::move(value);
    }
    answeredSignal.notify_all();
  }
  bool isAnswered() {
    std::lock_guard hold(lock);
    return answered;
  }
  // The condition is tested before sleeping, so an answer given before the worker gets here is not
  // missed.
  std::optional<HeldThumbnail> wait() {
    std::unique_lock hold(lock);
    answeredSignal.wait(hold, [this] { return answered; });
    return answer;
  }
};

bool Thumbnails::Request::isCancelled() const {
  std::lock_guard hold(lock_);
  return cancelled_;
}

bool Thumbnails::Request::isDelivered() const {
  std::lock_guard hold(lock_);
  return delivered_;
}

// Marks the request cancelled and hands its callback out, so that `cancel` runs it without holding
// this lock; the callback itself takes the service's lock and posts a delivery. A second cancel,
// or one after delivery, gets an empty function.
std::function<void()> Thumbnails::Request::takeCancellation() {
  std::lock_guard hold(lock_);
  if (cancelled_ || delivered_) return {};
  cancelled_ = true;
  return std::exchange(cancellation_, {});
}

void Thumbnails::Request::cancel() {
  if (auto cancellation = takeCancellation()) cancellation();
}

// True for the first caller only, which makes the delivery happen once. A cancelled request still
// passes, since it too is owed its answer of nothing. Dropping the callback also frees the
// request, which the callback holds a reference to.
bool Thumbnails::Request::markDelivered() {
  std::lock_guard hold(lock_);
  if (delivered_) return false;
  delivered_ = true;
  cancellation_ = {};
  return true;
}

// False only when the request was cancelled first, in which case the caller has to deliver nothing
// itself. After delivery there is nothing left to cancel, so the callback is dropped and the
// answer is true.
bool Thumbnails::Request::install(std::function<void()> cancellation) {
  std::lock_guard hold(lock_);
  if (delivered_) return true;
  if (cancelled_) return false;
  cancellation_ = std::move(cancellation);
  return true;
}

Thumbnails& Thumbnails::shared() {
  // Never destroyed: workers may still run while the program exits.
  static Thumbnails* service = [] {
    auto* made = new Thumbnails([](const std::filesystem::path& media, double size,
                                   double scale) { return renderPictureThumbnail(media, size, scale); },
                                {});
    made->setHeldRenderer([](const QImage& picture, const std::filesystem::path& media, double size, double scale) {
      return renderPictureThumbnail(picture, media, size, scale);
    });
    made->setDiskCache(ThumbnailDiskCache(ThumbnailDiskCache::standardRoot()));
    made->setPictureWorkers(suitedPictureWorkers());
    made->setHeldOffer([](const std::filesystem::path& media) { return OpenCaptures::shared().heldThumbnail(media); });
    // Once the event loop ends, nobody would answer a worker waiting in `askOnMain`, so quitting
    // has to release them.
    if (QCoreApplication* application = QCoreApplication::instance()) {
      QObject::connect(application, &QCoreApplication::aboutToQuit, [made] { made->shutDown(); });
    }
    return made;
  }();
  return *service;
}

// `mainContext_` is the object that questions and deliveries are queued on, so its thread is where
// they run. It is moved to the application's thread in case the service is first made on another
// one.
Thumbnails::Thumbnails(Renderer renderImage, Renderer renderVideo)
    : renderImage_(std::move(renderImage)),
      renderVideo_(std::move(renderVideo)),
      mainContext_(std::make_unique<QObject>()) {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    mainContext_->moveToThread(application->thread());
  }
  work_.setMaxThreadCount(pictureWorkers);
  videos_.setMaxThreadCount(videoSlots);
}

int Thumbnails::suitedPictureWorkers() {
  return std::max(pictureWorkers, QThread::idealThreadCount());
}

void Thumbnails::setPictureWorkers(int count) {
  std::lock_guard hold(lock_);
  // At least one, since with none `requestThumbnail` would never find room to wake a worker and
  // the queue would stand still. The lock keeps the count steady while a request compares it with
  // `drainers_`.
  work_.setMaxThreadCount(std::max(1, count));
}

// `shutDown` has to come first: a worker may be waiting for an answer from the very thread that
// waits here for the worker.
Thumbnails::~Thumbnails() {
  shutDown();
  // No worker waits on the main thread any more, so waiting for them cannot deadlock.
  work_.waitForDone();
  videos_.waitForDone();
}

// The offer itself runs on the main thread, both for a worker's question and in `heldStillMatches`
// at delivery.
void Thumbnails::setHeldOffer(HeldOffer offer) {
  heldOffer_ = std::move(offer);
}

// Has to be set before videos are requested: without a renderer a video yields nothing, and its
// fingerprint is then remembered as undecodable.
void Thumbnails::setVideoRenderer(Renderer renderer) {
  renderVideo_ = std::move(renderer);
}

void Thumbnails::setHeldRenderer(HeldRenderer renderer) {
  renderHeld_ = std::move(renderer);
}

// With none, pictures are rendered straight at the size asked for and nothing is kept on disk.
void Thumbnails::setDiskCache(std::optional<ThumbnailDiskCache> cache) {
  disk_ = std::move(cache);
}

void Thumbnails::setQuestionPostedHookForTesting(std::function<void()> hook) {
  questionPosted_ = std::move(hook);
}

// `quitting_` is set under the same lock that takes the list, so a worker in `askOnMain` either
// sees it or has its question answered here. Jobs under way turn stale through the generation. A
// second call finds no questions and does no harm.
void Thumbnails::shutDown() {
  std::vector<std::shared_ptr<Question>> waiting;
  {
    std::lock_guard hold(lock_);
    quitting_ = true;
    ++generation_;
    waiting.swap(questions_);
  }
  for (const auto& question : waiting) question->give(std::nullopt);
}

// Counts pictures waiting and those being worked on, as `queued_` goes down only when a job is
// finished or withdrawn.
std::size_t Thumbnails::queuedPictures() const {
  std::lock_guard hold(lock_);
  return queued_;
}

std::size_t Thumbnails::cachedCount() const {
  std::lock_guard hold(lock_);
  return cache_.count();
}

std::int64_t Thumbnails::cachedBytes() const {
  std::lock_guard hold(lock_);
  return cache_.bytes();
}

// Joins device, inode, mode, size and both times to the nanosecond, so a replaced file differs
// even at equal size. The change time also shows an edit whose modification time was set back.
// None when the path cannot be examined.
std::optional<std::string> Thumbnails::statDescription(const std::filesystem::path& path, bool regularOnly) {
  struct ::stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  if (regularOnly && !S_ISREG(status.st_mode)) return std::nullopt;
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" + std::to_string(status.st_mode) +
         ":" + std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + ":" +
         std::to_string(status.st_mtim.tv_nsec) + ":" + std::to_string(status.st_ctim.tv_sec) + ":" +
         std::to_string(status.st_ctim.tv_nsec);
}

// The folder is described too, because its times change when an entry is added, removed or
// renamed. A missing sidecar stays in the list as none, which `renderPicture` relies on to tell a
// plain capture; a bare file name has its folder in ".".
std::optional<Thumbnails::FileState> Thumbnails::fileState(const CaptureItem& item) {
  auto media = statDescription(item.url, true);
  auto directory = statDescription(item.url.parent_path().empty() ? "." : item.url.parent_path(), false);
  if (!media || !directory) return std::nullopt;
  FileState state{std::move(*media), std::move(*directory), {}};
  for (const auto& sidecar : CaptureSidecars::sidecarURLs(item.url, item.kind)) {
    state.sidecars.push_back(statDescription(sidecar, false));
  }
  return state;
}

namespace {

// No edits file counts as readable, as the capture then simply has no edits. Any other failure to
// read them counts against it, and `confirmRequest` gives nothing instead of a thumbnail that
// lacks them.
bool editsReadable(const CaptureItem& item) {
  if (item.kind == CaptureItem::Kind::image) {
    const auto reading = AnnotationStorage::reading(item.url);
    return std::holds_alternative<AnnotationStorage::Read>(reading) ||
           std::holds_alternative<AnnotationStorage::ReadOnly>(reading) ||
           std::holds_alternative<AnnotationStorage::NoFile>(reading);
  }
  std::vector<std::filesystem::path> names{VideoEditStore::sidecarURL(item.url)};
  for (auto& name : VideoEditStore::earlierSidecarURLs(item.url)) names.push_back(std::move(name));
  // Readings stand in the order of `names`, the present name first and then the earlier ones, as
  // both lists go to `readingOf` together.
  std::vector<SidecarFile::Reading> readings;
  for (const auto& name : names) readings.push_back(SidecarFile::read(name, VideoEditStore::largestSidecar));
  const auto kind = VideoEditStore::readingOf(names, readings, VideoEditStore::largestSidecar).kind();
  using Case = VideoEditStore::Reading::Case;
  return kind == Case::read || kind == Case::readOnly || kind == Case::noFile;
}

// Whether the place's edits file is one of the capture's own sidecar names, or one that the
// folder says shares them.
bool editsBelongTo(const CaptureItem& item, const std::filesystem::path& edits) {
  const auto wanted = edits.lexically_normal();
  for (const auto& name : CaptureSidecars::sidecarURLs(item.url, item.kind)) {
    if (name.lexically_normal() == wanted) return true;
  }
  return CaptureSidecars::mayShareSidecars(item.url, edits) != 0;
}

}  // namespace

// Hashes the media's description, not its contents, so a long video costs no reading; sidecars are
// read and hashed whole. A missing sidecar adds its name and "|absent|absent". The folder's
// description is compared but not hashed, so other files coming and going leave the cache keys
// alone. None when anything changed while it was being read.
std::optional<Thumbnails::State> Thumbnails::fileFingerprint(const CaptureItem& item) {
  auto files = fileState(item);
  if (!files) return std::nullopt;
  if (item.kind == CaptureItem::Kind::image && !captureFilesResolve(item.url)) return std::nullopt;

  QCryptographicHash digest(QCryptographicHash::Sha256);
  digest.addData(QByteArrayView(files->media.data(), static_cast<qsizetype>(files->media.size())));
  std::vector<std::filesystem::path> names;
  std::int64_t cap = 0;
  if (item.kind == CaptureItem::Kind::image) {
    names = AnnotationStorage::allSidecarURLs(item.url);
    cap = SidecarFile::marksCap;
  } else {
    names.push_back(VideoEditStore::sidecarURL(item.url));
    for (auto& name : VideoEditStore::earlierSidecarURLs(item.url)) names.push_back(std::move(name));
    cap = SidecarFile::videoCutsCap;
  }
  const auto feed = [&digest](std::string_view text) {
    digest.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  };
  for (const auto& name : names) {
    const auto before = statDescription(name, false);
    feed(name.string());
    feed("|");
    feed(before ? *before : "absent");
    feed("|");
    const auto reading = SidecarFile::read(name, cap);
    switch (reading.kind()) {
      case SidecarFile::Reading::Case::contents:
        feed(reading.bytes());
        break;
      case SidecarFile::Reading::Case::absent:
        feed("absent");
        break;
      case SidecarFile::Reading::Case::unreadable:
        feed("unreadable");
        break;
    }
    // Described before and after reading, so bytes from one version are not hashed with the
    // description of another.
    if (statDescription(name, false) != before) return std::nullopt;
  }
  const bool readable = editsReadable(item);
  const auto after = fileState(item);
  if (!after || *after != *files) return std::nullopt;
  return State{digest.result().toHex().toStdString(), readable, std::move(*files)};
}

// The shortest text that reads back as the same number, with ".0" added to whole ones: 256 gives
// "256.0", 1.5 stays "1.5". Texts with an exponent, "inf" and "nan" are left as they are.
std::string Thumbnails::numberText(double value) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, written.ptr);
  if (text.find_first_of(".eEni") == std::string::npos) text += ".0";
  return text;
}

// Size and scale stand apart in the key, so 256 at scale 1 and 128 at scale 2 are two entries
// although both ask for 256 pixels.
std::string Thumbnails::cacheKey(const State& state, const CaptureItem& item, double size, double scale) {
  return item.url.string() + "|" + state.fingerprint + "|" + numberText(size) + "|" + numberText(scale);
}

// Queued even when called on the main thread, so a caller has its request back before `deliver`
// runs. Several deliveries may be posted for one request, say by a cancel and by its worker;
// `markDelivered` lets the first to run win.
void Thumbnails::deliverOnMain(const std::shared_ptr<Request>& request, std::function<void()> body) {
  QMetaObject::invokeMethod(
      mainContext_.get(),
      [request, body = std::move(body)] {
        if (request->markDelivered()) body();
      },
      Qt::QueuedConnection);
}

void Thumbnails::deliverNothing(const std::shared_ptr<Request>& request, const Deliver& deliver) {
  deliverOnMain(request, [deliver] { deliver(std::nullopt); });
}

// Returns a request in every case; refusals too are reported through `deliver`, later and on the
// main thread.
std::shared_ptr<Thumbnails::Request> Thumbnails::requestThumbnail(const CaptureItem& item, double size, double scale,
                                                                  Deliver deliver) {
  auto job = std::make_shared<Job>();
  {
    std::lock_guard hold(lock_);
    job->request = std::shared_ptr<Request>(new Request(nextId_++));
    job->generation = generation_;
    job->revision = cache_.revision();
  }
  job->item = item;
  job->size = size;
  job->scale = scale;
  job->deliver = std::move(deliver);
  const auto& request = job->request;

  // NaN and infinities fail the first tests. The bound on the product also keeps the side that
  // `fitted` computes within an int.
  if (!std::isfinite(size) || !std::isfinite(scale) || !(size > 0) || !(scale > 0) || size * scale > largestPixelSide) {
    deliverNothing(request, job->deliver);
    return request;
  }
  // Taken here, on the caller's thread, so the result is tied to the files as they were when asked
  // for; a change before delivery gives nothing.
  auto expected = fileState(item);
  if (!expected) {
    deliverNothing(request, job->deliver);
    return request;
  }
  job->expected = std::move(*expected);

  const Deliver deliverer = job->deliver;
  if (item.kind == CaptureItem::Kind::image) {
    const std::uint64_t id = request->id();
    // Installed before the job is queued. A cancel in between finds no job to withdraw, but the
    // worker then sees the request cancelled and stops early.
    if (!request->install([this, request, deliverer, id] {
          deliverNothing(request, deliverer);
          withdrawPicture(id);
        })) {
      deliverNothing(request, deliverer);
      return request;
    }
    bool wake = false;
    {
      std::lock_guard hold(lock_);
      // A full queue turns the new picture away, unlike videos, where the oldest waiting one gives
      // way. Delivering under the lock is fine, as it only posts.
      if (queued_ >= mostQueuedPictures || quitting_) {
        deliverNothing(request, deliverer);
        return request;
      }
      ++queued_;
      waitingPictures_.push_back(job);
      // A worker already under way takes it after its current one: waking a thread for every
      // request costs the main thread more than the request itself.
      if (drainers_ < work_.maxThreadCount()) {
        // Counted here and not when the worker starts, so requests that follow closely do not wake
        // more workers than the pool has threads.
        ++drainers_;
        wake = true;
      }
    }
    if (wake) work_.start([this] { runPictures(); });
    return request;
  }

  const std::uint64_t id = request->id();
  if (!request->install([this, request, deliverer, id] {
        deliverNothing(request, deliverer);
        withdrawVideo(id);
      })) {
    deliverNothing(request, deliverer);
    return request;
  }
  enterVideo(job);
  return request;
}

void Thumbnails::setCacheBudget(std::int64_t bytes) {
  std::lock_guard hold(lock_);
  cache_.setBudget(bytes);
}

// Raising the generation keeps jobs under way from putting their pictures into the emptied cache.
// Thumbnails on disk and remembered failures stay.
void Thumbnails::forgetAll() {
  std::lock_guard hold(lock_);
  ++generation_;
  cache_.clear();
}

// Takes `lock_` itself, so callers ask before or after their own hold on it.
bool Thumbnails::isStale(const Job& job) const {
  if (job.request->isCancelled()) return true;
  std::lock_guard hold(lock_);
  return generation_ != job.generation;
}

// Blocks the worker until the main thread answers or `shutDown` does. It must not be called on the
// main thread, which would then wait for itself. The question is listed before it is posted, so
// `shutDown` can find it from the start.
std::optional<HeldThumbnail> Thumbnails::askOnMain(const std::filesystem::path& media) {
  if (!heldOffer_) return std::nullopt;
  auto question = std::make_shared<Question>();
  {
    std::lock_guard hold(lock_);
    if (quitting_) return std::nullopt;
    questions_.push_back(question);
  }
  HeldOffer offer = heldOffer_;
  QMetaObject::invokeMethod(
      mainContext_.get(),
      [question, offer, media] {
        // A question already answered at shutdown does not trouble the offer any more.
        if (!question->isAnswered()) question->give(offer(media));
      },
      Qt::QueuedConnection);
  if (questionPosted_) questionPosted_();
  auto answer = question->wait();
  std::lock_guard hold(lock_);
  std::erase(questions_, question);
  return answer;
}

// Gathers what rendering may rely on: any held picture and the fingerprint of the files. None when
// the job is stale, the offer is blocked or belongs to other edits, the edits cannot be read, or
// the files differ from those at the request. The main thread is asked first and staleness tested
// again after, since that wait can be long and hashing is wasted on a dropped job.
std::optional<Thumbnails::Confirmed> Thumbnails::confirmRequest(const Job& job) {
  if (isStale(job)) return std::nullopt;
  std::optional<HeldThumbnail::Snapshot> snapshot;
  if (auto offer = askOnMain(job.item.url)) {
    if (offer->isBlocked()) return std::nullopt;
    const HeldThumbnail::Snapshot* ready = &*offer->snapshot;
    if (!editsBelongTo(job.item, ready->editsURL)) return std::nullopt;
    // A snapshot that passes is known to have `validateSource`, which `finishRender` then calls
    // without testing for it.
    if (!ready->validateSource || !ready->validateSource()) return std::nullopt;
    snapshot = *ready;
  }
  if (isStale(job)) return std::nullopt;
  auto state = fileFingerprint(job.item);
  if (!state || !state->readable || state->files != job.expected) return std::nullopt;
  return Confirmed{std::move(*state), std::move(snapshot)};
}

namespace {

// The job a worker thread renders for now, and its service.
thread_local const void* runningService = nullptr;
// Each worker has its own pair, set only around the call to `renderPicture`. They are untyped
// because `Job` is private to the class.
thread_local const void* runningJob = nullptr;

}  // namespace

// Lets a renderer ask midway whether to go on, without being handed the job. Outside a worker's
// render the answer is yes.
bool Thumbnails::renderStillWanted() {
  if (runningService == nullptr || runningJob == nullptr) return true;
  return !static_cast<const Thumbnails*>(runningService)->isStale(*static_cast<const Job*>(runningJob));
}

// Finds only a job still waiting. One that a worker has taken is left to `pictureJob`, so
// `queued_` goes down once for each job, never twice.
void Thumbnails::withdrawPicture(std::uint64_t id) {
  std::lock_guard hold(lock_);
  const auto found = std::find_if(waitingPictures_.begin(), waitingPictures_.end(),
                                  [id](const auto& job) { return job->request->id() == id; });
  if (found == waitingPictures_.end()) return;
  waitingPictures_.erase(found);
  --queued_;
}

// Takes jobs until the queue is empty. Finding it empty and lowering `drainers_` happen under one
// hold of the lock, as do adding a job and reading `drainers_` in `requestThumbnail`; otherwise a
// job could arrive between the two and wait with nobody to take it. The priority is lowered once
// for each thread.
void Thumbnails::runPictures() {
  // Workers give way to the main thread, which draws and answers the workers' questions.
  static thread_local const bool lowered = [] {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    return true;
  }();
  (void)lowered;
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::lock_guard hold(lock_);
      if (waitingPictures_.empty()) {
        --drainers_;
        return;
      }
      job = std::move(waitingPictures_.front());
      waitingPictures_.pop_front();
    }
    pictureJob(job);
  }
}

// Both ways out have to call `leave`, or `queued_` would creep up until every new picture is
// refused.
void Thumbnails::pictureJob(const std::shared_ptr<Job>& job) {
  const auto leave = [this] {
    std::lock_guard hold(lock_);
    --queued_;
  };
  const auto confirmed = confirmRequest(*job);
  if (!confirmed) {
    deliverNothing(job->request, job->deliver);
    leave();
    return;
  }
  renderAndFinish(job, *confirmed, renderImage_);
  leave();
}

// Shared by pictures and videos. A picture from the memory cache still goes through
// `finishRender`, so its files are checked like those of a new one.
void Thumbnails::renderAndFinish(const std::shared_ptr<Job>& job, const Confirmed& confirmed,
                                 const Renderer& renderer) {
  const std::string key = cacheKey(confirmed.state, job->item, job->size, job->scale);
  std::optional<QImage> cached;
  {
    std::lock_guard hold(lock_);
    cached = cache_.picture(key, job->revision);
  }
  if (cached) {
    finishRender(job, std::move(cached), confirmed, false, key);
    return;
  }
  const std::string& identity = confirmed.state.fingerprint;
  {
    std::lock_guard hold(lock_);
    // Remembered by fingerprint without the size: a file that failed at one size is not tried at
    // another until it or its sidecars change.
    if (undecodable_.count(identity)) {
      deliverNothing(job->request, job->deliver);
      return;
    }
  }
  std::function<void()> keepOnDisk;
  runningService = this;
  runningJob = job.get();
  std::optional<QImage> made = renderPicture(*job, confirmed, renderer, keepOnDisk);
  runningService = nullptr;
  runningJob = nullptr;
  // A render also ends empty when it was called off or the file changed under it. Neither says
  // that the file is damaged, so both are ruled out before the failure is remembered.
  if (!made && !isStale(*job) && fileFingerprint(job->item) == confirmed.state) {
    // A damaged file fails the same way every time; the tiles that show it redraw often.
    std::lock_guard hold(lock_);
    // The whole set is emptied when full, which costs at most one more failed render for each file
    // in it.
    if (undecodable_.size() >= mostRememberedFailures) undecodable_.clear();
    undecodable_.insert(identity);
  }
  finishRender(job, std::move(made), confirmed, true, key, keepOnDisk);
}

namespace {

// A picture made for a size folder, brought to the size asked for.
std::optional<QImage> fitted(QImage picture, double size, double scale) {
  // Rounded up: 85 at scale 1.5 is 127.5 and gives 128. Pictures are only ever made smaller, so
  // one 40 pixels wide stays so; 256 × 128 for a side of 200 becomes 200 × 100.
  const int side = static_cast<int>(std::ceil(size * scale));
  if (picture.width() > side || picture.height() > side) {
    picture = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  if (picture.isNull()) return std::nullopt;
  picture.setDevicePixelRatio(scale);
  return picture;
}

}  // namespace

// Gives the picture at the size asked for and, when it was newly made for a disk folder, fills
// `keepOnDisk` with the step that stores it. For 150 at scale 1.5, so 225 pixels, the picture is
// made at 256, kept at that size and then brought down to 225. A disk hit leaves `keepOnDisk`
// empty, so nothing is written again.
std::optional<QImage> Thumbnails::renderPicture(const Job& job, const Confirmed& confirmed, const Renderer& renderer,
                                                std::function<void()>& keepOnDisk) {
  const bool isPicture = job.item.kind == CaptureItem::Kind::image;
  const QImage held = isPicture && confirmed.snapshot ? confirmed.snapshot->picture : QImage();
  // The held picture comes first; when there is none, or its renderer gives nothing, the file is
  // rendered.
  const auto make = [&](double size, double scale) -> std::optional<QImage> {
    if (!held.isNull() && renderHeld_) {
      if (auto made = renderHeld_(held, job.item.url, size, scale)) return made;
    }
    return renderer ? renderer(job.item.url, size, scale) : std::nullopt;
  };
  const std::optional<int> side =
      isPicture && disk_ ? ThumbnailDiskCache::folderSide(job.size * job.scale) : std::nullopt;
  // Videos, pictures beyond the largest folder and a service without a disk cache go straight to
  // the size asked for.
  if (!side) return make(job.size, job.scale);

  // Without any sidecar the picture is the file as it is, which file managers show too.
  const auto& sidecars = confirmed.state.files.sidecars;
  const bool plain = std::none_of(sidecars.begin(), sidecars.end(), [](const auto& sidecar) { return sidecar; });
  const std::string& fingerprint = confirmed.state.fingerprint;
  if (auto kept = disk_->load(job.item.url, fingerprint, *side, plain))
    return fitted(std::move(*kept), job.size, job.scale);
  auto made = make(*side, 1);
  if (!made) return std::nullopt;
  // Holds copies of everything, as it runs later in `finishRender`, after the files have been
  // checked again. `picture` is the one at folder size, taken before `fitted` changes it.
  keepOnDisk = [disk = *disk_, picture = *made, url = job.item.url, fingerprint, side = *side, plain] {
    disk.store(picture, url, fingerprint, side, plain);
  };
  return fitted(std::move(*made), job.size, job.scale);
}

// Still on the worker: checks that the files and the held source are those the picture was made
// from, stores it on disk and posts the delivery. The costly hashing is done here, so the main
// thread only compares descriptions.
void Thumbnails::finishRender(const std::shared_ptr<Job>& job, std::optional<QImage> picture,
                              const Confirmed& confirmed, bool fresh, const std::string& key,
                              const std::function<void()>& keepOnDisk) {
  if (!picture || picture->isNull() || isStale(*job)) {
    deliverNothing(job->request, job->deliver);
    return;
  }
  std::optional<PictureCache::Copy> copy;
  // Prepared on the worker, leaving the main thread only to store it. A picture that came from the
  // cache has no copy and is not stored again.
  if (fresh) copy = PictureCache::prepare(*picture);
  const auto again = fileFingerprint(job->item);
  if (isStale(*job) || !again || *again != confirmed.state ||
      (confirmed.snapshot && !confirmed.snapshot->validateSource())) {
    deliverNothing(job->request, job->deliver);
    return;
  }
  // Only a picture of files that stayed as they were is kept for later runs.
  if (keepOnDisk) keepOnDisk();
  auto snapshot = confirmed.snapshot;
  // The held picture is not needed on the main thread.
  if (snapshot) snapshot->picture = QImage();
  deliverOnMain(job->request, [this, job, picture = std::move(*picture), copy = std::move(copy), snapshot, key] {
    // Time passes between posting and running, so the request, the held capture and the files are
    // looked at once more.
    const auto now = fileState(job->item);
    if (job->request->isCancelled() || !heldStillMatches(*job, snapshot) || !now || *now != job->expected) {
      job->deliver(std::nullopt);
      return;
    }
    {
      std::lock_guard hold(lock_);
      // Compared under the same hold of the lock that stores the picture, so `forgetAll` cannot
      // slip in between.
      if (generation_ != job->generation) {
        job->deliver(std::nullopt);
        return;
      }
      if (copy) cache_.store(copy->picture, copy->cost, key);
    }
    job->deliver(picture);
  });
}

// Runs on the main thread, as it calls the offer directly. With no offer now, there must have been
// none before. Otherwise both snapshots need the same key and must both still be current; a
// blocked offer, which has no snapshot, does not match.
bool Thumbnails::heldStillMatches(const Job& job, const std::optional<HeldThumbnail::Snapshot>& snapshot) const {
  const auto offer = heldOffer_ ? heldOffer_(job.item.url) : std::nullopt;
  if (!offer) return !snapshot;
  const HeldThumbnail::Snapshot* now = offer->snapshot ? &*offer->snapshot : nullptr;
  if (!now || !snapshot || now->key != snapshot->key) return false;
  return snapshot->isCurrent && snapshot->isCurrent() && now->isCurrent && now->isCurrent();
}

// Starts the job if a slot is free, else lets it wait, pushing out the oldest when the line is
// full. `job` is emptied once it waits, so only a job that holds a slot is started at the end.
void Thumbnails::enterVideo(std::shared_ptr<Job> job) {
  std::shared_ptr<Job> pushedOut;
  {
    std::lock_guard hold(lock_);
    if (activeVideos_ < videoSlots) {
      ++activeVideos_;
    } else {
      if (waitingVideos_.size() >= mostWaitingVideos) {
        pushedOut = waitingVideos_.front();
        waitingVideos_.pop_front();
      }
      waitingVideos_.push_back(job);
      job.reset();
    }
  }
  if (pushedOut) deliverNothing(pushedOut->request, pushedOut->deliver);
  if (job) videos_.start([this, job] { videoJob(job); });
}

// `activeVideos_` goes down only when nobody takes the slot over. Cancelled jobs are passed by, as
// their cancellation answers them.
void Thumbnails::leaveVideo() {
  std::shared_ptr<Job> next;
  {
    std::lock_guard hold(lock_);
    while (!waitingVideos_.empty()) {
      auto candidate = waitingVideos_.front();
      waitingVideos_.pop_front();
      if (!candidate->request->isCancelled()) {
        next = std::move(candidate);
        break;
      }
    }
    if (!next) --activeVideos_;
  }
  // The next job inherits the slot.
  if (next) videos_.start([this, next] { videoJob(next); });
}

// A waiting video holds no slot, so no counter changes. One already running is not found here and
// stops when it next tests for staleness.
void Thumbnails::withdrawVideo(std::uint64_t id) {
  std::lock_guard hold(lock_);
  const auto found = std::find_if(waitingVideos_.begin(), waitingVideos_.end(),
                                  [id](const auto& job) { return job->request->id() == id; });
  if (found != waitingVideos_.end()) waitingVideos_.erase(found);
}

// Every way out calls `leaveVideo` once. A slot not given back would be lost for good, and with
// all of them lost no video would start.
void Thumbnails::videoJob(const std::shared_ptr<Job>& job) {
  if (job->request->isCancelled()) {
    leaveVideo();
    return;
  }
  const auto confirmed = confirmRequest(*job);
  if (!confirmed) {
    deliverNothing(job->request, job->deliver);
  } else {
    renderAndFinish(job, *confirmed, renderVideo_);
  }
  leaveVideo();
}

}  // namespace Vorell
