#pragma once

#include "VorellCore/Recording/RecordingOptions.h"

#include <string>

namespace Vorell {

// The detail line of a recording's start, written only while detail logging is on.
void logRecordingStart(const RecordingOptions& options);

namespace LogLine {

std::string recordingStart(const RecordingOptions& options);

}  // namespace LogLine
}  // namespace Vorell
