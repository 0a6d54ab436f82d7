#include "VorellApp/Editor/HeldVideoSession.h"

#include <algorithm>

namespace Vorell {

std::shared_ptr<HeldVideo> HeldVideoSessions::standIn(const std::shared_ptr<VorellPlatform::VideoSession>& session) {
  if (!session) return nullptr;
  for (const auto& known : standIns_) {
    if (known->session() == session) return known;
  }
  standIns_.push_back(std::make_shared<HeldVideoSession>(session));
  return standIns_.back();
}

void HeldVideoSessions::keepOnly(const std::vector<std::shared_ptr<VorellPlatform::VideoSession>>& held) {
  std::erase_if(standIns_, [&held](const std::shared_ptr<HeldVideoSession>& known) {
    return std::find(held.begin(), held.end(), known->session()) == held.end();
  });
}

const VorellPlatform::VideoSession* HeldVideoSessions::sessionOf(const HeldVideo& video) {
  // Any other kind of HeldVideo fails the cast and gives null.
  const auto* standIn = dynamic_cast<const HeldVideoSession*>(&video);
  return standIn ? standIn->session().get() : nullptr;
}

}  // namespace Vorell
