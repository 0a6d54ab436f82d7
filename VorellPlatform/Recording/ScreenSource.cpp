#include "VorellPlatform/Recording/ScreenSource.h"

#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/SharedSegment.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Capture/X11Reply.h"
#include "VorellPlatform/Media/FFmpegHandles.h"
#include "VorellPlatform/Process/PictureMemory.h"
#include "VorellPlatform/Recording/HostClock.h"
#include "VorellPlatform/Recording/WindowsBeneath.h"

#include <pthread.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace VorellPlatform {

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
// Pictures whose memory waits to be used again; more go back to the system.
constexpr std::size_t spareFrameMemory = 4;

std::int64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * nanosecondsPerSecond + now.tv_nsec;
}

void sleepUntil(std::int64_t nanoseconds) {
  const timespec until{static_cast<time_t>(nanoseconds / nanosecondsPerSecond),
                       static_cast<long>(nanoseconds % nanosecondsPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
}

// Pictures of one size whose memory is used again once every copy of a picture is gone:
// fresh screen-sized memory at every frame would cost thousands of page faults each time.
class FrameMemory : public std::enable_shared_from_this<FrameMemory> {
public:
  explicit FrameMemory(Vorell::PixelSize size) : size_(size) {}

  std::optional<QImage> picture() {
    std::unique_ptr<PictureMemory> memory;
    {
      std::lock_guard guard(lock_);
      if (!spare_.empty()) {
        memory = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    const auto bytesPerLine = static_cast<std::size_t>(size_.width) * 4;
    if (!memory) memory = PictureMemory::make(bytesPerLine * static_cast<std::size_t>(size_.height));
    if (!memory) return std::nullopt;
    auto* pixels = memory->data();
    auto* loan = new Loan{shared_from_this(), std::move(memory)};
    return QImage(pixels, static_cast<int>(size_.width), static_cast<int>(size_.height),
                  static_cast<qsizetype>(bytesPerLine), QImage::Format_RGB32, &FrameMemory::giveBack, loan);
  }

private:
  struct Loan {
    std::shared_ptr<FrameMemory> owner;
    std::unique_ptr<PictureMemory> memory;
  };

  // Called by whichever thread lets go of the last copy of a picture.
  static void giveBack(void* given) {
    std::unique_ptr<Loan> loan(static_cast<Loan*>(given));
    std::lock_guard guard(loan->owner->lock_);
    if (loan->owner->spare_.size() < spareFrameMemory) loan->owner->spare_.push_back(std::move(loan->memory));
  }

  Vorell::PixelSize size_;
  std::mutex lock_;
  std::vector<std::unique_ptr<PictureMemory>> spare_;
};

// Shared-memory segments of one size, each lent out as a picture that the server has read the
// area into, and taken back once every copy of the picture is gone: the frame goes on to the
// movie without being copied, as the server left it.
class SegmentPool : public std::enable_shared_from_this<SegmentPool> {
public:
  SegmentPool(std::shared_ptr<X11Display> display, std::size_t size) : display_(std::move(display)), size_(size) {}

  std::unique_ptr<SharedSegment> take() {
    {
      std::lock_guard guard(lock_);
      if (!spare_.empty()) {
        auto segment = std::move(spare_.back());
        spare_.pop_back();
        return segment;
      }
    }
    return SharedSegment::make(display_, size_);
  }

  void giveBack(std::unique_ptr<SharedSegment> segment) {
    std::lock_guard guard(lock_);
    if (spare_.size() < spareFrameMemory) spare_.push_back(std::move(segment));
  }

  // The segment's pixels as a picture of the given size; the segment comes back when it goes.
  QImage picture(std::unique_ptr<SharedSegment> segment, int width, int height) {
    auto* pixels = static_cast<std::uint8_t*>(segment->memory());
    auto* loan = new Loan{shared_from_this(), std::move(segment)};
    return QImage(pixels, width, height, static_cast<qsizetype>(width) * 4, QImage::Format_RGB32,
                  &SegmentPool::returned, loan);
  }

private:
  struct Loan {
    std::shared_ptr<SegmentPool> owner;
    std::unique_ptr<SharedSegment> segment;
  };

  static void returned(void* given) {
    std::unique_ptr<Loan> loan(static_cast<Loan*>(given));
    loan->owner->giveBack(std::move(loan->segment));
  }

  std::shared_ptr<X11Display> display_;
  std::size_t size_;
  std::mutex lock_;
  std::vector<std::unique_ptr<SharedSegment>> spare_;
};

bool offersExtension(xcb_connection_t* connection, xcb_extension_t* extension) {
  const auto* data = xcb_get_extension_data(connection, extension);
  return data && data->present;
}

// Blends the pointer's premultiplied picture over the area's pixels where it stands.
void drawPointer(const xcb_xfixes_get_cursor_image_reply_t& cursor, std::uint32_t* pixels, const QRect& area) {
  const auto* image = xcb_xfixes_get_cursor_image_cursor_image(&cursor);
  const int left = cursor.x - cursor.xhot - area.x();
  const int top = cursor.y - cursor.yhot - area.y();
  for (int row = std::max(0, -top); row < cursor.height && top + row < area.height(); ++row) {
    std::uint32_t* line = pixels + static_cast<std::ptrdiff_t>(top + row) * area.width();
    for (int column = std::max(0, -left); column < cursor.width && left + column < area.width(); ++column) {
      const std::uint32_t source = image[row * cursor.width + column];
      const std::uint32_t alpha = source >> 24;
      if (alpha == 0) continue;
      std::uint32_t& target = line[left + column];
      std::uint32_t blended = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t over = (source >> shift) & 0xff;
        const std::uint32_t under = (target >> shift) & 0xff;
        blended |= std::min<std::uint32_t>(255, over + under * (255 - alpha) / 255) << shift;
      }
      target = (target & 0xff000000) | blended;
    }
  }
}

}  // namespace

struct ScreenSource::Private {
  std::shared_ptr<X11Display> display;
  Settings settings;
  FrameHandler onFrame;
  FailureHandler onFailure;

  xcb_connection_t* connection = nullptr;
  // Pictures of the area's own size are read into segments lent out with the frames; a picture
  // to be scaled is read into the one segment kept for the whole take.
  std::shared_ptr<SegmentPool> pool;
  std::unique_ptr<SharedSegment> reading;
  std::unique_ptr<SharedSegment> segment;
  // Without shared memory (a server on another machine) each read comes in a reply.
  X11Reply<xcb_get_image_reply_t> plainReply;
  bool readsPointer = false;
  bool scales = false;
  FFmpeg::Scaler scaler;
  FFmpeg::Frame scaleFrom{av_frame_alloc()};
  FFmpeg::Frame scaleTo{av_frame_alloc()};
  std::shared_ptr<FrameMemory> memory;
  std::optional<QImage> last;

  // The parts to leave out, in root pixels, and the windows that make them, as last told; and,
  // in the area's pixels, where the picture last handed on shows no panel.
  std::mutex leftOutLock;
  QRegion leftOut;
  std::set<std::uint32_t> leftOutWindows;
  QRegion clean;
  QRegion coveredBefore;
  QImage under;
  // This tick's parts to leave out, in the area's pixels, and those filled from `under`.
  QRegion covered;
  QRegion filled;
  std::set<std::uint32_t> coveringWindows;
  std::unique_ptr<WindowsBeneath> beneath;
  // Where this tick's frame would show a panel because the window under it is not painted yet,
  // and how many ticks the first frame was held back for that.
  QRegion unknown;
  int heldBack = 0;

  std::shared_ptr<std::atomic<int>> inFlight = std::make_shared<std::atomic<int>>(0);
  std::atomic<std::size_t> skipped = 0;
  std::atomic<std::size_t> late = 0;
  // Ticks by how late the thread woke for them, in tenths of a millisecond, the last bucket
  // holding all later ones; the worst, in nanoseconds. The thread's own until it ends.
  std::array<std::uint32_t, 2000> wakeLateness{};
  std::int64_t worstLateness = 0;
  std::atomic<bool> stopping = false;
  std::thread thread;

  std::string lostReason(const xcb_generic_error_t* error) const {
    if (xcb_connection_has_error(connection)) return "the connection to the X server was closed";
    if (error) return "the X server refused to read the area (error " + std::to_string(error->error_code) + ")";
    return "the X server gave no picture of the area";
  }

  std::optional<std::string> prepare() {
    connection = display->connection();
    const auto* screen = display->screen();
    const auto& area = settings.rootPixels;
    if (area.isEmpty() || !QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels).contains(area)) {
      return std::string("the area lies outside the screen");
    }
    const auto& output = settings.outputSize;
    if (output.width < 1 || output.height < 1 || settings.frameRate < 1) {
      return std::string("the video size or frame rate cannot be recorded");
    }
    // Pixels are read as 32-bit words in this machine's order, the padding byte made opaque.
    bool readable = xcb_get_setup(connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
                    (screen->root_depth == 24 || screen->root_depth == 32);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
      if (it.data->depth == screen->root_depth && it.data->bits_per_pixel != 32) readable = false;
    }
    if (!readable) return std::string("the screen's pixel format cannot be read");

    if (offersExtension(connection, &xcb_shm_id)) {
      X11Reply<xcb_shm_query_version_reply_t> version(
          xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
      const auto bytes = static_cast<std::size_t>(area.width()) * area.height() * 4;
      const bool scaling = output.width != area.width() || output.height != area.height();
      if (version && scaling) segment = SharedSegment::make(display, bytes);
      if (version && !scaling) pool = std::make_shared<SegmentPool>(display, bytes);
    }
    if (settings.showsCursor && offersExtension(connection, &xcb_xfixes_id)) {
      X11Reply<xcb_xfixes_query_version_reply_t> version(
          xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
      readsPointer = version != nullptr;
    }
    scales = output.width != area.width() || output.height != area.height();
    if (scales) {
      // Area averaging keeps thin lines and text readable when a picture shrinks.
      scaler = FFmpeg::threadedScaler(area.width(), area.height(), AV_PIX_FMT_BGR0, static_cast<int>(output.width),
                                      static_cast<int>(output.height), AV_PIX_FMT_BGRA, SWS_AREA);
      if (!scaler || !scaleFrom || !scaleTo) return std::string("the picture cannot be scaled to the video's size");
    }
    memory = std::make_shared<FrameMemory>(output);
    if (auto problem = read(); std::holds_alternative<std::string>(problem)) return std::get<std::string>(problem);
    return std::nullopt;
  }

  // The area's pixels as the server has them now, or why there are none.
  std::variant<std::uint32_t*, std::string> read() {
    const auto& area = settings.rootPixels;
    xcb_generic_error_t* error = nullptr;
    if (pool && !reading) {
      reading = pool->take();
      if (!reading) return std::string("no shared memory is left for the pictures");
    }
    if (SharedSegment* into = pool ? reading.get() : segment.get()) {
      auto cookie =
          xcb_shm_get_image(connection, display->root(), static_cast<std::int16_t>(area.x()),
                            static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                            static_cast<std::uint16_t>(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, into->id(), 0);
      X11Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection, cookie, &error));
      X11Reply<xcb_generic_error_t> refusal(error);
      if (!reply) return lostReason(error);
      return static_cast<std::uint32_t*>(into->memory());
    }
    auto cookie =
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, display->root(), static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), ~0u);
    plainReply.reset(xcb_get_image_reply(connection, cookie, &error));
    X11Reply<xcb_generic_error_t> refusal(error);
    const auto bytes = static_cast<std::size_t>(area.width()) * area.height() * 4;
    if (!plainReply || static_cast<std::size_t>(xcb_get_image_data_length(plainReply.get())) < bytes) {
      return lostReason(error);
    }
    return reinterpret_cast<std::uint32_t*>(xcb_get_image_data(plainReply.get()));
  }

  // The picture before as read, of the area's size, while the memory still holds it; none when
  // it is gone. A picture to be scaled is read into the one segment again and again.
  const std::uint8_t* previousPixels() const {
    if (!last) return nullptr;
    if (!scales) return last->constBits();
    return segment ? static_cast<const std::uint8_t*>(segment->memory()) : nullptr;
  }

  static void copyRect(const QRect& rect, const std::uint8_t* from, std::uint8_t* to, qsizetype line) {
    for (int row = rect.top(); row <= rect.bottom(); ++row) {
      std::memcpy(to + row * line + static_cast<qsizetype>(rect.left()) * 4,
                  from + row * line + static_cast<qsizetype>(rect.left()) * 4,
                  static_cast<std::size_t>(rect.width()) * 4);
    }
  }

  // Before a read: keeps what lay under the parts that came over the area since the picture
  // before showed it, while that picture is still at hand.
  void keepUnder() {
    const auto& area = settings.rootPixels;
    const QRect whole(QPoint(0, 0), area.size());
    {
      std::lock_guard guard(leftOutLock);
      covered = leftOut.translated(-area.topLeft()) & whole;
      coveringWindows = leftOutWindows;
    }
    const auto* previous = previousPixels();
    filled = previous ? covered & clean : QRegion();
    if (!filled.isEmpty() && under.size() != area.size()) {
      under = QImage(area.size(), QImage::Format_RGB32);
      if (under.isNull()) filled = QRegion();
    }
    for (const QRect& rect : filled - coveredBefore) copyRect(rect, previous, under.bits(), under.bytesPerLine());
  }

  // After a read: paints the parts to leave out as the screen would show them without the
  // panels, from the windows under them; where no window lies, what lay there before they came
  // stands in; what nothing has shown stays as read, and is not taken as clean. Done before the
  // pointer is drawn in and before the picture is scaled, so the parts are the area's pixels.
  void leaveOut(std::uint32_t* pixels) {
    const auto& area = settings.rootPixels;
    const QRect whole(QPoint(0, 0), area.size());
    unknown = QRegion();
    if (covered.isEmpty()) {
      clean = whole;
      coveredBefore = QRegion();
      return;
    }
    // The windows are read while the pixels are still the screen's.
    std::optional<WindowsBeneath::Reading> windows;
    if (!coveringWindows.empty()) {
      if (!beneath) beneath = std::make_unique<WindowsBeneath>(display);
      windows = beneath->read(covered.translated(area.topLeft()), coveringWindows, pixels, area);
    }
    for (const QRect& rect : filled) {
      copyRect(rect, under.constBits(), reinterpret_cast<std::uint8_t*>(pixels), under.bytesPerLine());
    }
    QRegion painted;
    if (windows) {
      windows->paintInto(pixels, area);
      painted = windows->painted().translated(-area.topLeft());
      unknown = windows->stale().translated(-area.topLeft()) - filled;
    }
    clean = (QRegion(whole) - covered) | filled | painted;
    coveredBefore = filled;
  }

  // Whether to hand on nothing of this tick: before the first frame, while a window under a
  // panel has not been painted again since it was redirected, for at most half a second. A take
  // begins a moment later rather than with the panel in it.
  bool holdsBack() {
    if (last || unknown.isEmpty() || heldBack >= std::max(1, settings.frameRate / 2)) return false;
    ++heldBack;
    return true;
  }

  // Asked for with the picture, so both come in one wait of the thread.
  std::optional<xcb_xfixes_get_cursor_image_cookie_t> askForPointer() {
    if (!readsPointer) return std::nullopt;
    return xcb_xfixes_get_cursor_image(connection);
  }

  void forgetPointer(const std::optional<xcb_xfixes_get_cursor_image_cookie_t>& cookie) {
    if (cookie) xcb_discard_reply(connection, cookie->sequence);
  }

  void addPointer(const std::optional<xcb_xfixes_get_cursor_image_cookie_t>& cookie, std::uint32_t* pixels) {
    if (!cookie) return;
    X11Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        xcb_xfixes_get_cursor_image_reply(connection, *cookie, nullptr));
    if (cursor) drawPointer(*cursor, pixels, settings.rootPixels);
  }

  void noteLateness(std::int64_t nanoseconds) {
    const auto bucket =
        std::clamp<std::int64_t>(nanoseconds / 100'000, 0, static_cast<std::int64_t>(wakeLateness.size()) - 1);
    ++wakeLateness[static_cast<std::size_t>(bucket)];
    worstLateness = std::max(worstLateness, nanoseconds);
  }

  Lateness latenessSoFar() const {
    std::uint64_t total = 0;
    for (const auto count : wakeLateness) total += count;
    Lateness result;
    if (total == 0) return result;
    const auto at = [&](double share) {
      const auto wanted = static_cast<std::uint64_t>(std::ceil(share * static_cast<double>(total)));
      std::uint64_t seen = 0;
      for (std::size_t bucket = 0; bucket < wakeLateness.size(); ++bucket) {
        seen += wakeLateness[bucket];
        if (seen >= std::max<std::uint64_t>(1, wanted)) return static_cast<double>(bucket) * 1e-4;
      }
      return static_cast<double>(wakeLateness.size() - 1) * 1e-4;
    };
    result.median = at(0.5);
    result.ninetyNinth = at(0.99);
    result.worst = static_cast<double>(worstLateness) / 1e9;
    return result;
  }

  // Whether the area's pixels are those of the picture last handed on, the fourth byte left
  // out. Each row is compared whole, which the compiler turns into wide instructions.
  bool unchanged(const std::uint32_t* pixels) const {
    if (!last) return false;
    const int width = settings.rootPixels.width();
    for (int row = 0; row < settings.rootPixels.height(); ++row) {
      const std::uint32_t* now = pixels + static_cast<std::ptrdiff_t>(row) * width;
      const auto* before = reinterpret_cast<const std::uint32_t*>(last->constScanLine(row));
      std::uint32_t difference = 0;
      for (int column = 0; column < width; ++column) difference |= now[column] ^ before[column];
      if ((difference & 0x00ffffffu) != 0) return false;
    }
    return true;
  }

  static bool samePicture(const QImage& first, const QImage& second) {
    const auto rowBytes = static_cast<std::size_t>(first.width()) * 4;
    for (int row = 0; row < first.height(); ++row) {
      if (std::memcmp(first.constScanLine(row), second.constScanLine(row), rowBytes) != 0) return false;
    }
    return true;
  }

  // The frame for pixels read at a moment; none when no memory could be had for it.
  std::optional<Frame> frameOf(std::uint32_t* pixels, double readAt) {
    const auto& area = settings.rootPixels;
    Frame frame;
    frame.hostSeconds = readAt;
    if (!scales && unchanged(pixels)) {
      frame.image = *last;
      frame.complete = false;
      return frame;
    }
    if (pool) {
      // The segment goes with the frame; the next tick takes another.
      frame.image = pool->picture(std::move(reading), area.width(), area.height());
      last = frame.image;
      return frame;
    }
    auto picture = memory->picture();
    if (!picture) return std::nullopt;
    if (!scales) {
      const auto count = static_cast<std::size_t>(area.width()) * area.height();
      auto* target = reinterpret_cast<std::uint32_t*>(picture->bits());
      for (std::size_t index = 0; index < count; ++index) target[index] = pixels[index] | 0xff000000u;
    } else {
      const bool wrapped = FFmpeg::wrapPixels(scaleFrom.get(), reinterpret_cast<std::uint8_t*>(pixels), area.width(),
                                              area.height(), area.width() * 4, AV_PIX_FMT_BGR0) &&
                           FFmpeg::wrapPixels(scaleTo.get(), picture->bits(), picture->width(), picture->height(),
                                              static_cast<int>(picture->bytesPerLine()), AV_PIX_FMT_BGRA);
      const bool scaled = wrapped && sws_scale_frame(scaler.get(), scaleTo.get(), scaleFrom.get()) >= 0;
      av_frame_unref(scaleFrom.get());
      av_frame_unref(scaleTo.get());
      if (!scaled) return std::nullopt;
      if (last && samePicture(*last, *picture)) {
        frame.image = *last;
        frame.complete = false;
        return frame;
      }
    }
    last = *picture;
    frame.image = std::move(*picture);
    return frame;
  }

  std::shared_ptr<void> takePlace() {
    inFlight->fetch_add(1);
    auto counter = inFlight;
    return std::shared_ptr<void>(counter.get(), [counter](void*) { counter->fetch_sub(1); });
  }

  bool displayGone() {
    if (!settings.displayID) return false;
    const auto monitors = currentMonitors(*display);
    return std::none_of(monitors.begin(), monitors.end(),
                        [&](const Vorell::Monitor& monitor) { return monitor.id == *settings.displayID; });
  }

  void run() {
    pthread_setname_np(pthread_self(), "screen-source");
    bool panelsAtStart = false;
    {
      std::lock_guard guard(leftOutLock);
      panelsAtStart = !leftOutWindows.empty();
    }
    if (panelsAtStart) {
      beneath = std::make_unique<WindowsBeneath>(display);
      beneath->prepare();
    }
    const std::int64_t period = nanosecondsPerSecond / settings.frameRate;
    std::int64_t next = monotonicNanoseconds();
    std::int64_t nextDisplayCheck = next + nanosecondsPerSecond;
    while (!stopping) {
      sleepUntil(next);
      if (stopping) return;
      const std::int64_t now = monotonicNanoseconds();
      noteLateness(now - next);
      // A thread that woke a whole period late gives up the ticks it missed.
      if (now - next >= period) {
        const auto missed = (now - next) / period;
        skipped += static_cast<std::size_t>(missed);
        late += static_cast<std::size_t>(missed);
        next += missed * period;
      }
      next += period;
      if (now >= nextDisplayCheck) {
        nextDisplayCheck = now + nanosecondsPerSecond;
        if (displayGone()) {
          onFailure("the display being recorded is no longer connected");
          return;
        }
      }
      if (inFlight->load() >= framesInFlight) {
        ++skipped;
        continue;
      }
      const double readAt = hostSeconds();
      keepUnder();
      const auto pointer = askForPointer();
      auto pixels = read();
      if (auto* reason = std::get_if<std::string>(&pixels)) {
        forgetPointer(pointer);
        onFailure(*reason);
        return;
      }
      leaveOut(std::get<std::uint32_t*>(pixels));
      if (holdsBack()) {
        forgetPointer(pointer);
        plainReply.reset();
        ++skipped;
        continue;
      }
      addPointer(pointer, std::get<std::uint32_t*>(pixels));
      auto frame = frameOf(std::get<std::uint32_t*>(pixels), readAt);
      plainReply.reset();
      if (!frame) {
        ++skipped;
        continue;
      }
      frame->place = takePlace();
      onFrame(std::move(*frame));
    }
  }
};

ScreenSource::ScreenSource(std::unique_ptr<Private> d) : d_(std::move(d)) {}

ScreenSource::~ScreenSource() {
  stop();
}

std::variant<std::unique_ptr<ScreenSource>, std::string> ScreenSource::start(std::shared_ptr<X11Display> display,
                                                                             Settings settings, FrameHandler onFrame,
                                                                             FailureHandler onFailure) {
  if (!display) return std::string("there is no X display");
  auto d = std::make_unique<Private>();
  d->display = std::move(display);
  d->settings = settings;
  d->leftOut = settings.leftOut;
  d->leftOutWindows = settings.leftOutWindows;
  d->onFrame = std::move(onFrame);
  d->onFailure = std::move(onFailure);
  if (auto problem = d->prepare()) return *problem;
  auto* self = d.get();
  d->thread = std::thread([self] { self->run(); });
  return std::unique_ptr<ScreenSource>(new ScreenSource(std::move(d)));
}

void ScreenSource::stop() {
  d_->stopping = true;
  if (d_->thread.joinable()) d_->thread.join();
  d_->beneath.reset();
}

void ScreenSource::setLeftOut(const QRegion& rootPixels, std::set<std::uint32_t> windows) {
  std::lock_guard guard(d_->leftOutLock);
  d_->leftOut = rootPixels;
  d_->leftOutWindows = std::move(windows);
}

std::size_t ScreenSource::skippedCount() const {
  return d_->skipped;
}

std::size_t ScreenSource::lateCount() const {
  return d_->late;
}

ScreenSource::Lateness ScreenSource::lateness() const {
  return d_->latenessSoFar();
}

}  // namespace VorellPlatform
