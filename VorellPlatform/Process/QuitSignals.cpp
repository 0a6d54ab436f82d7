/*
 * Carries signals from their handler to Qt's event loop through a pipe. The handler writes the
 * signal's number as one byte; a notifier on the read end then wakes the loop, which passes each
 * byte to the stored closure.
 */
#include "VorellPlatform/Process/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace VorellPlatform {
namespace {

int pipeEnds[2] = {-1, -1};
std::function<void(int)> closure;

void noteSignal(int signalNumber) {
  // The write may change errno, which the interrupted code may be about to read.
  const int savedError = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  // Async-signal-safe; a full pipe already holds a wake-up, so a lost byte loses nothing.
  [[maybe_unused]] ssize_t written = ::write(pipeEnds[1], &byte, 1);
  errno = savedError;
}

}  // namespace

void watchQuitSignals(std::function<void(int signalNumber)> onSignal) {
  closure = std::move(onSignal);
  if (pipeEnds[0] >= 0) return;
  // Non-blocking, so that the handler cannot stall on a full pipe and the read loop ends once the
  // pipe is empty.
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;

  auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    unsigned char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1) {
      if (closure) closure(byte);
    }
  });

  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace VorellPlatform
