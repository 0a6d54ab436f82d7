#include "VorellPlatform/Capture/ScreenGrabber.h"

#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/SharedSegment.h"
#include "VorellCore/Capture/ScreenLayout.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Capture/X11Reply.h"
#include "VorellPlatform/Capture/X11Windows.h"
#include "VorellPlatform/Process/PictureMemory.h"
#include "VorellPlatform/Process/SpareMemory.h"

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>

namespace VorellPlatform {

namespace {

using Vorell::CaptureError;
using Vorell::CaptureFailure;
using Vorell::CaptureTarget;

// Windows below a hidden one repaint on their own time; this is long enough for a
// client that answers its expose events promptly.
constexpr auto repaintPause = std::chrono::milliseconds(50);
// How long a window manager may take to take down the frame of a hidden window.
constexpr auto frameWait = std::chrono::milliseconds(250);
// A plain grab asks for bands of at most this many bytes, this many requests ahead. The
// answers stay below the size from which the C library maps every allocation fresh from
// the system, so they land in memory it hands out again and again, even in the first
// capture; enough are asked ahead that the server always has the next one to answer.
constexpr std::size_t bandBytes = std::size_t{120} << 10;
constexpr int bandsAhead = 8;

struct PixelLayout {
  int bitsPerPixel = 0;
  int scanlinePad = 0;
};

PixelLayout layoutForDepth(xcb_connection_t* connection, int depth) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == depth) return PixelLayout{it.data->bits_per_pixel, it.data->scanline_pad};
  }
  return {};
}

// How the server's pixels become Qt's: 32 bits a pixel in the server's byte order; depth 24
// has a padding byte that is made opaque, depth 32 carries premultiplied alpha. None for a
// pixel format we do not read.
struct PixelFix {
  bool swap = false;
  std::uint32_t opaque = 0;

  // Plain loops over whole pixels, which vectorise.
  void apply(std::uint32_t* pixels, std::size_t count) const {
    if (swap) {
      for (std::size_t index = 0; index < count; ++index) pixels[index] = __builtin_bswap32(pixels[index]);
    }
    if (opaque != 0) {
      for (std::size_t index = 0; index < count; ++index) pixels[index] |= opaque;
    }
  }
  void copy(const std::uint32_t* from, std::uint32_t* to, std::size_t count) const {
    if (swap) {
      for (std::size_t index = 0; index < count; ++index) to[index] = __builtin_bswap32(from[index]) | opaque;
    } else {
      for (std::size_t index = 0; index < count; ++index) to[index] = from[index] | opaque;
    }
  }
};

std::optional<PixelFix> pixelFix(xcb_connection_t* connection, int depth) {
  if (layoutForDepth(connection, depth).bitsPerPixel != 32 || (depth != 24 && depth != 32)) return std::nullopt;
  return PixelFix{xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST,
                  depth == 32 ? 0u : 0xff000000u};
}

// A picture over pixels already in Qt's order; `release` frees their memory once the
// picture (and every copy sharing its pixels) is gone, and at once when no picture can be
// made.
std::optional<QImage> pictureOf(std::uint8_t* data, std::size_t size, int width, int height, int depth,
                                std::function<void()> release) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  if (size < rowBytes * static_cast<std::size_t>(height)) {
    release();
    return std::nullopt;
  }
  auto* owner = new std::function<void()>(std::move(release));
  QImage picture(
      data, width, height, static_cast<qsizetype>(rowBytes),
      depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32,
      [](void* info) {
        auto* releaseMemory = static_cast<std::function<void()>*>(info);
        (*releaseMemory)();
        delete releaseMemory;
      },
      owner);
  if (picture.isNull()) {
    (*owner)();
    delete owner;
    return std::nullopt;
  }
  return picture;
}

// Makes a picture of a Z-pixmap image in place, in the memory it arrived in.
std::optional<QImage> pictureInPlace(xcb_connection_t* connection, std::uint8_t* data, std::size_t size, int width,
                                     int height, int depth, std::function<void()> release) {
  const auto fix = pixelFix(connection, depth);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (!fix || size < pixels * 4) {
    release();
    return std::nullopt;
  }
  // The server's memory is aligned for whole pixels.
  fix->apply(reinterpret_cast<std::uint32_t*>(data), pixels);
  return pictureOf(data, size, width, height, depth, std::move(release));
}

bool fitsRequest(const QRect& area) {
  return area.width() > 0 && area.height() > 0 && area.width() <= 32767 && area.height() <= 32767 &&
         area.x() >= -32768 && area.y() >= -32768 && area.x() <= 32767 && area.y() <= 32767;
}

}  // namespace

struct ScreenGrabber::Private {
  std::shared_ptr<X11Display> display;
  std::shared_ptr<SpareMemory> spare = SpareMemory::shared();
  bool sharedMemory = false;

  // Each grab gets a segment of its own, handed over with the picture: the pixels are
  // never copied, and no screen-sized memory stays behind once the picture is written.
  // Making a segment costs far more than the grab, which is why captures ask for plain
  // requests.
  std::optional<QImage> grabShared(std::uint32_t drawable, const QRect& area, int depth) {
    const std::size_t size = static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()) * 4;
    // Gone with the last picture that lives in it.
    std::shared_ptr<SharedSegment> segment = SharedSegment::make(display, size);
    if (!segment) return std::nullopt;
    auto* connection = display->connection();
    auto cookie =
        xcb_shm_get_image(connection, drawable, static_cast<std::int16_t>(area.x()),
                          static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                          static_cast<std::uint16_t>(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id(), 0);
    X11Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection, cookie, nullptr));
    if (!reply) return std::nullopt;
    auto* pixels = static_cast<std::uint8_t*>(segment->memory());
    return pictureInPlace(connection, pixels, std::min<std::size_t>(reply->size, segment->size()), area.width(),
                          area.height(), depth, [segment]() mutable { segment.reset(); });
  }

  // The area is asked for in bands of rows, a few requests ahead, and each band is copied
  // into memory of the picture's own as it arrives. One screen-sized answer would arrive in
  // fresh memory whose thousands of first-touch page faults cost far more than the copy.
  std::optional<QImage> grabPlain(std::uint32_t drawable, const QRect& area) {
    auto* connection = display->connection();
    const int width = area.width();
    const int height = area.height();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const int bandRows = std::max(1, static_cast<int>(bandBytes / rowBytes));
    const int bands = (height + bandRows - 1) / bandRows;
    const auto ask = [&](int band) {
      const int top = band * bandRows;
      return xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(area.x()),
                           static_cast<std::int16_t>(area.y() + top), static_cast<std::uint16_t>(width),
                           static_cast<std::uint16_t>(std::min(bandRows, height - top)), ~0u);
    };
    std::deque<xcb_get_image_cookie_t> asked;
    int next = 0;
    for (; next < std::min(bands, bandsAhead); ++next) asked.push_back(ask(next));
    xcb_flush(connection);

    std::shared_ptr<PictureMemory> memory = spare->take(rowBytes * static_cast<std::size_t>(height));
    std::optional<PixelFix> fix;
    int depth = 0;
    for (int band = 0; band < bands; ++band) {
      X11Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection, asked.front(), nullptr));
      asked.pop_front();
      if (next < bands) {
        asked.push_back(ask(next++));
        xcb_flush(connection);
      }
      const int rows = std::min(bandRows, height - band * bandRows);
      if (band == 0 && reply) {
        depth = reply->depth;
        fix = pixelFix(connection, depth);
      }
      const bool whole = reply && reply->depth == depth &&
                         static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) >= rowBytes * rows;
      if (!memory || !fix || !whole) {
        // The rest is still read, so that no answer is left for the next request to meet.
        for (const auto& cookie : asked) xcb_discard_reply(connection, cookie.sequence);
        spare->keep(std::move(memory));
        return std::nullopt;
      }
      const auto* from = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
      auto* to =
          reinterpret_cast<std::uint32_t*>(memory->data() + rowBytes * static_cast<std::size_t>(band) * bandRows);
      fix->copy(from, to, static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    }
    std::uint8_t* pixels = memory->data();
    const std::size_t size = memory->size();
    return pictureOf(pixels, size, width, height, depth,
                     [memory, spare = spare]() mutable { spare->keep(std::move(memory)); });
  }

  std::optional<QImage> grab(std::uint32_t drawable, const QRect& area, int depth, Method method) {
    if (!fitsRequest(area)) return std::nullopt;
    if (method == Method::sharedMemory && sharedMemory) {
      if (auto picture = grabShared(drawable, area, depth)) return picture;
      // A server that cannot reach our memory (a remote display) refuses once and
      // for all; plain requests serve from then on.
      sharedMemory = false;
    }
    return grabPlain(drawable, area);
  }

  // The top-level window that holds a shown window, when it shows over the area.
  std::optional<std::uint32_t> topLevelOver(std::uint32_t window, const QRect& area) {
    if (!X11Windows::isViewable(*display, window)) return std::nullopt;
    const auto top = X11Windows::topLevel(*display, window);
    const auto frame = top ? X11Windows::rootGeometry(*display, *top) : std::nullopt;
    if (!frame || !frame->intersects(area)) return std::nullopt;
    return top;
  }

  // Hides the given windows that show over the area; gives back those it hid.
  std::vector<std::uint32_t> hide(const std::set<std::uint32_t>& windows, const QRect& area) {
    std::vector<std::uint32_t> hidden;
    std::vector<std::uint32_t> frames;
    auto* connection = display->connection();
    for (auto window : windows) {
      const auto top = topLevelOver(window, area);
      if (!top) continue;
      xcb_unmap_window(connection, window);
      hidden.push_back(window);
      if (*top != window) frames.push_back(*top);
    }
    if (hidden.empty()) return hidden;
    display->sync();
    // A managed window's frame belongs to the window manager, which takes it down
    // when it sees the window go.
    const auto deadline = std::chrono::steady_clock::now() + frameWait;
    while (!frames.empty() && std::chrono::steady_clock::now() < deadline) {
      std::erase_if(frames, [&](std::uint32_t frame) { return !X11Windows::isViewable(*display, frame); });
      if (!frames.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(repaintPause);
    return hidden;
  }

  void show(const std::vector<std::uint32_t>& windows) {
    for (auto window : windows) xcb_map_window(display->connection(), window);
    xcb_flush(display->connection());
  }

  bool compositing() const {
    auto* connection = display->connection();
    const auto* composite = xcb_get_extension_data(connection, &xcb_composite_id);
    if (!composite || !composite->present) return false;
    const auto atom = display->atom("_NET_WM_CM_S" + std::to_string(display->screenNumber()));
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
  }

  // The window's own picture as the compositing manager keeps it, cut to its frame.
  std::optional<QImage> grabComposited(std::uint32_t topLevel, const QRect& frameOnRoot) {
    auto* connection = display->connection();
    const auto topArea = X11Windows::rootGeometry(*display, topLevel);
    if (!topArea) return std::nullopt;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    X11Reply<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_composite_name_window_pixmap_checked(connection, topLevel, pixmap)));
    if (error) return std::nullopt;
    X11Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, pixmap), nullptr));
    std::optional<QImage> picture;
    if (geometry) {
      const QRect inside =
          frameOnRoot.translated(-topArea->topLeft()).intersected(QRect(0, 0, geometry->width, geometry->height));
      picture = grab(pixmap, inside, geometry->depth, Method::plainImage);
    }
    xcb_free_pixmap(connection, pixmap);
    return picture;
  }
};

ScreenGrabber::ScreenGrabber(std::shared_ptr<X11Display> display) : d_(std::make_unique<Private>()) {
  d_->display = std::move(display);
  if (!d_->display) return;
  auto* connection = d_->display->connection();
  const auto* shm = xcb_get_extension_data(connection, &xcb_shm_id);
  if (shm && shm->present) {
    X11Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    d_->sharedMemory = version != nullptr;
  }
  const auto* composite = xcb_get_extension_data(connection, &xcb_composite_id);
  if (composite && composite->present) {
    std::free(xcb_composite_query_version_reply(connection, xcb_composite_query_version(connection, 0, 4), nullptr));
  }
}

ScreenGrabber::~ScreenGrabber() = default;

bool ScreenGrabber::offersSharedMemory() const {
  return d_->display && d_->sharedMemory;
}

bool ScreenGrabber::compositingManagerRuns() const {
  return d_->display && d_->compositing();
}

std::optional<QImage> ScreenGrabber::grabRoot(const QRect& pixels, Method method) {
  if (!d_->display) return std::nullopt;
  const auto* screen = d_->display->screen();
  const QRect root(0, 0, screen->width_in_pixels, screen->height_in_pixels);
  if (!root.contains(pixels)) return std::nullopt;
  return d_->grab(d_->display->root(), pixels, screen->root_depth, method);
}

std::variant<ScreenGrabber::Place, CaptureFailure> ScreenGrabber::place(const CaptureTarget& target,
                                                                        const std::vector<Vorell::Display>& displays,
                                                                        const Vorell::ScreenSpace& live) const {
  switch (target.kind()) {
    case CaptureTarget::Kind::region:
    case CaptureTarget::Kind::display: {
      // Both the live server and the caller's list must know the display.
      const auto known = Vorell::ScreenLayout::displayWithID(target.id(), displays);
      if (!known || !Vorell::ScreenLayout::displayWithID(target.id(), live.displays()))
        return CaptureFailure::of(CaptureError::displayNotFound);
      const QRectF local = target.kind() == CaptureTarget::Kind::region
                               ? target.rect()
                               : QRectF(0, 0, known->frame.width(), known->frame.height());
      return Place{live.rootPixels(*known, local), known->scale, std::nullopt};
    }
    case CaptureTarget::Kind::window: {
      const std::uint32_t window = target.id();
      const auto topLevel = X11Windows::topLevel(*d_->display, window);
      const auto frame = topLevel ? X11Windows::visibleFrame(*d_->display, window) : std::nullopt;
      if (!frame || !X11Windows::isViewable(*d_->display, window)) {
        return CaptureFailure::of(CaptureError::windowNotFound);
      }
      // The caller's displays carry the scales; the live reading may run off Qt's thread.
      auto placement = target.onDisplay(displays);
      if (!placement) placement = CaptureTarget::window(window, live.globalRect(*frame)).onDisplay(live.displays());
      return Place{*frame, placement ? placement->display.scale : 1.0, topLevel};
    }
  }
  return CaptureFailure::of(CaptureError::displayNotFound);
}

Vorell::Screenshot::Result ScreenGrabber::take(const CaptureTarget& target,
                                               const std::vector<Vorell::Display>& displays, bool ownWindowsIn,
                                               const std::set<std::uint32_t>& ownPanels,
                                               const std::set<std::uint32_t>& ownWindows) {
  if (!d_->display) return CaptureFailure::system("No X display is available to capture");
  const Vorell::ScreenSpace live = currentScreenSpace(*d_->display);
  auto placed = place(target, displays, live);
  if (auto* failure = std::get_if<CaptureFailure>(&placed)) return *failure;
  auto [area, scale, windowTopLevel] = std::get<Place>(placed);

  std::set<std::uint32_t> leftOut = ownPanels;
  if (!ownWindowsIn) leftOut.insert(ownWindows.begin(), ownWindows.end());
  if (windowTopLevel) leftOut.erase(target.id());

  if (windowTopLevel && d_->compositing()) {
    if (auto picture = d_->grabComposited(*windowTopLevel, area)) return Vorell::Screenshot{*picture, scale};
  }

  // A window cut from the screen keeps only what shows of it on the screen.
  if (windowTopLevel) {
    const auto* screen = d_->display->screen();
    area = area.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    if (area.isEmpty()) return CaptureFailure::of(CaptureError::windowNotFound);
  }
  const auto hidden = d_->hide(leftOut, area);
  auto picture = grabRoot(area, Method::plainImage);
  d_->show(hidden);
  if (!picture) {
    if (windowTopLevel) return CaptureFailure::of(CaptureError::windowNotFound);
    return CaptureFailure::of(CaptureError::displayNotFound);
  }
  return Vorell::Screenshot{*picture, scale};
}

std::optional<Vorell::Screenshot> ScreenGrabber::cut(const std::map<std::uint32_t, QImage>& stills,
                                                     const CaptureTarget& target,
                                                     const std::vector<Vorell::Display>& displays, bool ownWindowsIn,
                                                     const std::set<std::uint32_t>& ownWindows) {
  if (!d_->display || stills.empty()) return std::nullopt;
  const Vorell::ScreenSpace live = currentScreenSpace(*d_->display);
  // A target that cannot be placed fails as a new picture would say.
  const auto placed = place(target, displays, live);
  const auto* place = std::get_if<Place>(&placed);
  // A window the compositing manager keeps is taken from its own picture, covered parts and all.
  if (!place || (place->windowTopLevel && d_->compositing())) return std::nullopt;
  if (!ownWindowsIn) {
    for (const auto window : ownWindows) {
      if ((!place->windowTopLevel || window != target.id()) && d_->topLevelOver(window, place->area)) {
        return std::nullopt;
      }
    }
  }
  for (const auto& [id, still] : stills) {
    const auto display = Vorell::ScreenLayout::displayWithID(id, live.displays());
    if (!display) continue;
    const QRect whole = live.rootPixels(*display, QRectF(0, 0, display->frame.width(), display->frame.height()));
    if (still.size() != whole.size() || !whole.contains(place->area)) continue;
    // The whole display shares the still's pixels.
    QImage picture = place->area == whole ? still : still.copy(place->area.translated(-whole.topLeft()));
    if (picture.isNull()) return std::nullopt;
    return Vorell::Screenshot{std::move(picture), place->scale};
  }
  return std::nullopt;
}

}  // namespace VorellPlatform
