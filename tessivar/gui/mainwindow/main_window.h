#pragma once
// The main window, "Tessivar": the tab strip with its six tabs, the progress
// bar, the close button and the tray menu. It starts the program when it
// loads and ends it when it closes.
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "mainwindow/hidden_key_sequence.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/main_window_core.h"
#include "mainwindow/media_tab.h"
#include "mainwindow/single_instance.h"
#include "mainwindow/startup_shutdown.h"
#include "validation/validation_session.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace tessivar::gui {

class ConfigurarTab;
class CriticasTab;
class MidiasTab;
class PBar;
class RecordViewer;
class ResumoTab;
class SobreTab;
class ValidarTab;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  class View;
  class Media;

  explicit MainWindow(validation::ValidationSession& session, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Loads the fonts the window's first frame is drawn with, before the
  // window is made: its first control waits for the desktop's message bus
  // (asked about assistive technologies), which is reached meanwhile on a
  // thread of its own, and the fonts load during that wait.
  static void LoadFirstFrameFonts();

  // Loads the program: false when another instance already runs (its
  // message was shown) and the program is to end.
  bool Load();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Layouts are settled before the window paints: a frame painted with the
  // old places of controls whose texts changed would be painted again at
  // once.
  bool event(QEvent* event) override;

 public slots:
  void tabGuia_Click(int newIndex);
  void cmdClose_Click();
  void mnuSystrayAbrir_Click();
  void mnuSystrayEncerrar_Click();
  // `byClick`: the focus went to a press of the mouse, still on its way.
  void txtNum_LostFocus(bool byClick = false);
  void tabguia_KeyDown(int keyCode, int shiftMask);
  void cboArqQEM_LostFocus(bool byClick = false);
  void cmdValidar_Click();
  void cmdVisualiza_Click();
  void cmdExport_Click();
  void cmdPrint_Click();
  void cmdGeraMidia_Click();
  void cmdTransmite_Click();

 public:
  // What the validation run calls back.
  void Reseta();
  void MontaResultado();
  void VerificaOpcao();
  bool MidiaGerar();

 private:
  void Form_Unload();
  // Builds the tabs other than "Validar", once, and gives them what the
  // start-up read for them.
  void EnsurePages();
  // Builds the other tabs once the window has been painted, so that it
  // shows first; at once when it is not on screen.
  void BuildLaterPages();
  // The tabs. "Validar" is built with the window; the others once it is
  // up, or at the first call that needs one of them.
  ConfigurarTab* configurar() { return EnsurePages(), configurar_; }
  ResumoTab* resumo() { return EnsurePages(), resumo_; }
  CriticasTab* criticas() { return EnsurePages(), criticas_; }
  MidiasTab* midias() { return EnsurePages(), midias_; }
  SobreTab* sobre() { return EnsurePages(), sobre_; }
  void ShowTab(validation::MainTab tab);
  // A new file is under way: its name shows and earlier results are hidden.
  void HideResults(const std::string& fileName);
  void SetVerdict(const std::string& summary, const std::string& critiques);
  // Shows a check's message, then "Configurar" with the focus on the box
  // concerned.
  void BackToConfigurar(const mainwindow::Notice& notice, void (ConfigurarTab::*focus)());

  validation::ValidationSession& session_;
  // What the engine shows here, attached while the window lives.
  std::unique_ptr<View> view_;
  std::unique_ptr<validation::ScopedMainView> viewGuard_;
  // The media procedures' view of this window, and the medium last generated.
  std::unique_ptr<Media> media_;
  mainwindow::MediaState mediaState_;
  // Drops the tab bar's press still on its way when a check sent the user
  // back during a click.
  void HoldTabThroughClick();
  bool holdTab_ = false;
  // The record viewer: one for the program, shown without waiting.
  QPointer<RecordViewer> viewer_;
  std::unique_ptr<mainwindow::SingleInstanceLock> instanceLock_;
  mainwindow::SettingsFilesState settingsFiles_;  // as start-up found them
  mainwindow::HiddenKeySequence keySequence_;
  // The decisions: tab changes, the checks' guards, the session.
  mainwindow::MainWindowCore core_;
  // What start-up read for the tabs not built yet.
  std::optional<mainwindow::StartupState> pending_;
  std::array<QWidget*, 6> holders_{};
  bool unloaded_ = false;
  bool painted_ = false;
  bool pagesAfterPaint_ = false;

  QStackedWidget* picBanner_;
  QTabWidget* tabGuia_;
  ConfigurarTab* configurar_ = nullptr;
  ValidarTab* validar_;
  ResumoTab* resumo_ = nullptr;
  CriticasTab* criticas_ = nullptr;
  MidiasTab* midias_ = nullptr;
  SobreTab* sobre_ = nullptr;
  // The version at the foot of each tab, "lblVersao(1)" to "lblVersao(6)".
  std::array<QLabel*, 6> lblVersao_{};
  PBar* pbrMain_;
  QPushButton* cmdClose_;
  QMenu* mnuSystray_;
  QAction* mnuSystrayAbrir_;
  QAction* mnuSystrayEncerrar_;
};

}  // namespace tessivar::gui
