#pragma once

#include "VorellApp/Editor/HeldVideo.h"
#include "VorellPlatform/Media/VideoSession.h"

#include <memory>
#include <vector>

namespace Vorell {

// A video session of the workbench as leaving a capture sees it.
class HeldVideoSession : public HeldVideo {
public:
  explicit HeldVideoSession(std::shared_ptr<VorellPlatform::VideoSession> session) : session_(std::move(session)) {}

  const std::shared_ptr<VorellPlatform::VideoSession>& session() const { return session_; }

  VideoEdit currentEdit() const override { return session_->currentEdit(); }
  bool hasUnkeptChanges() override { return session_->hasUnkeptChanges(); }
  std::filesystem::path currentURL() const override {
    return session_->captureFiles().currentURL().value_or(session_->captureFiles().opened());
  }
  std::optional<FileIdentity> openedIdentity() const override { return session_->openedIdentity(); }
  Inspection inspect() override {
    const auto inspection = session_->inspect();
    return {inspection.standing, inspection.refusal};
  }

private:
  std::shared_ptr<VorellPlatform::VideoSession> session_;
};

// One stand-in per session, kept as long as the session is held, so that what leaving noted of
// a video (reviewed, acknowledged) stays with it.
class HeldVideoSessions {
public:
  std::shared_ptr<HeldVideo> standIn(const std::shared_ptr<VorellPlatform::VideoSession>& session);
  // Forgets the stand-ins of sessions no longer held.
  void keepOnly(const std::vector<std::shared_ptr<VorellPlatform::VideoSession>>& held);
  static const VorellPlatform::VideoSession* sessionOf(const HeldVideo& video);

private:
  std::vector<std::shared_ptr<HeldVideoSession>> standIns_;
};

}  // namespace Vorell
