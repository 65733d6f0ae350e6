#pragma once
// Finds a window's controls as the tests name them: by their object names.
// Tests find every widget, action or child window through `Named`, and ask
// through `Has` only whether one is there (not made yet, or gone).
#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QWidget>

namespace tessivar::testing {

// The descendant of `parent` of type T named `name` (of any name when none is
// given); a failure of the test, and null, when it has none.
template <typename T = QWidget>
T* Named(const QObject* parent, const QString& name = {}) {
  T* found = parent->findChild<T*>(name);
  if (!found) {
    ADD_FAILURE() << "no " << T::staticMetaObject.className()
                  << (name.isNull() ? std::string() : " named " + name.toStdString());
  }
  return found;
}

// Whether `parent` has a descendant of type T named `name` (of any name when
// none is given).
template <typename T = QWidget>
bool Has(const QObject* parent, const QString& name = {}) {
  return parent->findChild<T*>(name) != nullptr;
}

}  // namespace tessivar::testing
