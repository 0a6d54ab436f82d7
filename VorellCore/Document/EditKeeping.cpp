#include "VorellCore/Document/EditKeeping.h"

#include <QCoreApplication>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace Vorell::EditKeeping {

namespace {

class CallsWithoutWaiting final : public TransactionCalls {
public:
  std::chrono::milliseconds folderLockPatience() const override { return std::chrono::milliseconds(0); }
};

}  // namespace

bool onMainThread() {
  const auto* application = QCoreApplication::instance();
  return !application || QThread::currentThread() == application->thread();
}

const TransactionCalls& writingCalls() {
  static const CallsWithoutWaiting withoutWaiting;
  return onMainThread() ? withoutWaiting : TransactionCalls::system();
}

std::optional<WriteFailure> WriteFailure::beforeWriting(const HeldCaptureFiles& files) {
  auto resolved = files.resolution();
  if (const auto* error = std::get_if<EditorError>(&resolved)) return other(error->errorDescription());
  auto shares = std::get<HeldCaptureFiles::Resolution>(resolved).sharesSidecar(files);
  if (const auto* scan = std::get_if<CaptureSidecars::ScanFailure>(&shares)) {
    WriteFailure failure = of(Kind::scan);
    failure.scan = *scan;
    return failure;
  }
  if (std::get<bool>(shares)) return other(EditorError::uncertainEdits().errorDescription());
  return std::nullopt;
}

WriteFailure WriteFailure::ofSidecar(const SidecarFile::Failure& failure) {
  if (const auto* unverified = std::get_if<SidecarFile::UnverifiedChange>(&failure)) {
    WriteFailure sorted = of(Kind::unverified);
    sorted.causeIsConflict = std::holds_alternative<SidecarFile::Refusal>(unverified->underlyingError);
    return sorted;
  }
  if (std::holds_alternative<SidecarFile::Refusal>(failure)) return of(Kind::conflict);
  if (const auto* scan = std::get_if<CaptureSidecars::ScanFailure>(&failure)) {
    WriteFailure sorted = of(Kind::scan);
    sorted.scan = *scan;
    return sorted;
  }
  const int error = std::get<SidecarFile::PosixError>(failure).code;
  WriteFailure sorted = other(std::strerror(error));
  if (error == EWOULDBLOCK) sorted.kind = Kind::folderBusy;
  return sorted;
}

std::optional<EditorError> refusalFor(HeldCapture::Standing standing, const std::optional<EditorError>& refusal) {
  if (refusal && refusal->kind() == EditorError::Case::sourceUnavailable) return refusal;
  switch (standing) {
    case HeldCapture::Standing::asHeld:
      return std::nullopt;
    case HeldCapture::Standing::temporarilyUnavailable:
      return EditorError::temporarilyUnavailable();
    case HeldCapture::Standing::changedElsewhere:
      return EditorError::changedElsewhere();
    case HeldCapture::Standing::inConflict:
      return EditorError::inConflict();
  }
  return EditorError::inConflict();
}

}  // namespace Vorell::EditKeeping
