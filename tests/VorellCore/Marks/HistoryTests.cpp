/*
 * Checks the undo history, first with plain strings and numbers and then with whole pictures. The
 * past runs from oldest to newest and the future is a stack with the next redo at its back, so
 * undo and redo both work at the ends of their lists. Recording moves the current state into the
 * past and empties the future, unless the new state equals the current one. compactMapped rewrites
 * all the states and then drops those that have become equal to a neighbour.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Marks/History.h"
#include "VorellCore/Marks/PictureEdit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

using Steps = std::vector<std::string>;

struct HistoryCase {
  const char* name;
  // Each step is "record X", "undo" or "redo"; answers collect what undo and redo said.
  Steps steps;
  std::string current;
  Steps past;
  Steps future;
  // One entry for each undo or redo and none for a record, so it can be shorter than steps.
  std::vector<bool> answers;
};

class HistoryTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryTest, FollowsTheSteps) {
  // Every case starts from past A, B and current C, before its own steps run.
  History<std::string> history("A");
  history.record("B");
  history.record("C");
  std::vector<bool> answers;

  for (const std::string& step : GetParam().steps) {
    if (step == "undo") {
      answers.push_back(history.undo());
    } else if (step == "redo") {
      answers.push_back(history.redo());
    } else {
      // Any step other than undo and redo lands here, and substr throws if the text is shorter
      // than the prefix.
      history.record(step.substr(std::string("record ").size()));
    }
  }

  EXPECT_EQ(history.current, GetParam().current);
  EXPECT_EQ(history.past, GetParam().past);
  EXPECT_EQ(history.future, GetParam().future);
  EXPECT_EQ(answers, GetParam().answers);
  EXPECT_EQ(history.canUndo(), !history.past.empty());
  EXPECT_EQ(history.canRedo(), !history.future.empty());
}

// Two undos from C leave current A and future {C, B}, so redo takes B from the back. After one
// undo the current state is B, so recording B again changes nothing and redo still reaches C.
// Recording D there empties the future, and the redo that follows is refused.
INSTANTIATE_TEST_SUITE_P(
    Steps, HistoryTest,
    ::testing::Values(
        HistoryCase{"recorded", {}, "C", {"A", "B"}, {}, {}},
        HistoryCase{"undoUndoRedo", {"undo", "undo", "redo"}, "B", {"A"}, {"C"}, {true, true, true}},
        HistoryCase{"undoPastStartRefused", {"undo", "undo", "undo"}, "A", {}, {"C", "B"}, {true, true, false}},
        HistoryCase{"redoWithNothingUndone", {"redo"}, "C", {"A", "B"}, {}, {false}},
        HistoryCase{"equalRecordKeepsRedo", {"undo", "record B", "redo"}, "C", {"A", "B"}, {}, {true, true}},
        HistoryCase{"otherRecordEmptiesRedo", {"undo", "record D", "redo"}, "D", {"A", "B"}, {}, {true, false}}),
    VorellTest::CaseName());

TEST(History, HasNoDepthLimit) {
  History<int> history(0);

  // Starts at 1 because recording 0 would equal the current state and add no step.
  for (int i = 1; i <= 5000; ++i) history.record(i);

  EXPECT_EQ(history.past.size(), 5000u);
  EXPECT_EQ(history.past.front(), 0);
}

struct CompactCase {
  const char* name;
  Steps past;
  std::string current;
  Steps future;
  std::function<std::string(const std::string&)> transform;
  Steps expectedPast;
  std::string expectedCurrent;
  Steps expectedFuture;
};

class CompactTest : public ::testing::TestWithParam<CompactCase> {};

TEST_P(CompactTest, DropsStepsThatLeadNowhere) {
  History<std::string> history(GetParam().current);
  // Set directly and not through record, which would clear the future and skip equal states.
  history.past = GetParam().past;
  history.future = GetParam().future;

  history.compactMapped(GetParam().transform);

  EXPECT_EQ(history.past, GetParam().expectedPast);
  EXPECT_EQ(history.current, GetParam().expectedCurrent);
  EXPECT_EQ(history.future, GetParam().expectedFuture);
}

// Alters each step it maps, so the A' expected below shows that steps which stay are transformed
// too.
std::string primed(const std::string& s) {
  return s + "'";
}

// In the first case B and C both become C', so the past step goes and the current one stays. The
// future is walked from its back, the step nearest to the current one: D becomes C and is dropped,
// E stays, and F becomes E and is dropped, which leaves {E}. Equal states with another between
// them are kept, as in Y, Z, Y, because each undo there still shows a change.
INSTANTIATE_TEST_SUITE_P(
    Transforms, CompactTest,
    ::testing::Values(
        CompactCase{"mergesBIntoC",
                    {"A", "B"},
                    "C",
                    {},
                    [](const std::string& s) { return s == "B" ? "C'" : primed(s); },
                    {"A'"},
                    "C'",
                    {}},
        CompactCase{"identityKeepsAll",
                    {"A", "B"},
                    "C",
                    {"E", "D"},
                    [](const std::string& s) { return s; },
                    {"A", "B"},
                    "C",
                    {"E", "D"}},
        CompactCase{"futureComparedFromCurrentOutward",
                    {},
                    "C",
                    {"F", "E", "D"},
                    [](const std::string& s) { return s == "D"   ? std::string("C")
                                                      : s == "F" ? std::string("E")
                                                                 : s; },
                    {},
                    "C",
                    {"E"}},
        CompactCase{
            "allCollapse", {"A", "B"}, "C", {"D"}, [](const std::string&) { return std::string("X"); }, {}, "X", {}},
        CompactCase{"nonNeighboursStay",
                    {"A", "B"},
                    "C",
                    {},
                    [](const std::string& s) { return s == "B" ? "Z" : "Y"; },
                    {"Y", "Z"},
                    "Y",
                    {}}),
    VorellTest::CaseName());

TEST(History, PictureStatesShareUntouchedMarks) {
  PictureEdit first;
  for (int i = 0; i < 3; ++i) first.annotations.push_back(Annotation(Annotation::Step{{1.0 * i, 0}}, {}));
  History<PictureEdit> history(first);
  PictureEdit second = history.current;
  // Appending to the copy must leave the first three marks sharing their storage with the
  // original. The history holds a full picture for each step and has no depth limit, so its memory
  // use depends on this.
  second.annotations.push_back(Annotation(Annotation::Step{{9, 9}}, {}));

  history.record(second);

  // Has to stop the test on a wrong size, because past[0] is read next.
  ASSERT_EQ(history.past.size(), 1u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(history.current.annotations[i].sharesStorageWith(history.past[0].annotations[i]));
  }
  EXPECT_TRUE(history.undo());
  EXPECT_EQ(history.current, first);
}

}  // namespace
