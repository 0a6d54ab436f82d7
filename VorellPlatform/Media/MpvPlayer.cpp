/*
 * Plays a composition through libmpv, which is loaded at run time, and hands out its pictures as
 * QImage. Control runs from the public methods to mpv as properties and queued commands; mpv's
 * answers come back through a wakeup callback that queues serveEvents on the player's thread,
 * where clock, rate and seek state change. Pictures take another path: mpv's update callback wakes
 * the rendering thread, which draws into a new image, stores it under the lock and queues a
 * signal. A seek target stands in for the clock until mpv has caught up. A player whose start
 * failed has a null mpv handle, which the methods that call mpv check or rule out first.
 */
#include "VorellPlatform/Media/MpvPlayer.h"

#include "VorellCore/Log/Log.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <dlfcn.h>

#include <QMetaObject>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace VorellPlatform {

using Vorell::KeptSpans;

namespace {

// mpv's library is opened when the first player is made, not at start: it brings about seventy
// libraries of its own (16 MB resident) that a program which never plays a video does not need.
static_assert(MPV_CLIENT_API_VERSION >> 16 == 2, "the library's file name follows its major version");
constexpr const char* mpvLibraryFile = "libmpv.so.2";

// The pointers take their types from mpv's own header, so calls through them are checked like
// direct ones although nothing is linked.
struct MpvCalls {
  decltype(&::mpv_command) command = nullptr;
  decltype(&::mpv_command_async) command_async = nullptr;
  decltype(&::mpv_create) create = nullptr;
  decltype(&::mpv_error_string) error_string = nullptr;
  decltype(&::mpv_get_property) get_property = nullptr;
  decltype(&::mpv_initialize) initialize = nullptr;
  decltype(&::mpv_observe_property) observe_property = nullptr;
  decltype(&::mpv_render_context_create) render_context_create = nullptr;
  decltype(&::mpv_render_context_free) render_context_free = nullptr;
  decltype(&::mpv_render_context_render) render_context_render = nullptr;
  decltype(&::mpv_render_context_report_swap) render_context_report_swap = nullptr;
  decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
  decltype(&::mpv_render_context_update) render_context_update = nullptr;
  decltype(&::mpv_set_option_string) set_option_string = nullptr;
  decltype(&::mpv_set_property_string) set_property_string = nullptr;
  decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
  decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
  decltype(&::mpv_wait_event) wait_event = nullptr;
  bool loaded = false;
};

// The static local is filled once, on the first call, and a failed load is remembered too, so
// later players don't try again. The library handle is not closed, which keeps the pointers valid
// for the rest of the process.
const MpvCalls& mpvLibrary() {
  static const MpvCalls calls = [] {
    MpvCalls found;
    // RTLD_NOW resolves the library's function references here, so a missing one fails the open
    // and not a later call; RTLD_LOCAL keeps mpv's symbols out of the lookups of libraries loaded
    // later.
    void* library = ::dlopen(mpvLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = ::dlerror();
      Vorell::logError(std::string("player: mpv's library could not be opened: ") + (why ? why : mpvLibraryFile));
      return found;
    }
    const auto find = [library](auto& call, const char* name) {
      call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
      return call != nullptr;
    };
    // The chain stops at the first name not found and leaves loaded false, so callers have to test
    // loaded, not single pointers.
    found.loaded = find(found.command, "mpv_command") && find(found.command_async, "mpv_command_async") &&
                   find(found.create, "mpv_create") && find(found.error_string, "mpv_error_string") &&
                   find(found.get_property, "mpv_get_property") && find(found.initialize, "mpv_initialize") &&
                   find(found.observe_property, "mpv_observe_property") &&
                   find(found.render_context_create, "mpv_render_context_create") &&
                   find(found.render_context_free, "mpv_render_context_free") &&
                   find(found.render_context_render, "mpv_render_context_render") &&
                   find(found.render_context_report_swap, "mpv_render_context_report_swap") &&
                   find(found.render_context_set_update_callback, "mpv_render_context_set_update_callback") &&
                   find(found.render_context_update, "mpv_render_context_update") &&
                   find(found.set_option_string, "mpv_set_option_string") &&
                   find(found.set_property_string, "mpv_set_property_string") &&
                   find(found.set_wakeup_callback, "mpv_set_wakeup_callback") &&
                   find(found.terminate_destroy, "mpv_terminate_destroy") && find(found.wait_event, "mpv_wait_event");
    if (!found.loaded) Vorell::logError("player: mpv's library lacks calls this program needs");
    return found;
  }();
  return calls;
}

// mpv hands these numbers back in reply_userdata, which is how serveEvents tells the two
// properties apart.
enum Watched : std::uint64_t { pauseWatch = 1, timeWatch = 2 };
// Replies to seeks carry this bit with the seek's number.
constexpr std::uint64_t seekReply = std::uint64_t{1} << 62;

// Six decimals give microseconds. snprintf follows LC_NUMERIC, which the player's constructor sets
// to C; a decimal comma would be read as a field separator in the edit list.
std::string secondsText(std::int64_t ticks) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", KeptSpans::seconds(ticks));
  return text;
}

// A filter graph that adds every sound track into one, as the tracks were heard while recording.
std::string mixingGraph(std::size_t tracks) {
  // One track or none needs no graph, and the empty text clears the graph of an earlier
  // composition. Two tracks give "[aid1][aid2]amix=inputs=2:normalize=0:duration=longest[ao]";
  // normalize=0 keeps amix from turning each input down, and longest lets the mix outlast the
  // shorter track.
  if (tracks < 2) return {};
  std::string graph;
  for (std::size_t track = 1; track <= tracks; ++track) graph += "[aid" + std::to_string(track) + "]";
  return graph + "amix=inputs=" + std::to_string(tracks) + ":normalize=0:duration=longest[ao]";
}

// Only the size of the mapped rectangle counts, so an offset in the transform does no harm:
// 1920x1080 under a quarter turn gives 1080x1920.
QSize shownSize(const Composition& composition) {
  if (!composition.picture) return {};
  const QRectF turned = composition.transform.mapRect(QRectF(QPointF(), QSizeF(composition.picture->size)));
  return turned.size().toSize();
}

// Rows aligned for mpv's fast conversion path.
constexpr int rowAlignment = 64;

// Rounds the bytes of a row up to a multiple of 64: a width of 1001 needs 4004 bytes and gets
// 4032. This also makes the whole size a multiple of the alignment, as aligned_alloc asks. The
// image owns the pixels and frees them with its last copy; a failed allocation gives a null image.
QImage alignedPicture(QSize size) {
  const auto stride = static_cast<qsizetype>((size.width() * 4 + rowAlignment - 1) / rowAlignment * rowAlignment);
  auto* pixels =
      static_cast<uchar*>(std::aligned_alloc(rowAlignment, static_cast<std::size_t>(stride * size.height())));
  if (!pixels) return {};
  return QImage(
      pixels, size.width(), size.height(), stride, QImage::Format_RGB32, [](void* data) { std::free(data); }, pixels);
}

}  // namespace

// The fields from lock to picture are shared with the rendering thread and need the lock once that
// thread runs; composition, seek state, clock and ticker belong to the player's thread and are
// used without it.
struct MpvPlayer::Private {
  MpvPlayer* owner = nullptr;
  mpv_handle* mpv = nullptr;
  mpv_render_context* render = nullptr;

  // Shared with the rendering thread.
  std::mutex lock;
  std::condition_variable wake;
  bool updateAsked = false;
  bool resized = false;
  bool stopping = false;
  QSize wantedSize;
  QSize videoSize;
  QImage picture;
  std::thread renderer;
  // True while a serveEvents call is queued, so a burst of wakeups from mpv queues one call and
  // not many.
  std::atomic<bool> eventsQueued = false;

  std::optional<Composition> composition;
  // Set when mpv reports the current file loaded. Until then a seek is only remembered in
  // seekTarget.
  bool loaded = false;
  // The time asked for but not yet on show; while set, it is what currentSeconds returns.
  std::optional<double> seekTarget;
  // The last seek asked for, and the last one mpv took up; a restart after both agree shows it.
  std::uint64_t seeksAsked = 0;
  std::uint64_t seeksTaken = 0;
  double time = 0;
  double rate = 0;
  QTimer ticker;

  // Runs on the renderer thread until stopping is set. The lock is held while reading requests and
  // while storing the picture, not during rendering, which can wait for a frame's due time and
  // would otherwise block the player's thread.
  void renderLoop() {
    for (;;) {
      QSize size;
      bool redraw = false;
      {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return stopping || updateAsked || resized; });
        if (stopping) return;
        redraw = resized;
        // The flags are cleared before the work starts, so a request that comes in during
        // rendering sets them again and brings another round.
        updateAsked = resized = false;
        size = wantedSize.isEmpty() ? videoSize : wantedSize;
      }
      const std::uint64_t flags = mpvLibrary().render_context_update(render);
      // A resize draws the current frame again even when mpv has no new one; otherwise a paused
      // picture would keep its old size.
      if (!(flags & MPV_RENDER_UPDATE_FRAME) && !redraw) continue;
      if (size.isEmpty()) continue;
      // Each frame gets its own buffer, because the last one may still be held by whoever called
      // currentPicture.
      QImage image = alignedPicture(size);
      if (image.isNull()) continue;
      int dimensions[2] = {size.width(), size.height()};
      std::size_t stride = static_cast<std::size_t>(image.bytesPerLine());
      // Blue, green, red and an unused byte: the memory order of Format_RGB32 on a little-endian
      // machine.
      char format[] = "bgr0";
      mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, dimensions},
                                   {MPV_RENDER_PARAM_SW_FORMAT, format},
                                   {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                   {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                   {MPV_RENDER_PARAM_INVALID, nullptr}};
      if (mpvLibrary().render_context_render(render, params) < 0) continue;
      mpvLibrary().render_context_report_swap(render);
      {
        std::lock_guard guard(lock);
        picture = std::move(image);
      }
      MpvPlayer* player = owner;
      // Queued so that the signal is emitted on the player's thread; Qt drops the call if the
      // player is destroyed first.
      QMetaObject::invokeMethod(
          player, [player] { player->publishPicture(); }, Qt::QueuedConnection);
    }
  }

  // mpv expects a null after the last word. The command is queued and not waited for; a reply
  // number of 0 marks commands whose outcome is not followed.
  void command(std::initializer_list<const char*> words, std::uint64_t reply = 0) {
    std::vector<const char*> list(words);
    list.push_back(nullptr);
    mpvLibrary().command_async(mpv, reply, list.data());
  }

  // The length of one step: 0.04 s at 25 frames a second, or 1/30 s when the rate is unknown.
  double frameSeconds() const {
    if (composition && composition->picture && composition->picture->frameRate > 0) {
      return 1.0 / composition->picture->frameRate;
    }
    return 1.0 / 30;
  }

  // Numbers the seek and puts the number in its reply: the third seek is sent with seekReply | 3.
  // Comparing that with seeksAsked later shows whether a newer seek is still on its way.
  void issueSeek(double seconds) {
    const std::string text = std::to_string(seconds);
    command({"seek", text.c_str(), "absolute+exact"}, seekReply | ++seeksAsked);
  }
};

std::unique_ptr<CompositionPlayer> CompositionPlayer::make() {
  auto player = std::make_unique<MpvPlayer>();
  if (!player->isWorking()) return nullptr;
  return player;
}

// Each failure leaves mpv null and returns early, which is what isWorking reports. The order
// matters: options before initialize, the render context before its callback, and the thread last,
// since it uses the context at once.
MpvPlayer::MpvPlayer() : d_(std::make_unique<Private>()) {
  d_->owner = this;
  d_->ticker.setInterval(static_cast<int>(std::lround(tickSeconds * 1000)));
  d_->ticker.setTimerType(Qt::PreciseTimer);
  connect(&d_->ticker, &QTimer::timeout, this, [this] { emit ticked(currentSeconds()); });

  // mpv reads and writes numbers in the C locale only and refuses to start in any other; the
  // application (Qt sets the user's locale at start) formats what users see through QLocale.
  std::setlocale(LC_NUMERIC, "C");
  if (!mpvLibrary().loaded) return;
  d_->mpv = mpvLibrary().create();
  if (!d_->mpv) {
    Vorell::logError("player: mpv could not be made");
    return;
  }
  // The vo value libmpv is what lets the render context receive the video. With idle the core
  // lives on without a file, between compositions; keep-open holds the last frame and pauses there
  // instead of unloading, so that play and seek still work after the end.
  const std::pair<const char*, const char*> options[] = {
      {"config", "no"},
      {"terminal", "no"},
      {"load-scripts", "no"},
      {"ytdl", "no"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"osc", "no"},
      {"osd-level", "0"},
      {"sub-auto", "no"},
      {"audio-file-auto", "no"},
      {"audio-display", "no"},
      {"vo", "libmpv"},
      {"hwdec", "no"},
      {"idle", "yes"},
      {"keep-open", "yes"},
      {"pause", "yes"},
      {"hr-seek", "yes"},
      {"panscan", "1.0"},
      {"audio-client-name", "Vorell"},
      {"ao", "pulse,alsa"},
      // Scaling in software favours speed over the last bit of sharpness.
      {"sw-fast", "yes"},
  };
  for (const auto& [name, value] : options) mpvLibrary().set_option_string(d_->mpv, name, value);
  if (mpvLibrary().initialize(d_->mpv) < 0) {
    Vorell::logError("player: mpv did not start");
    mpvLibrary().terminate_destroy(d_->mpv);
    d_->mpv = nullptr;
    return;
  }
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  if (mpvLibrary().render_context_create(&d_->render, d_->mpv, params) < 0) {
    Vorell::logError("player: mpv cannot render in software");
    mpvLibrary().terminate_destroy(d_->mpv);
    d_->mpv = nullptr;
    d_->render = nullptr;
    return;
  }
  mpvLibrary().observe_property(d_->mpv, pauseWatch, "pause", MPV_FORMAT_FLAG);
  mpvLibrary().observe_property(d_->mpv, timeWatch, "time-pos", MPV_FORMAT_DOUBLE);
  // Called on mpv's threads, where calling back into mpv is not allowed, so it only raises a flag
  // and wakes the renderer. A request made before the thread starts is kept in updateAsked.
  mpvLibrary().render_context_set_update_callback(
      d_->render,
      [](void* data) {
        auto* d = static_cast<Private*>(data);
        std::lock_guard guard(d->lock);
        d->updateAsked = true;
        d->wake.notify_one();
      },
      d_.get());
  // Also called from mpv's threads; the events themselves are read later, on the player's thread.
  mpvLibrary().set_wakeup_callback(
      d_->mpv,
      [](void* data) {
        auto* d = static_cast<Private*>(data);
        if (d->eventsQueued.exchange(true)) return;
        MpvPlayer* player = d->owner;
        QMetaObject::invokeMethod(
            player, [player] { player->serveEvents(); }, Qt::QueuedConnection);
      },
      d_.get());
  d_->renderer = std::thread([d = d_.get()] { d->renderLoop(); });
}

// The renderer has to end before its context is freed, and the context has to be freed before the
// core is destroyed. With mpv null no thread was started, so there is nothing to undo.
MpvPlayer::~MpvPlayer() {
  if (!d_->mpv) return;
  mpvLibrary().set_wakeup_callback(d_->mpv, nullptr, nullptr);
  {
    std::lock_guard guard(d_->lock);
    d_->stopping = true;
    d_->wake.notify_one();
  }
  // A frame waiting for its moment is let go by stopping the playback first.
  mpvLibrary().set_property_string(d_->mpv, "pause", "yes");
  const char* stop[] = {"stop", nullptr};
  mpvLibrary().command(d_->mpv, stop);
  d_->renderer.join();
  mpvLibrary().render_context_free(d_->render);
  mpvLibrary().terminate_destroy(d_->mpv);
}

bool MpvPlayer::isWorking() const {
  return d_->mpv != nullptr;
}

std::string MpvPlayer::editList(const Composition& composition) {
  if (composition.spans.empty()) return {};
  const std::string path = composition.source.string();
  std::string list = "edl://";
  for (const auto& span : composition.spans.spans()) {
    if (list.size() > 6) list += ';';
    // The length prefix lets the path hold any character, commas and semicolons too.
    list += '%' + std::to_string(path.size()) + '%' + path + ",start=" + secondsText(span.start) +
            ",length=" + secondsText(span.length());
  }
  return list;
}

// Loading is asynchronous: the clock is held at 0 by seekTarget until mpv shows the first picture,
// and seeks made before the file is loaded replace that target. A composition without stretches or
// without a picture clears the player.
void MpvPlayer::setComposition(const Composition& composition) {
  if (!d_->mpv) return;
  if (composition.spans.empty() || !composition.picture) {
    clear();
    return;
  }
  pause();
  d_->composition = composition;
  d_->loaded = false;
  d_->seekTarget = 0.0;
  d_->time = 0;
  {
    std::lock_guard guard(d_->lock);
    d_->videoSize = shownSize(composition);
    d_->picture = QImage();
  }
  const std::string graph = mixingGraph(composition.sounds.size());
  // The graph and the track choice are set before loadfile, so that the new file starts with them
  // and not with those of the last composition.
  mpvLibrary().set_property_string(d_->mpv, "lavfi-complex", graph.c_str());
  mpvLibrary().set_property_string(d_->mpv, "aid", composition.sounds.empty() ? "no" : "auto");
  const std::string list = editList(composition);
  d_->command({"loadfile", list.c_str(), "replace"});
  emit pictureChanged();
  emit ticked(0);
}

void MpvPlayer::clear() {
  if (!d_->mpv) return;
  pause();
  // With the composition gone, a report of a loaded file that was still queued is ignored in
  // serveEvents.
  d_->composition.reset();
  d_->loaded = false;
  d_->seekTarget.reset();
  d_->time = 0;
  d_->command({"stop"});
  {
    std::lock_guard guard(d_->lock);
    d_->picture = QImage();
  }
  emit pictureChanged();
}

bool MpvPlayer::hasComposition() const {
  return d_->composition.has_value();
}

double MpvPlayer::rate() const {
  return d_->rate;
}

// The rate changes at once, without waiting for mpv; its later pause report finds the same rate
// and changes nothing.
void MpvPlayer::play() {
  if (!d_->mpv || !d_->composition) return;
  mpvLibrary().set_property_string(d_->mpv, "pause", "no");
  setRate(1);
}

void MpvPlayer::pause() {
  if (!d_->mpv) return;
  mpvLibrary().set_property_string(d_->mpv, "pause", "yes");
  setRate(0);
}

// In a composition of 10 s, 12 becomes 10 and -3 becomes 0; NaN and infinities go to 0. The clock
// shows the target at once, and before loading only the last target is kept, to be sent when the
// file is ready.
void MpvPlayer::seek(double seconds) {
  if (!d_->mpv || !d_->composition) return;
  const double length = d_->composition->durationSeconds();
  const double target = std::isfinite(seconds) ? std::clamp(seconds, 0.0, length) : 0.0;
  d_->seekTarget = target;
  d_->time = target;
  if (d_->loaded) d_->issueSeek(target);
  emit ticked(target);
}

// Paused at 2.00 s with 25 frames a second, a step of 1 goes to 2.04 by frame-step, while -1 goes
// to 1.96 by a seek. Longer steps, steps during playback and steps past the end are seeks too.
void MpvPlayer::stepFrames(int count) {
  if (!d_->composition || count == 0) return;
  // Read before pause(), which sets the rate to 0.
  const bool wasPaused = d_->rate == 0;
  pause();
  const double target = currentSeconds() + count * d_->frameSeconds();
  if (count == 1 && wasPaused && d_->loaded && target <= d_->composition->durationSeconds()) {
    // The next frame is decoded on from the one on show; a seek would decode from the key frame.
    // mpv takes commands in turn, so a step after a seek still pending steps from its frame.
    if (d_->seekTarget) {
      // The restart after the pending seek then sets the clock to the stepped time and not to the
      // seek's own.
      d_->seekTarget = target;
    } else {
      d_->time = target;
    }
    d_->command({"frame-step"});
    emit ticked(target);
    return;
  }
  seek(target);
}

double MpvPlayer::currentSeconds() const {
  return d_->seekTarget.value_or(d_->time);
}

QImage MpvPlayer::currentPicture() const {
  std::lock_guard guard(d_->lock);
  return d_->picture;
}

// An empty size returns to the video's own shown size. The picture is redrawn by the renderer, so
// the old one stays until then.
void MpvPlayer::setPictureSize(QSize pixels) {
  std::lock_guard guard(d_->lock);
  if (pixels == d_->wantedSize) return;
  d_->wantedSize = pixels;
  d_->resized = true;
  d_->wake.notify_one();
}

// Adds the frames dropped at output to those dropped by the decoder; a count mpv cannot give stays
// 0.
long long MpvPlayer::droppedFrames() const {
  if (!d_->mpv || !d_->composition) return 0;
  std::int64_t output = 0, decoder = 0;
  mpvLibrary().get_property(d_->mpv, "frame-drop-count", MPV_FORMAT_INT64, &output);
  mpvLibrary().get_property(d_->mpv, "decoder-frame-drop-count", MPV_FORMAT_INT64, &decoder);
  return output + decoder;
}

void MpvPlayer::publishPicture() {
  emit pictureChanged();
}

// Returning early on an equal rate keeps mpv's echoes of play and pause from emitting signals
// twice. The ticker runs only while playing, and the final ticked gives listeners the time at the
// change.
void MpvPlayer::setRate(double rate) {
  if (rate == d_->rate) return;
  d_->rate = rate;
  if (rate != 0) {
    d_->ticker.start();
  } else {
    d_->ticker.stop();
  }
  emit rateChanged(rate);
  emit ticked(currentSeconds());
}

void MpvPlayer::serveEvents() {
  // Cleared before the events are read: one that arrives during the loop then queues another call.
  // Cleared afterwards, its wakeup could be lost.
  d_->eventsQueued = false;
  if (!d_->mpv) return;
  for (;;) {
    // A timeout of 0 returns at once, with MPV_EVENT_NONE when the queue is empty. The event is
    // valid only until the next wait_event call.
    const mpv_event* event = mpvLibrary().wait_event(d_->mpv, 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    switch (event->event_id) {
      // The format is checked before the data is read, because a property that has no value at the
      // moment is reported without data.
      case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event->data);
        if (event->reply_userdata == pauseWatch && property->format == MPV_FORMAT_FLAG) {
          // mpv pauses by itself at the end.
          setRate(*static_cast<const int*>(property->data) ? 0 : 1);
        } else if (event->reply_userdata == timeWatch && property->format == MPV_FORMAT_DOUBLE) {
          // Paused, the time stays where it was put; mpv reports the shown frame's start.
          if (!d_->seekTarget && d_->rate != 0) d_->time = *static_cast<const double*>(property->data);
        }
        break;
      }
      case MPV_EVENT_FILE_LOADED:
        if (!d_->composition) break;
        d_->loaded = true;
        // A target of 0 needs no seek, as the file starts there; its first restart settles the
        // target.
        if (d_->seekTarget && *d_->seekTarget > 0) d_->issueSeek(*d_->seekTarget);
        break;
      case MPV_EVENT_COMMAND_REPLY:
        // Taking the marking bit off leaves the seek's number.
        if (event->reply_userdata & seekReply) d_->seeksTaken = event->reply_userdata & ~seekReply;
        break;
      // With two seeks asked and one taken, a restart belongs to the older seek, so the target
      // stays and the clock does not jump back.
      case MPV_EVENT_PLAYBACK_RESTART:
        // The picture of the last seek is on show (or the file's first, when none was asked).
        if (d_->seekTarget && d_->loaded && d_->seeksTaken == d_->seeksAsked) {
          d_->time = *d_->seekTarget;
          d_->seekTarget.reset();
          emit ticked(d_->time);
        }
        break;
      // Ends caused by a stop or by loading another file are ordinary and are not logged.
      case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event->data);
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
          Vorell::logError(std::string("player: the video could not be played: ") +
                           mpvLibrary().error_string(end->error));
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace VorellPlatform
