/*
 * Covers the two steps that turn an on-screen element into a part of a window to capture.
 * ElementChain walks from the innermost element out through its parents, translates role names and
 * collects framed candidates. ElementPicker then goes through such a list from the inside out and
 * gives the first suitable rectangle, or nothing when the whole window should be taken. The picker
 * is tested with handwritten lists and the walk with a small tree in a map, so neither needs a
 * live accessibility service.
 */
#include "VorellCore/Capture/ElementChain.h"
#include "VorellCore/Capture/ElementPicker.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string_view>
#include <vector>

using namespace Vorell;

namespace {

// Spans x 100 to 900 and y 100 to 700; the edge distances and cut-off sizes in the table follow
// from these numbers.
const QRectF window(100, 100, 800, 600);
// Ends nearly every candidate list, as the window is the last element a walk outwards reaches.
const ElementCandidate windowElement{window, QStringLiteral("AXWindow")};

ElementCandidate element(double x, double y, double width, double height, const char* role) {
  return ElementCandidate{QRectF(x, y, width, height), QString::fromUtf8(role)};
}

struct PickCase {
  std::string_view name;
  // Listed from the innermost element outwards; the order decides which suitable part is offered.
  std::vector<ElementCandidate> candidates;
  QPointF pointer;
  // Empty means that no part is offered and the window is taken as a whole.
  std::optional<QRectF> expected;
};

class PickTable : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickTable, OffersThePartUnderThePointer) {
  const auto& row = GetParam();

  EXPECT_EQ(ElementPicker::pick(row.candidates, row.pointer, window), row.expected);
}

// Large enough to be offered, so in the edge rows only the pointer's distance from the window's
// edge decides.
const auto sidebar = element(100, 100, 200, 600, "AXScrollArea");

// Near the edge the whole window wins: x 111 is 11 points from the left and y 689 is 11 from the
// bottom, but x 112 is far enough in. Elsewhere a candidate is passed over if its role is skipped,
// the pointer is outside it, or its visible part is too small, and the next one out is tried.
// Visible means cut by the elements around it and by the window: 500 by 400 at 600, 500 leaves 300
// by 200. A part 797 wide is 3 points short of the window and still counts as a part.
INSTANTIATE_TEST_SUITE_P(
    ElementPicker, PickTable,
    ::testing::Values(
        PickCase{"noCandidates", {}, {400, 400}, std::nullopt},
        PickCase{
            "sidebar", {element(100, 100, 200, 600, "AXList"), windowElement}, {150, 400}, QRectF(100, 100, 200, 600)},
        PickCase{"elevenFromTheEdgeIsTheWindow", {sidebar, windowElement}, {111, 400}, std::nullopt},
        PickCase{"twelveFromTheEdgeIsTested", {sidebar, windowElement}, {112, 400}, QRectF(100, 100, 200, 600)},
        PickCase{"elevenFromTheBottomIsTheWindow", {sidebar, windowElement}, {150, 689}, std::nullopt},
        // The 99-point sidebar is passed over; its 300-point parent is offered.
        PickCase{"narrowSidebarGivesWayToItsParent",
                 {element(100, 100, 99, 600, "AXList"), element(100, 100, 300, 600, "AXSplitGroup"), windowElement},
                 {150, 400},
                 QRectF(100, 100, 300, 600)},
        PickCase{
            "shortPanelPassedOver", {element(100, 100, 400, 59, "AXToolbar"), windowElement}, {150, 130}, std::nullopt},
        PickCase{"cellsAndRowsSkippedForTheirTable",
                 {element(300, 300, 150, 80, "AXCell"), element(300, 300, 600, 80, "AXRow"),
                  element(300, 200, 600, 400, "AXTable"), windowElement},
                 {350, 320},
                 QRectF(300, 200, 600, 400)},
        PickCase{"menusSkipped", {element(200, 200, 300, 300, "AXMenu"), windowElement}, {300, 300}, std::nullopt},
        // The content area fills the window within 2 points: the whole window.
        PickCase{"contentAreaEqualToTheWindowGivesNone",
                 {element(101, 101, 798, 598, "AXGroup"), element(100, 100, 800, 600, "AXSplitGroup"), windowElement},
                 {300, 300},
                 std::nullopt},
        PickCase{"justUnderTheToleranceIsAPart",
                 {element(100, 100, 797, 600, "AXGroup"), windowElement},
                 {300, 300},
                 QRectF(100, 100, 797, 600)},
        // 300 points tall, 50 of them shown in its scroll view.
        PickCase{"clippedByItsScrollViewPassedOverForHeight",
                 {element(400, 350, 300, 300, "AXGroup"), element(400, 200, 300, 200, "AXScrollArea"), windowElement},
                 {450, 380},
                 QRectF(400, 200, 300, 200)},
        PickCase{"clippedByTheWindow",
                 {element(600, 500, 500, 400, "AXGroup"), windowElement},
                 {700, 600},
                 QRectF(600, 500, 300, 200)},
        PickCase{"pointerOutsideTheElementPassesItOver",
                 {element(500, 500, 200, 100, "AXGroup"), element(100, 100, 300, 600, "AXGroup"), windowElement},
                 {150, 400},
                 QRectF(100, 100, 300, 600)},
        PickCase{"emptyRoleIsLikeAnyOther",
                 {element(100, 100, 200, 600, ""), windowElement},
                 {150, 400},
                 QRectF(100, 100, 200, 600)}),
    VorellTest::CaseName{});

// A small accessibility tree: each node has a role, maybe a frame, maybe a readable parent.
struct Node {
  QString role;
  // Without a frame the element gives no candidate, but the walk still goes on to its parent.
  std::optional<QRectF> frame;
  // Empty ends the walk at this element.
  std::optional<int> parent;
};

// Roles are translated by the reader, not by the walk. The lookups use at(), which throws for an
// unknown id, so each parent named in a tree must also be in it.
std::vector<ElementCandidate> chainFrom(const std::map<int, Node>& tree, int innermost) {
  ElementChain::Reader<int> reader{[&](const int& id) { return ElementChain::pickerRole(tree.at(id).role); },
                                   [&](const int& id) { return tree.at(id).frame; },
                                   [&](const int& id) { return tree.at(id).parent; }};
  return ElementChain::walk(innermost, reader);
}

// Element 3 has no frame and is stepped over. Element 5 has one but is missing from the result,
// because the walk stops once it has added the window.
TEST(ElementChain, WalksOutToTheWindowWithPickerRolesSkippingFramelessElements) {
  const std::map<int, Node> tree{{1, {QStringLiteral("list item"), QRectF(10, 40, 100, 20), 2}},
                                 {2, {QStringLiteral("list"), QRectF(10, 30, 100, 300), 3}},
                                 {3, {QStringLiteral("filler"), std::nullopt, 4}},
                                 {4, {QStringLiteral("frame"), QRectF(0, 0, 400, 400), 5}},
                                 {5, {QStringLiteral("application"), QRectF(0, 0, 1, 1), std::nullopt}}};

  const auto chain = chainFrom(tree, 1);

  const std::vector<ElementCandidate> expected{{QRectF(10, 40, 100, 20), QStringLiteral("AXRow")},
                                               {QRectF(10, 30, 100, 300), QStringLiteral("AXList")},
                                               {QRectF(0, 0, 400, 400), QStringLiteral("AXWindow")}};
  EXPECT_EQ(chain, expected);
}

// The second start has an empty role, which is kept as it is and does not cost the element its
// place in the result.
TEST(ElementChain, AnUnreadableParentEndsTheWalkWithWhatWasFound) {
  const std::map<int, Node> tree{{1, {QStringLiteral("push button"), QRectF(5, 5, 50, 20), std::nullopt}},
                                 {2, {QString(), QRectF(0, 0, 10, 10), std::nullopt}}};

  EXPECT_EQ(chainFrom(tree, 1), (std::vector<ElementCandidate>{{QRectF(5, 5, 50, 20), QStringLiteral("AXButton")}}));
  EXPECT_EQ(chainFrom(tree, 2), (std::vector<ElementCandidate>{{QRectF(0, 0, 10, 10), QString()}}));
}

TEST(ElementChain, LooksAtNoMoreThanFortyElements) {
  std::map<int, Node> tree;
  // Each panel names the next id as its parent, so the window at id 60 lies beyond the fortieth
  // element.
  for (int id = 0; id < 60; ++id) tree[id] = Node{QStringLiteral("panel"), QRectF(id, id, 500 - id, 500 - id), id + 1};
  tree[60] = Node{QStringLiteral("frame"), QRectF(0, 0, 600, 600), std::nullopt};

  const auto chain = chainFrom(tree, 0);

  ASSERT_EQ(chain.size(), 40u);
  // The walk covers ids 0 to 39, so the last frame starts at 39 and is 500 - 39 = 461 points wide.
  EXPECT_EQ(chain.back().frame, QRectF(39, 39, 461, 461));
  EXPECT_EQ(chain.back().role, QStringLiteral("AXGroup"));
}

// An unlisted role passes through unchanged, and the picker then treats it as an ordinary part. A
// table cell must be translated, since the picker skips cells by their translated name.
TEST(ElementChain, UnknownRolesKeepTheirOwnName) {
  EXPECT_EQ(ElementChain::pickerRole(QStringLiteral("canvas")), QStringLiteral("canvas"));
  EXPECT_EQ(ElementChain::pickerRole(QStringLiteral("table cell")), QStringLiteral("AXCell"));
}

}  // namespace
