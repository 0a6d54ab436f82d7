#pragma once

#include "VorellApp/Interface/PixelCanvas.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <array>
#include <memory>
#include <optional>

namespace Vorell {

// Paints a canvas's rows in two bands at once, the lower one on a helper thread kept for it: a
// frame bound by filling pixels then takes about half its time on two cores. Each band is a
// picture of its own over the same pixels with a painter of its own, so whatever the bands draw
// must only be read while they paint (no lazily made caches, no fonts: text goes in as pixels).
class RowBands {
public:
  RowBands();
  ~RowBands();
  RowBands(const RowBands&) = delete;
  RowBands& operator=(const RowBands&) = delete;

  struct Band {
    // Open over the band's rows alone, clipped to them and to the canvas's clip.
    QPainter& painter;
    // From the view's points to the painter's coordinates, the band's own pixels: set a view
    // transform `onView` as `onView * toPainter`.
    QTransform toPainter;
    // The canvas limited to the band's rows (its pixels counted over the whole canvas, as before).
    PixelCanvas& canvas;
  };

  // Calls `paintBand` for each band of the canvas's clip and returns once all are painted. The
  // rows go in one band, on the calling thread, when the machine runs one thread at a time or the
  // clip is small. Not reentrant; from one thread at a time.
  template <typename PaintBand>
  void paint(const PixelCanvas& canvas, QPainter::RenderHints hints, PaintBand&& paintBand) {
    paintWith(canvas, hints, &paintBand, [](void* context, Band& band) { (*static_cast<PaintBand*>(context))(band); });
  }

  // How many bands the last paint used, for checks.
  int lastBandCount() const { return lastBands_; }

private:
  using Call = void (*)(void*, Band&);
  void paintWith(const PixelCanvas& canvas, QPainter::RenderHints hints, void* context, Call call);
  void paintBand(int index, QPainter::RenderHints hints, void* context, Call call);

  struct Helper;
  std::unique_ptr<Helper> helper_;
  struct Part {
    int top = 0;
    int rows = 0;
    std::optional<PixelCanvas> canvas;
    // Kept from frame to frame while the canvas's pixels stay where they are.
    QImage picture;
  };
  std::array<Part, 2> parts_;
  int lastBands_ = 0;
};

}  // namespace Vorell
