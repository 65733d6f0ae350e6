/*
 * Turns the main window's events into decisions and keeps the state those decisions need.
 * DecideTabChange maps one change of tab to actions. MainWindowCore records the previous tab, the
 * limit in force, whether loading has finished and whether a check's message is on screen, then
 * feeds these to DecideTabChange. It also changes the shared session in place: the watch flag, the
 * critique list, the current file and the single-file mode.
 */
#include "mainwindow/main_window_core.h"

#include "mainwindow/file_choice.h"

namespace tessivar::mainwindow {

TabActions DecideTabChange(const TabChange& change, int32_t limit, bool checking) {
  TabActions act;
  act.limit = limit;
  if (change.to == MainTab::Criticas) {
    // The list follows the limit in the box whenever critiques are listed.
    if (change.hasCritiques) {
      // An unusable text in the box gives the default 3000. So with 3000 in force and "abc" typed,
      // a list already on screen stays; with "500" typed, the list is redone for 500.
      const int32_t inBox = LimitFromText(change.limitText);
      if (!change.listShown || inBox != limit) {
        act.limit = inBox;
        act.relistCritiques = true;
      }
    }
  } else if (change.to == MainTab::Midias) {
    act.listMedia = true;
  }
  // The offending line of Críticas is hidden on leaving that tab, whichever tab comes next.
  act.hideLine = change.from == MainTab::Criticas;
  act.checkHovPath = change.from == MainTab::Configurar && !checking;
  return act;
}

void MainWindowCore::StartSession() {
  session_.run.gbPararMonitor = true;
  session_.critiques.Recreate();
}

void MainWindowCore::Loaded(int32_t limit) {
  limit_ = limit;
  loaded_ = true;
}

TabActions MainWindowCore::TabChanged(MainTab to, const std::string& limitText, bool listShown) {
  const MainTab from = previous_;
  previous_ = to;
  // Before loading, only the previous tab is tracked; the answer carries the current limit and no
  // action.
  if (!loaded_) return {.limit = limit_};
  TabActions act = DecideTabChange({from, to, session_.critiques.HasErr(), limitText, listShown}, limit_, checking_);
  limit_ = act.limit;
  return act;
}

std::optional<Notice> MainWindowCore::LimitBoxLeft(const std::string& limitText) const {
  if (checking_) return std::nullopt;
  return CheckLimitText(limitText);
}

std::optional<Notice> MainWindowCore::FileBoxLeft(const std::string& text) { return CheckChosenFile(session_, text); }

std::optional<Notice> MainWindowCore::PrepareRun(bool fileMode, const std::string& path) {
  auto notice = fileMode ? CheckFileToValidate(path) : CheckFolderToWatch(path);
  // A refused run leaves the session's mode as it was.
  if (!notice) session_.singleFileMode = fileMode;
  return notice;
}

void MainWindowCore::ResetSession() {
  session_.file.gsArquivoAtual.clear();
  session_.critiques.SetQtdCriticas(0);
}

}  // namespace tessivar::mainwindow
