#include "Commands/CommandFacts.h"

namespace Vorell {
namespace {

struct Facts {
  const char* caseName;
  const char* symbol;
};

constexpr std::array<Facts, 10> facts{{
    {"capture", "vorell.capture"},
    {"markUp", "vorell.markup"},
    {"delayed", "vorell.delay"},
    {"grabText", "vorell.text"},
    {"video", "vorell.record"},
    {"editor", "vorell.editor"},
    {"library", "vorell.library"},
    {"folder", "vorell.folder"},
    {"bar", "vorell.bar"},
    {"settings", "vorell.settings"},
}};

const Facts& factsOf(Command command) {
  return facts[static_cast<std::size_t>(commandRawValue(command))];
}

}  // namespace

std::optional<Command> commandFromRaw(long long raw) {
  if (raw < 0 || raw >= static_cast<long long>(allCommands.size())) return std::nullopt;
  return allCommands[static_cast<std::size_t>(raw)];
}

int commandRawValue(Command command) {
  return static_cast<int>(command);
}

std::string caseName(Command command) {
  return factsOf(command).caseName;
}

std::string commandSymbolName(Command command) {
  return factsOf(command).symbol;
}

}  // namespace Vorell
