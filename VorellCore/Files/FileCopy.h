#pragma once

#include "VorellCore/Files/TransactionCalls.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Vorell {

// Moving bytes into an open file, the same way for every writer: whole, or an errno.
namespace FileCopy {

// Writes the bytes whole at the file's offset, a write cut short taken up again: 0, else the errno
// (EIO for a write that takes nothing).
int writeAll(int descriptor, const char* bytes, std::size_t size, const TransactionCalls& calls);

struct Failure {
  int error = 0;
  // Whether reading the source failed, rather than writing the copy.
  bool reading = false;
};

// Copies the open file `from`, read from its start, onto `to`: in the kernel where it can (which
// shares the blocks on a file system that can), else by reading and writing, as between two file
// systems. `goOn`, when given, is asked before each piece with the bytes copied so far; false
// stops the copy with ECANCELED.
std::optional<Failure> copyAll(int from, int to, const TransactionCalls& calls,
                               const std::function<bool(std::int64_t copied)>& goOn = {});

}  // namespace FileCopy
}  // namespace Vorell
