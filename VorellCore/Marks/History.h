#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Vorell {

// An undo history over any state that compares for equality. It keeps every step for
// the life of the history; states should share what they do not change.
template <typename State>
struct History {
  State current;
  // Earlier states, oldest first; undo returns to the last.
  std::vector<State> past;
  // Undone states, farthest first; redo returns to the last.
  std::vector<State> future;

  explicit History(State initial) : current(std::move(initial)) {}

  bool canUndo() const { return !past.empty(); }
  bool canRedo() const { return !future.empty(); }

  void record(State state) {
    if (state == current) return;
    past.push_back(std::move(current));
    current = std::move(state);
    future.clear();
  }

  bool undo() {
    if (past.empty()) return false;
    future.push_back(std::move(current));
    current = std::move(past.back());
    past.pop_back();
    return true;
  }

  bool redo() {
    if (future.empty()) return false;
    past.push_back(std::move(current));
    current = std::move(future.back());
    future.pop_back();
    return true;
  }

  // Passes every state through `transform` and drops the states that no longer differ
  // from their neighbour towards the current one, so no step leads nowhere.
  void compactMapped(const std::function<State(const State&)>& transform) {
    current = transform(current);
    past = compactedSide(past, transform);
    future = compactedSide(future, transform);
  }

  friend bool operator==(const History&, const History&) = default;

private:
  std::vector<State> compactedSide(const std::vector<State>& side,
                                   const std::function<State(const State&)>& transform) {
    std::vector<State> keptNewestFirst;
    const State* reference = &current;
    for (auto state = side.rbegin(); state != side.rend(); ++state) {
      State mapped = transform(*state);
      if (mapped == *reference) continue;
      keptNewestFirst.push_back(std::move(mapped));
      reference = &keptNewestFirst.back();
    }
    return {std::make_move_iterator(keptNewestFirst.rbegin()), std::make_move_iterator(keptNewestFirst.rend())};
  }
};

}  // namespace Vorell
