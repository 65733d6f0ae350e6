#pragma once
// Hiding the program in the notification area while it works: every loaded
// window goes behind one icon, a click on the icon brings them all back, and
// its menu offers to open or end the program. Where the desktop has no
// notification area the windows are never hidden: a minimised window stays
// minimised on the task bar, within the user's reach.
#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <string>
#include <vector>

class QMenu;

namespace tessivar::gui {

// The windows the program has loaded, in load order: the main window first,
// then the run window while it is open. Windows add themselves when they
// open and leave when they close.
class LoadedWindows {
 public:
  static void Add(QWidget* window, const std::string& name);
  static void Remove(QWidget* window);
  struct Entry {
    QPointer<QWidget> window;
    std::string name;
  };
  static std::vector<Entry> List();
};

// The one notification icon: which window receives its clicks, the icon and
// the tip (at most 63 characters).
struct TrayIconData {
  QPointer<QWidget> window;
  int id = 0;
  QIcon icon;
  std::string tip;
};

// The desktop's notification area.
class TrayArea {
 public:
  virtual ~TrayArea() = default;
  virtual bool Available() = 0;
  virtual void AddIcon(const TrayIconData& data) = 0;
  virtual void DeleteIcon(const TrayIconData& data) = 0;
};

// The area in use; tests install one of their own (nullptr restores the
// desktop's).
TrayArea& CurrentTrayArea();
void SetTrayArea(TrayArea* area);

// The main window: its icon goes into the notification area, it gets the
// focus back unless the run window is loaded, and its menu (mnuSystray) opens
// on a right click of the icon.
void SetTrayOwner(QWidget* mainWindow, QMenu* menu);

void MinimizeToTray(QWidget& window, const std::string& tip);
// A click on the icon: Trigger (the left button released) restores the
// windows, Context (the right button) opens the main window's menu; any other
// does nothing.
void TrayIconMouse(QSystemTrayIcon::ActivationReason reason);
void RestoreFromTray();
// The record last stored by MinimizeToTray.
const TrayIconData& CurrentTrayIconData();

}  // namespace tessivar::gui
