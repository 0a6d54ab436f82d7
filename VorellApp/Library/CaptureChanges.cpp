/*
 * Holds the one notifier that posters and listeners share, and reads a file's identity when
 * posting.
 */
#include "VorellApp/Library/CaptureChanges.h"

namespace Vorell {

CaptureChanges& CaptureChanges::shared() {
  // Never deleted, so it stays valid while static objects are destroyed at exit.
  static CaptureChanges* changes = new CaptureChanges;
  return *changes;
}

void CaptureChanges::postCaptureChange(const std::filesystem::path& url) {
  post(CaptureChange{url, FileIdentity::of(url)});
}

}  // namespace Vorell
