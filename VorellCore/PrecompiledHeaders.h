// Headers most of the core's files include, parsed once per library when the build asks for
// precompiled headers (the default).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
