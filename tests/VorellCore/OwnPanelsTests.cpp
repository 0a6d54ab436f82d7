/*
 * Checks which window numbers the register of own panels gives when panels are registered twice,
 * freed, or have no native window yet. Sizes are compared with a count taken beforehand, since the
 * register is shared by all the tests.
 */
#include "VorellCore/Interface/OwnPanels.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

TEST(OwnPanels, RegisteredPanelsGiveTheirWindowNumbersOnce) {
  auto panel = std::make_unique<QWindow>();
  panel->create();
  auto other = std::make_unique<QWindow>();
  other->create();

  registerOwnPanel(panel.get());
  // Registering again, or registering null, must do no harm.
  registerOwnPanel(panel.get());
  registerOwnPanel(nullptr);

  EXPECT_TRUE(ownPanelWindowNumbers().count(static_cast<quint64>(panel->winId())));
  EXPECT_FALSE(ownPanelWindowNumbers().count(static_cast<quint64>(other->winId())));
  EXPECT_TRUE(isOwnPanel(panel.get()));
  EXPECT_FALSE(isOwnPanel(other.get()));
  EXPECT_FALSE(isOwnPanel(nullptr));
}

TEST(OwnPanels, FreedPanelsDropOut) {
  auto panel = std::make_unique<QWindow>();
  panel->create();
  const auto number = static_cast<quint64>(panel->winId());
  registerOwnPanel(panel.get());
  const size_t before = ownPanelWindowNumbers().size();

  // Nothing unregisters the panel; destroying it has to be enough.
  panel.reset();

  EXPECT_FALSE(ownPanelWindowNumbers().count(number));
  EXPECT_EQ(ownPanelWindowNumbers().size(), before - 1);
}

TEST(OwnPanels, PanelWithoutNativeWindowHasNoNumberYet) {
  auto panel = std::make_unique<QWindow>();
  const size_t before = ownPanelWindowNumbers().size();

  registerOwnPanel(panel.get());

  EXPECT_EQ(ownPanelWindowNumbers().size(), before);
  // handle() is asked because winId() would itself create the native window.
  EXPECT_EQ(panel->handle(), nullptr);
  panel->create();
  // The number appears without a second registration.
  EXPECT_EQ(ownPanelWindowNumbers().size(), before + 1);
}

}  // namespace
