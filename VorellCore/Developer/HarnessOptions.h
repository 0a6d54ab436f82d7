#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Vorell {

// The options of the tool modes, in the order that decides which one runs when several are
// given: the first in this table that has a folder after it.
inline constexpr std::array<const char*, 10> toolModeOptions{
    "--preview-toolbar", "--preview-windows",    "--record-test",   "--check-permission",
    "--make-icon",       "--make-product-image", "--preview-icons", "--list-menu-bar-items",
    "--make-ad-footage", "--make-dmg-background"};

// The options of the checks, in the order the launch offers them; several may run together.
inline constexpr std::array<const char*, 11> checkOptions{
    "--check-delayed-capture",   "--check-sheet",           "--check-full-screen",
    "--check-bar-steps-aside",   "--check-language",        "--check-try-capture",
    "--check-sharing",           "--check-after-recording", "--measure-resources",
    "--check-editor-acceptance", "--check-welcome-ending"};

// The row of the tool mode these arguments start: the first row whose option has a value after
// it. None when no tool mode is asked for.
std::optional<std::size_t> toolModeRow(const std::vector<std::string>& arguments);

// The rows of the checks whose option has a value after it, in table order.
std::vector<std::size_t> checkRows(const std::vector<std::string>& arguments);

// Whether these arguments start a tool mode or a check, which then runs in a home of its own.
bool startsHarnessRun(const std::vector<std::string>& arguments);

}  // namespace Vorell
