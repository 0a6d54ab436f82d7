/*
 * Finds what an application shows at a screen point by asking it over the accessibility bus. A
 * request first resolves the process to its application object, then picks the window containing
 * the point, descends to the innermost element and hands that to the chain walk, which gets its
 * role, frame and parent readers from here. Applications found are kept in a map that is used
 * without a lock, so calls must stay on one thread. References from the library are held in shared
 * pointers that release them.
 */
#include "VorellPlatform/Accessibility/AccessibleElements.h"

#include "VorellCore/Capture/ElementChain.h"

#include <atspi/atspi.h>

#include <cmath>
#include <optional>

namespace VorellPlatform {

namespace {

using Element = std::shared_ptr<AtspiAccessible>;

// Takes over one reference the library handed out.
Element adopt(AtspiAccessible* accessible) {
  // Without this return the shared pointer would still own a deleter and call g_object_unref on
  // null.
  if (accessible == nullptr) return nullptr;
  return Element(accessible, [](AtspiAccessible* object) { g_object_unref(object); });
}

// Clears the error of a call; true when there was one.
bool failed(GError*& error) {
  // GLib expects the error pointer to be null when a call begins. Clearing it here lets the loops
  // below reuse one variable after a failed call.
  if (error == nullptr) return false;
  g_clear_error(&error);
  return true;
}

std::shared_ptr<AtspiComponent> componentOf(const Element& element) {
  AtspiComponent* component = atspi_accessible_get_component_iface(element.get());
  if (component == nullptr) return nullptr;
  return std::shared_ptr<AtspiComponent>(component, [](AtspiComponent* object) { g_object_unref(object); });
}

std::optional<QRectF> frameOf(const Element& element) {
  const auto component = componentOf(element);
  if (!component) return std::nullopt;
  GError* error = nullptr;
  AtspiRect* extents = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error);
  // The rectangle is plain memory rather than an object, so it is copied into a QRectF and
  // released with g_free instead of being adopted.
  if (failed(error) || extents == nullptr) return std::nullopt;
  const QRectF frame(extents->x, extents->y, extents->width, extents->height);
  g_free(extents);
  return frame;
}

QString roleOf(const Element& element) {
  GError* error = nullptr;
  gchar* name = atspi_accessible_get_role_name(element.get(), &error);
  if (failed(error) || name == nullptr) return {};
  // QString::fromUtf8 copies the bytes, so the library's string can be freed straight after.
  const QString role = Vorell::ElementChain::pickerRole(QString::fromUtf8(name));
  g_free(name);
  return role;
}

std::optional<Element> parentOf(const Element& element) {
  GError* error = nullptr;
  Element parent = adopt(atspi_accessible_get_parent(element.get(), &error));
  if (failed(error) || !parent) return std::nullopt;
  return parent;
}

bool contains(const Element& element, int x, int y) {
  const auto component = componentOf(element);
  if (!component) return false;
  GError* error = nullptr;
  const bool inside = atspi_component_contains(component.get(), x, y, ATSPI_COORD_TYPE_SCREEN, &error);
  return !failed(error) && inside;
}

// Null stands for three cases alike: the element has no component interface, the call failed, or
// nothing lies at the point. The descent stops on each of them.
Element childAt(const Element& element, int x, int y) {
  const auto component = componentOf(element);
  if (!component) return nullptr;
  GError* error = nullptr;
  Element child =
      adopt(atspi_component_get_accessible_at_point(component.get(), x, y, ATSPI_COORD_TYPE_SCREEN, &error));
  if (failed(error)) return nullptr;
  return child;
}

}  // namespace

struct AccessibleElements::Application {
  Element element;
};

AccessibleElements::AccessibleElements() = default;

AccessibleElements::~AccessibleElements() = default;

std::shared_ptr<AccessibleElements::Application> AccessibleElements::application(std::int32_t processIdentifier) {
  if (const auto found = applications_.find(processIdentifier); found != applications_.end()) return found->second;
  // The flag is set only after a successful start, so a failed start is tried again at the next
  // request. A positive result from atspi_init means it was already initialised, hence the test
  // for negative values only.
  if (!started_) {
    if (atspi_init() < 0) return nullptr;
    atspi_set_timeout(timeoutMilliseconds, timeoutMilliseconds);
    started_ = true;
  }
  Element desktop = adopt(atspi_get_desktop(0));
  if (!desktop) return nullptr;
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(desktop.get(), &error);
  if (failed(error)) return nullptr;
  for (gint index = 0; index < count; ++index) {
    Element child = adopt(atspi_accessible_get_child_at_index(desktop.get(), index, &error));
    // One application that fails or times out is passed over, so it does not hide those listed
    // after it.
    if (failed(error) || !child) continue;
    const guint owner = atspi_accessible_get_process_id(child.get(), &error);
    if (failed(error) || static_cast<std::int32_t>(owner) != processIdentifier) continue;
    // Kept for the next requests; an application that has not published itself yet is
    // looked for again next time.
    auto application = std::make_shared<Application>(Application{child});
    applications_.emplace(processIdentifier, application);
    return application;
  }
  return nullptr;
}

std::vector<Vorell::ElementCandidate> AccessibleElements::elementChain(std::int32_t processIdentifier,
                                                                       const QPointF& point) {
  const auto owner = application(processIdentifier);
  if (!owner) return {};
  // Rounds down rather than towards zero, so points left of or above the origin keep their pixel:
  // (-0.5, 10.7) becomes (-1, 10), where a plain cast would give (0, 10).
  const int x = static_cast<int>(std::floor(point.x()));
  const int y = static_cast<int>(std::floor(point.y()));

  // The desktop's own hit test answers for no window, so each window is asked first.
  GError* error = nullptr;
  const gint windows = atspi_accessible_get_child_count(owner->element.get(), &error);
  if (failed(error)) return {};
  Element window;
  // Stops at the first window that contains the point, so where two of them overlap the
  // application's own child order decides.
  for (gint index = 0; index < windows && !window; ++index) {
    Element child = adopt(atspi_accessible_get_child_at_index(owner->element.get(), index, &error));
    if (failed(error) || !child || !contains(child, x, y)) continue;
    window = child;
  }
  if (!window) return {};
  Element innermost = window;
  // Downwards to the deepest element there; the same cap as the walk back out.
  for (int depth = 0; depth < Vorell::ElementChain::elementsLooked; ++depth) {
    Element child = childAt(innermost, x, y);
    // An element may answer the hit test with itself, which would otherwise repeat the same
    // request until the cap is reached.
    if (!child || child.get() == innermost.get()) break;
    innermost = child;
  }

  // The application's own children are its windows, whatever role a toolkit gives
  // them (a plain top-level widget calls itself a filler).
  const auto role = [&window](const Element& element) {
    // Windows are recognised by object identity, so this works only while the walk meets the same
    // object that was found above. The lambda refers to the local window and must not outlive this
    // call.
    return element.get() == window.get() ? QStringLiteral("AXWindow") : roleOf(element);
  };
  Vorell::ElementChain::Reader<Element> reader{role, frameOf, parentOf};
  return Vorell::ElementChain::walk(innermost, reader);
}

}  // namespace VorellPlatform
