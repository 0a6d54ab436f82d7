/*
 * Makes a System V segment, maps it here and has the X server attach it, so that an object exists
 * only when both sides hold the memory. When a later step fails, make undoes the earlier ones and
 * returns nothing. The object shares ownership of the display, which keeps the connection there
 * for the server's detach in the destructor.
 */
#include "VorellPlatform/Capture/SharedSegment.h"

#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Capture/X11Reply.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace VorellPlatform {

std::unique_ptr<SharedSegment> SharedSegment::make(std::shared_ptr<X11Display> display, std::size_t size) {
  auto* connection = display->connection();
  const int shmID = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (shmID < 0) return nullptr;
  void* address = shmat(shmID, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(shmID, IPC_RMID, nullptr);
    return nullptr;
  }
  const xcb_shm_seg_t id = xcb_generate_id(connection);
  X11Reply<xcb_generic_error_t> error(
      xcb_request_check(connection, xcb_shm_attach_checked(connection, id, static_cast<std::uint32_t>(shmID), 0)));
  // The checked attach above has waited for the server's answer, so the id is needed no longer.
  // Removed any earlier, it could be gone before the server attaches.
  shmctl(shmID, IPC_RMID, nullptr);
  if (error) {
    shmdt(address);
    return nullptr;
  }
  return std::unique_ptr<SharedSegment>(new SharedSegment(std::move(display), id, address, size));
}

SharedSegment::SharedSegment(std::shared_ptr<X11Display> display, std::uint32_t id, void* memory, std::size_t size)
    : display_(std::move(display)), id_(id), memory_(memory), size_(size) {}

SharedSegment::~SharedSegment() {
  // A server that went away has let go of its side already.
  if (!xcb_connection_has_error(display_->connection())) {
    xcb_shm_detach(display_->connection(), id_);
    xcb_flush(display_->connection());
  }
  shmdt(memory_);
}

}  // namespace VorellPlatform
