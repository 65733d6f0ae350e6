#pragma once
// Finds a window's controls as the tests name them: by their object names.
#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QWidget>

namespace tessivar::testing {

// The descendant of `parent` named `name`; a failure of the test, and null,
// when it has none of that type.
template <typename T = QWidget>
T* Named(const QObject* parent, const QString& name) {
  T* found = parent->findChild<T*>(name);
  if (!found) ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name.toStdString();
  return found;
}

}  // namespace tessivar::testing
