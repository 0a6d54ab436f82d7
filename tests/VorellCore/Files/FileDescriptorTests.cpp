/*
 * Checks that a FileDescriptor closes its number when dropped, replaced or overwritten, and leaves
 * open one that was moved on or released. The kernel is asked about the bare numbers.
 */
#include "VorellCore/Files/FileDescriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

using Vorell::FileDescriptor;

namespace {

bool isOpen(int descriptor) {
  // Only EBADF means closed; any other error still counts as open.
  return ::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

int openNull() {
  return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Each check comes before anything else is opened, so that a closed number is not yet reused.
TEST(FileDescriptor, ClosesWhatItHoldsOnceAndNothingItGaveAway) {
  int dropped = -1;
  {
    const FileDescriptor held(openNull());
    dropped = held.get();
  }
  const bool closedWhenDropped = !isOpen(dropped);

  FileDescriptor replacing(openNull());
  const int replaced = replacing.get();
  // The argument is opened before reset closes the old descriptor, so the new number cannot equal
  // replaced.
  replacing.reset(openNull());
  const bool closedWhenReplaced = !isOpen(replaced);

  FileDescriptor moving(openNull());
  const int moved = moving.get();
  FileDescriptor target(openNull());
  const int overwritten = target.get();
  target = std::move(moving);
  const bool movedStaysOpen = isOpen(moved) && target.get() == moved && !moving.isOpen();
  const bool overwrittenClosed = !isOpen(overwritten);

  FileDescriptor releasing(openNull());
  const int released = releasing.release();
  // Nothing is held any more, so this must not close the released number.
  releasing.reset();
  const bool releasedStaysOpen = isOpen(released);
  ::close(released);

  EXPECT_TRUE(closedWhenDropped);
  EXPECT_TRUE(closedWhenReplaced);
  EXPECT_TRUE(movedStaysOpen);
  EXPECT_TRUE(overwrittenClosed);
  EXPECT_TRUE(releasedStaysOpen);
}

}  // namespace
