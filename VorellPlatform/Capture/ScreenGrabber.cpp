#include "VorellPlatform/Capture/ScreenGrabber.h"

#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellCore/Capture/ScreenLayout.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Capture/X11Reply.h"
#include "VorellPlatform/Capture/X11Windows.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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

// Copies a Z-pixmap image of 32 bits a pixel into a picture. Depth 24 has a padding
// byte that is made opaque; depth 32 carries premultiplied alpha.
std::optional<QImage> pictureFromPixels(xcb_connection_t* connection, const std::uint8_t* data, std::size_t size,
                                        int width, int height, int depth) {
  const PixelLayout layout = layoutForDepth(connection, depth);
  if (layout.bitsPerPixel != 32 || (depth != 24 && depth != 32)) return std::nullopt;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  if (size < rowBytes * static_cast<std::size_t>(height)) return std::nullopt;
  const bool swap = xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST;

  QImage picture(width, height, depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (picture.isNull()) return std::nullopt;
  const std::uint32_t opaque = depth == 32 ? 0 : 0xff000000u;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* source = data + rowBytes * static_cast<std::size_t>(row);
    auto* target = reinterpret_cast<std::uint32_t*>(picture.scanLine(row));
    for (int column = 0; column < width; ++column) {
      std::uint32_t pixel;
      std::memcpy(&pixel, source + static_cast<std::size_t>(column) * 4, 4);
      if (swap) pixel = __builtin_bswap32(pixel);
      target[column] = pixel | opaque;
    }
  }
  return picture;
}

bool fitsRequest(const QRect& area) {
  return area.width() > 0 && area.height() > 0 && area.width() <= 32767 && area.height() <= 32767 &&
         area.x() >= -32768 && area.y() >= -32768 && area.x() <= 32767 && area.y() <= 32767;
}

}  // namespace

struct ScreenGrabber::Private {
  std::shared_ptr<X11Display> display;
  bool sharedMemory = false;
  xcb_shm_seg_t segment = 0;
  void* memory = nullptr;
  std::size_t memorySize = 0;

  ~Private() { releaseSegment(); }

  void releaseSegment() {
    if (!memory) return;
    xcb_shm_detach(display->connection(), segment);
    xcb_flush(display->connection());
    shmdt(memory);
    memory = nullptr;
    memorySize = 0;
  }

  // One segment is kept and grown as needed: making one costs more than a grab.
  bool ensureSegment(std::size_t size) {
    if (memory && memorySize >= size) return true;
    releaseSegment();
    auto* connection = display->connection();
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    segment = xcb_generate_id(connection);
    X11Reply<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, static_cast<std::uint32_t>(id), 0)));
    // Marked for removal at once, so that a crash cannot leave the segment behind.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
      shmdt(address);
      return false;
    }
    memory = address;
    memorySize = size;
    return true;
  }

  std::optional<QImage> grabShared(std::uint32_t drawable, const QRect& area, int depth) {
    const std::size_t size = static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()) * 4;
    if (!ensureSegment(size)) return std::nullopt;
    auto* connection = display->connection();
    auto cookie =
        xcb_shm_get_image(connection, drawable, static_cast<std::int16_t>(area.x()),
                          static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                          static_cast<std::uint16_t>(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0);
    X11Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection, cookie, nullptr));
    if (!reply) return std::nullopt;
    return pictureFromPixels(connection, static_cast<const std::uint8_t*>(memory), reply->size, area.width(),
                             area.height(), depth);
  }

  std::optional<QImage> grabPlain(std::uint32_t drawable, const QRect& area) {
    auto* connection = display->connection();
    auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(area.x()),
                                static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                                static_cast<std::uint16_t>(area.height()), ~0u);
    X11Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection, cookie, nullptr));
    if (!reply) return std::nullopt;
    return pictureFromPixels(connection, xcb_get_image_data(reply.get()),
                             static_cast<std::size_t>(xcb_get_image_data_length(reply.get())), area.width(),
                             area.height(), reply->depth);
  }

  std::optional<QImage> grab(std::uint32_t drawable, const QRect& area, int depth, Method method) {
    if (!fitsRequest(area)) return std::nullopt;
    if (method == Method::sharedMemory && sharedMemory) {
      if (auto picture = grabShared(drawable, area, depth)) return picture;
      // A server that cannot reach our memory (a remote display) refuses once and
      // for all; plain requests serve from then on.
      sharedMemory = false;
      releaseSegment();
    }
    return grabPlain(drawable, area);
  }

  // Hides the given windows that show over the area; gives back those it hid.
  std::vector<std::uint32_t> hide(const std::set<std::uint32_t>& windows, const QRect& area) {
    std::vector<std::uint32_t> hidden;
    std::vector<std::uint32_t> frames;
    auto* connection = display->connection();
    for (auto window : windows) {
      if (!X11Windows::isViewable(*display, window)) continue;
      const auto top = X11Windows::topLevel(*display, window);
      const auto frame = top ? X11Windows::rootGeometry(*display, *top) : std::nullopt;
      if (!frame || !frame->intersects(area)) continue;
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
      picture = grab(pixmap, inside, geometry->depth, Method::sharedMemory);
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

Vorell::Screenshot::Result ScreenGrabber::take(const CaptureTarget& target,
                                               const std::vector<Vorell::Display>& displays, bool ownWindowsIn,
                                               const std::set<std::uint32_t>& ownPanels,
                                               const std::set<std::uint32_t>& ownWindows) {
  if (!d_->display) return CaptureFailure::system("No X display is available to capture");
  const Vorell::ScreenSpace live = currentScreenSpace(*d_->display);

  std::set<std::uint32_t> leftOut = ownPanels;
  if (!ownWindowsIn) leftOut.insert(ownWindows.begin(), ownWindows.end());

  QRect area;
  double scale = 1.0;
  std::optional<std::uint32_t> windowTopLevel;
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
      area = live.rootPixels(*known, local);
      scale = known->scale;
      break;
    }
    case CaptureTarget::Kind::window: {
      const std::uint32_t window = target.id();
      windowTopLevel = X11Windows::topLevel(*d_->display, window);
      const auto frame = windowTopLevel ? X11Windows::visibleFrame(*d_->display, window) : std::nullopt;
      if (!frame || !X11Windows::isViewable(*d_->display, window)) {
        return CaptureFailure::of(CaptureError::windowNotFound);
      }
      area = *frame;
      // The caller's displays carry the scales; the live reading may run off Qt's thread.
      auto placement = target.onDisplay(displays);
      if (!placement) placement = CaptureTarget::window(window, live.globalRect(*frame)).onDisplay(live.displays());
      scale = placement ? placement->display.scale : 1.0;
      leftOut.erase(window);
      break;
    }
  }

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
  auto picture = grabRoot(area, Method::sharedMemory);
  d_->show(hidden);
  if (!picture) {
    if (windowTopLevel) return CaptureFailure::of(CaptureError::windowNotFound);
    return CaptureFailure::of(CaptureError::displayNotFound);
  }
  return Vorell::Screenshot{*picture, scale};
}

}  // namespace VorellPlatform
