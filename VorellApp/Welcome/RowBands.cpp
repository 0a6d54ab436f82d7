/*
 * Splits a canvas's clip into an upper and a lower band and paints both at once. paintWith() fills
 * parts_, hands band 1 to the helper thread, paints band 0 itself and waits. Both threads go
 * through paintBand(), each using only its own part, so parts_ needs no lock while they paint.
 */
#include "VorellApp/Welcome/RowBands.h"

#include <QThread>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Vorell {

namespace {

// Fewer pixels than this are quicker painted at once than handed over.
constexpr long long smallestSplit = 256 * 256;

}  // namespace

// One thread kept waiting for the lower band, so that no frame starts a thread.
struct RowBands::Helper {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  // The lower band's painting, set while the helper waits.
  RowBands* owner = nullptr;
  QPainter::RenderHints hints;
  void* context = nullptr;
  Call call = nullptr;
  // True from start() until the band is painted; meanwhile the fields above must not change, as
  // the helper reads them without the lock.
  bool working = false;
  bool stopping = false;
  // Declared last, so that the mutex, conditions and flags exist before run() starts using them.
  std::thread thread;

  Helper() : thread([this] { run(); }) {}
  ~Helper() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    thread.join();
  }
  void start(RowBands* bands, QPainter::RenderHints bandHints, void* bandContext, Call bandCall) {
    {
      std::lock_guard lock(mutex);
      owner = bands;
      hints = bandHints;
      context = bandContext;
      call = bandCall;
      working = true;
    }
    wake.notify_one();
  }
  void waitUntilDone() {
    std::unique_lock lock(mutex);
    finished.wait(lock, [this] { return !working; });
  }
  void run() {
    std::unique_lock lock(mutex);
    while (true) {
      wake.wait(lock, [this] { return working || stopping; });
      // Work goes before stopping: a band already handed over is painted before the thread ends.
      if (!working) return;
      lock.unlock();
      owner->paintBand(1, hints, context, call);
      lock.lock();
      working = false;
      finished.notify_one();
    }
  }
};

RowBands::RowBands() = default;

RowBands::~RowBands() = default;

void RowBands::paintWith(const PixelCanvas& canvas, QPainter::RenderHints hints, void* context, Call call) {
  const QRect rows = canvas.clip().boundingRect();
  lastBands_ = 0;
  if (rows.isEmpty()) return;
  // A clip of 1920 by 1080 has 2,073,600 pixels and is split; one of 200 by 200 has 40,000, below
  // the 65,536 needed.
  const bool split = static_cast<long long>(rows.width()) * rows.height() >= smallestSplit && rows.height() >= 2 &&
                     QThread::idealThreadCount() > 1;
  // Rows 10 to 20 split at 15, giving 5 rows above and 6 below. Unsplit, the middle is 21 and the
  // second part gets no rows.
  const int middle = split ? rows.top() + rows.height() / 2 : rows.bottom() + 1;
  parts_[0].top = rows.top();
  parts_[0].rows = middle - rows.top();
  parts_[1].top = middle;
  parts_[1].rows = rows.bottom() + 1 - middle;
  lastBands_ = split ? 2 : 1;
  for (int index = 0; index < lastBands_; ++index) {
    Part& part = parts_[static_cast<std::size_t>(index)];
    part.canvas = canvas.limitedTo(QRect(rows.left(), part.top, rows.width(), part.rows));
    // The band's picture over the canvas's rows, made again only when they move.
    const uchar* bits = canvas.bits_ + part.top * canvas.bytesPerLine_;
    if (part.picture.constBits() != bits || part.picture.size() != QSize(canvas.width_, part.rows) ||
        part.picture.bytesPerLine() != canvas.bytesPerLine_ || part.picture.format() != canvas.format_) {
      part.picture = canvas.rowsPicture(part.top, part.rows);
    }
  }
  if (!split) {
    paintBand(0, hints, context, call);
    return;
  }
  if (!helper_) helper_ = std::make_unique<Helper>();
  helper_->start(this, hints, context, call);
  paintBand(0, hints, context, call);
  // The helper still uses the caller's callable through context, so returning earlier would leave
  // it a dangling pointer.
  helper_->waitUntilDone();
}

void RowBands::paintBand(int index, QPainter::RenderHints hints, void* context, Call call) {
  Part& part = parts_[static_cast<std::size_t>(index)];
  if (part.picture.isNull() || !part.canvas) return;
  QPainter painter(&part.picture);
  painter.setRenderHints(hints);
  // The band's picture starts at its own row 0: with a top of 540, canvas row 600 is painted at
  // row 60.
  const QTransform toBand = QTransform::fromTranslate(0, -part.top);
  painter.setClipRegion(toBand.map(part.canvas->clip()));
  Band band{painter, part.canvas->fromView() * toBand, *part.canvas};
  call(context, band);
}

}  // namespace Vorell
