#pragma once

#include "VorellCore/Files/FileIdentity.h"

#include <QObject>

#include <filesystem>
#include <optional>

namespace Vorell {

// That a capture's edits changed: its media file where the poster knows it to be now, and
// the file's identity when the poster has one.
struct CaptureChange {
  std::filesystem::path url;
  std::optional<FileIdentity> identity;
};

// The capture-changed notification: the editor posts, every capture grid listens. Main
// thread; listeners are called at once, inside the post.
class CaptureChanges : public QObject {
  Q_OBJECT

public:
  static CaptureChanges& shared();
  void post(const CaptureChange& change) { emit captureChanged(change); }
  // Posts a change of the URL with the file's identity now.
  void postCaptureChange(const std::filesystem::path& url);

signals:
  void captureChanged(const Vorell::CaptureChange& change);
};

}  // namespace Vorell
