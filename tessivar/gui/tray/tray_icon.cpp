/*
 * Keeps the tray's process-wide state in function-local statics: the registry of loaded windows,
 * the main window and its menu, the one icon record, and an optional replacement area.
 * MinimizeToTray fills the record, hides every live registered window and shows the icon through
 * the current area. The icon's clicks reach TrayIconMouse, and a left click calls RestoreFromTray,
 * which shows the windows again, focuses one of them and removes the icon. SetTrayOwner should
 * come before minimising: without it, the minimised window's own icon is used and a right click
 * opens nothing.
 */
#include "gui/tray/tray_icon.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <algorithm>

namespace tessivar::gui {

namespace {

// Entries hold guarded pointers, so a window destroyed without calling Remove reads as null; List
// skips such entries and Remove purges them.
std::vector<LoadedWindows::Entry>& Windows() {
  static std::vector<LoadedWindows::Entry> windows;
  return windows;
}

// Both pointers are guarded: once the main window or menu is deleted it reads as null, so the icon
// falls back to the minimised window's own and right clicks do nothing.
struct Owner {
  QPointer<QWidget> mainWindow;
  QPointer<QMenu> menu;
};
Owner& TheOwner() {
  static Owner owner;
  return owner;
}

// The single icon record, overwritten by every MinimizeToTray.
TrayIconData& Data() {
  static TrayIconData data;
  return data;
}

// The desktop's area: one QSystemTrayIcon whose clicks go to TrayIconMouse.
class DesktopTrayArea final : public TrayArea {
 public:
  bool Available() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
  // The icon is created and connected only once, parented to the application; later calls only
  // refresh its image and tip and show it again.
  void AddIcon(const TrayIconData& data) override {
    if (!icon_) {
      icon_ = new QSystemTrayIcon(qApp);
      QObject::connect(icon_, &QSystemTrayIcon::activated, &TrayIconMouse);
    }
    icon_->setIcon(data.icon);
    icon_->setToolTip(QString::fromUtf8(data.tip.c_str()));
    icon_->show();
  }
  // Hides rather than deletes, so the same icon and connection serve the next minimise.
  void DeleteIcon(const TrayIconData&) override {
    if (icon_) icon_->hide();
  }

 private:
  QPointer<QSystemTrayIcon> icon_;
};

// Null selects the desktop area; SetTrayArea stores the pointer without taking ownership.
TrayArea*& Area() {
  static TrayArea* area = nullptr;
  return area;
}

std::string CutTip(const std::string& tip) {
  // The field holds 63 single-byte characters and the terminator: count
  // characters, not the bytes that UTF-8 gives some of them.
  size_t characters = 0;
  for (size_t i = 0; i < tip.size(); ++i) {
    // A byte of the form 10xxxxxx continues a UTF-8 character. For example, the two bytes of "é"
    // count as one, and the cut always falls before the 64th character's first byte, so no
    // character is split: 70 ASCII characters come back as 63, and 63 "é" (126 bytes) come back
    // whole.
    if ((static_cast<unsigned char>(tip[i]) & 0xC0) == 0x80) continue;
    if (++characters > 63) return tip.substr(0, i);
  }
  return tip;
}

}  // namespace

void LoadedWindows::Add(QWidget* window, const std::string& name) {
  // Removing first keeps a window in the list only once; adding it again moves it to the end of
  // the load order.
  Remove(window);
  Windows().push_back({window, name});
}

void LoadedWindows::Remove(QWidget* window) {
  auto& w = Windows();
  // Also drops every entry whose window has already been destroyed.
  w.erase(std::remove_if(w.begin(), w.end(), [&](const Entry& e) { return e.window == window || !e.window; }), w.end());
}

std::vector<LoadedWindows::Entry> LoadedWindows::List() {
  std::vector<Entry> live;
  for (const Entry& e : Windows())
    if (e.window) live.push_back(e);
  return live;
}

TrayArea& CurrentTrayArea() {
  static DesktopTrayArea desktop;
  return Area() ? *Area() : desktop;
}

void SetTrayArea(TrayArea* area) { Area() = area; }

void SetTrayOwner(QWidget* mainWindow, QMenu* menu) {
  TheOwner().mainWindow = mainWindow;
  TheOwner().menu = menu;
}

const TrayIconData& CurrentTrayIconData() { return Data(); }

void MinimizeToTray(QWidget& window, const std::string& tip) {
  TrayArea& area = CurrentTrayArea();
  // Without a notification area nothing may be hidden: the window stays
  // minimised where the user can find it.
  if (!area.Available()) return;
  TrayIconData& data = Data();
  data.window = &window;
  data.id = 1;
  // The main window's icon stands for the whole program when an owner is set.
  data.icon = TheOwner().mainWindow ? TheOwner().mainWindow->windowIcon() : window.windowIcon();
  data.tip = CutTip(tip);
  // Only registered windows are hidden; the window passed in is hidden only if it is registered
  // too.
  for (const LoadedWindows::Entry& e : LoadedWindows::List()) e.window->hide();
  area.AddIcon(data);
}

void TrayIconMouse(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger) {
    RestoreFromTray();
  } else if (reason == QSystemTrayIcon::Context) {
    if (QMenu* menu = TheOwner().menu) menu->popup(QCursor::pos());
  }
}

void RestoreFromTray() {
  QWidget* runWindow = nullptr;
  for (const LoadedWindows::Entry& e : LoadedWindows::List()) {
    QWidget* w = e.window;
    QString name = QString::fromUtf8(e.name.c_str());
    // The window named "frmStatus" (in any case) takes the focus; if none is loaded, the main
    // window does, and with neither, the focus is left alone.
    if (name.compare("frmStatus", Qt::CaseInsensitive) == 0) runWindow = w;
    // Clearing only the minimised flag keeps a maximised or full-screen state.
    if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
  }
  QWidget* focus = runWindow ? runWindow : TheOwner().mainWindow.data();
  if (focus) {
    focus->raise();
    focus->activateWindow();
    focus->setFocus();
  }
  // The icon is removed through whichever area is current now, which may differ from the area that
  // added it if SetTrayArea was called in between.
  CurrentTrayArea().DeleteIcon(Data());
}

}  // namespace tessivar::gui
