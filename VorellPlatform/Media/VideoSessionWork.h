#pragma once

#include "VorellCore/Video/VideoWork.h"

namespace VorellPlatform {

namespace SessionWork = Vorell::VideoWork;

}  // namespace VorellPlatform
