#pragma once
// The main window's decisions without its widgets: what a change of tab
// sets off, the guards that keep a check's own focus moves from being
// checked again, the limit of the critique list, and the validation
// session's start, reset and run preparation. The window reads its boxes,
// asks here, and does what the answer says.
#include <cstdint>
#include <optional>
#include <string>

#include "mainwindow/main_settings.h"
#include "validation/validation_session.h"

namespace tessivar::mainwindow {

using validation::MainTab;

// What the window knows when its current tab changes.
struct TabChange {
  MainTab from = MainTab::Validar;
  MainTab to = MainTab::Validar;
  bool hasCritiques = false;  // the last file validated has critiques
  std::string limitText;      // the limit box of "Configurar"
  bool listShown = false;     // the critique list is on screen
};

// What the window does for a change, in this order.
struct TabActions {
  // Lists the critiques again, up to `limit`.
  bool relistCritiques = false;
  int32_t limit = 0;  // the limit in force after the change
  bool listMedia = false;
  // Hides the offending line of "Críticas".
  bool hideLine = false;
  // Checks the transmission program's path; on a message, back to "Configurar".
  bool checkHovPath = false;
  bool operator==(const TabActions&) const = default;
};

// The actions for `change` with `limit` in force; `checking` while a check's
// message sends the user back (the change it makes is not the user's).
// Entering "Críticas" lists again when the list is not shown or the limit
// in the box differs from the one in force.
TabActions DecideTabChange(const TabChange& change, int32_t limit, bool checking);

class MainWindowCore {
 public:
  explicit MainWindowCore(validation::ValidationSession& session) : session_(session) {}

  // The window is loading: the folder watch is off and the critique list
  // made anew.
  void StartSession();
  // The window is loaded, with the settings' limit in force.
  void Loaded(int32_t limit);
  bool IsLoaded() const { return loaded_; }

  // The current tab became `to`, leaving the one before. Nothing is done
  // until the window is loaded.
  TabActions TabChanged(MainTab to, const std::string& limitText, bool listShown);
  MainTab PreviousTab() const { return previous_; }
  void SetCurrentTab(MainTab tab) { previous_ = tab; }
  int32_t Limit() const { return limit_; }

  // While one lives, a check's message is on screen and the window goes
  // back to the box concerned: the focus moves this causes are not checked.
  class CheckScope {
   public:
    explicit CheckScope(MainWindowCore& core) : core_(core) { core_.checking_ = true; }
    ~CheckScope() { core_.checking_ = false; }
    CheckScope(const CheckScope&) = delete;
    CheckScope& operator=(const CheckScope&) = delete;

   private:
    MainWindowCore& core_;
  };
  bool Checking() const { return checking_; }

  // The limit box lost the focus: its message, if any; none while a check
  // is on screen.
  std::optional<Notice> LimitBoxLeft(const std::string& limitText) const;

  // The file box lost the focus with `text` in it: the file is checked (and
  // its header read) at every leave. nullopt: the file is taken.
  std::optional<Notice> FileBoxLeft(const std::string& text);

  // "&Validar" with a file (`fileMode`) or a folder: the reason it cannot
  // start, or the session set for the run.
  std::optional<Notice> PrepareRun(bool fileMode, const std::string& path);

  // The chosen file or folder changed: no file is current and the critique
  // count is zero.
  void ResetSession();

 private:
  validation::ValidationSession& session_;
  int32_t limit_ = 0;
  MainTab previous_ = MainTab::Configurar;
  bool loaded_ = false;
  bool checking_ = false;
};

}  // namespace tessivar::mainwindow
