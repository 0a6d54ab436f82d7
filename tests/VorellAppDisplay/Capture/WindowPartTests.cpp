#include "VorellApp/Capture/ElementLocator.h"
#include "VorellCore/Capture/ElementPicker.h"
#include "tests/Support/Eventually.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTextEdit>
#include <QWidget>

#include "VorellPlatform/Accessibility/AccessibilityBus.h"
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Vorell;

namespace {

// A window with a sidebar list beside a content area, as many applications have.
class SidebarWindow : public QWidget {
public:
  SidebarWindow() {
    setObjectName(QStringLiteral("sidebarTestWindow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar = new QListWidget;
    sidebar->setFixedWidth(180);
    for (const char* name : {"Inbox", "Drafts", "Sent", "Archive"}) sidebar->addItem(QString::fromUtf8(name));
    row->addWidget(sidebar);
    row->addWidget(new QTextEdit(QStringLiteral("The content area")), 1);
    setGeometry(200, 150, 700, 460);
  }
  QRect sidebarOnScreen() const { return QRect(sidebar->mapToGlobal(QPoint(0, 0)), sidebar->size()); }

  QListWidget* sidebar;
};

// The locator asks this very process on its own thread while the main thread keeps
// serving the accessibility bus, as another application would answer.
TEST(WindowPartsOnTheBus, TheLocatorFindsTheSidebarListUnderAPointAndThePickerOffersIt) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  if (!VorellPlatform::AccessibilityBus::isEnabled().value_or(false)) GTEST_SKIP() << "needs the accessibility bus";
  SidebarWindow window;
  window.show();
  ASSERT_TRUE(VorellTest::eventually([&] { return window.isVisible() && window.sidebar->isVisible(); }));
  const QRect sidebar = window.sidebarOnScreen();
  const QPointF point = sidebar.center();
  const auto locator = ElementLocator::accessibility();

  // The window publishes itself a moment after it shows.
  std::optional<std::vector<ElementCandidate>> chain;
  const bool found = VorellTest::eventually(
      [&] {
        std::optional<std::vector<ElementCandidate>> answer;
        locator->locate(static_cast<std::int32_t>(QCoreApplication::applicationPid()), point,
                        [&answer](std::vector<ElementCandidate> candidates) { answer = std::move(candidates); });
        if (!VorellTest::eventually([&] { return answer.has_value(); }, 5000)) return false;
        chain = answer;
        return std::any_of(answer->begin(), answer->end(),
                           [](const ElementCandidate& c) { return c.role == QStringLiteral("AXList"); });
      },
      20000);

  ASSERT_TRUE(found) << "no list found; " << (chain ? chain->size() : 0) << " elements";
  const auto list = std::find_if(chain->begin(), chain->end(),
                                 [](const ElementCandidate& c) { return c.role == QStringLiteral("AXList"); });
  EXPECT_EQ(list->frame.toRect(), sidebar);
  EXPECT_EQ(chain->back().role, QStringLiteral("AXWindow"));
  const QRectF windowFrame = chain->back().frame;
  EXPECT_EQ(ElementPicker::pick(*chain, point, windowFrame), QRectF(sidebar));
}

TEST(WindowPartsOnTheBus, AProcessWithoutElementsGivesNothing) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  const auto locator = ElementLocator::accessibility();
  std::optional<std::vector<ElementCandidate>> answer;

  locator->locate(1, QPointF(10, 10), [&answer](std::vector<ElementCandidate> candidates) { answer = candidates; });

  ASSERT_TRUE(VorellTest::eventually([&] { return answer.has_value(); }));
  EXPECT_TRUE(answer->empty());
}

}  // namespace
