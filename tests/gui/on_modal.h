#pragma once
// Acting on the modal window that a click or a call under test opens: the
// window is modal, so the test's next step can only come from the event loop.
#include <QApplication>
#include <QTimer>
#include <functional>

namespace tessivar::gui {

// Runs `act` on the modal window once it is up.
inline void OnModal(std::function<void(QWidget*)> act) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      poll->deleteLater();
      act(modal);
    }
  });
  poll->start(10);
}

}  // namespace tessivar::gui
