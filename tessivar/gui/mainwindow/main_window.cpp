/*
 * Builds the main window and carries out what the user, the validation engine and the media
 * procedures ask of it. The constructor builds the banner stack, the six tab holders (each with a
 * version label), the "Validar" page, the progress bar, the close button and the tray menu. The
 * other five pages are built by EnsurePages, either once the first frame is painted or sooner,
 * when an accessor first needs one. View and Media pass the engine's and the media code's calls on
 * to the window, and each handler runs its work inside Guarded, with a step number for the error
 * report. MainWindowCore makes the decisions, and until Load has told it the window is loaded, a
 * tab change does no more than inform it.
 */
#include "gui/mainwindow/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/error_report.h"
#include "foundation/file_version_utils.h"
#include "foundation/program_folder.h"
#include "gui/controls/progress_bar.h"
#include "gui/controls/strip_painted.h"
#include "gui/mainwindow/artwork.h"
#include "gui/mainwindow/configurar_tab.h"
#include "gui/mainwindow/criticas_tab.h"
#include "gui/mainwindow/midias_tab.h"
#include "gui/mainwindow/resumo_tab.h"
#include "gui/mainwindow/sobre_tab.h"
#include "gui/mainwindow/validar_tab.h"
#include "gui/export/export_window.h"
#include "gui/reports/report_window.h"
#include "gui/runwindow/run_window.h"
#include "gui/viewer/record_viewer.h"
#include "gui/services/qt_services.h"
#include "gui/tray/tray_icon.h"
#include "mainwindow/file_choice.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/startup_shutdown.h"

namespace tessivar::gui {

namespace {

// The banner stack's fixed height, and also the height BannerFont is asked for in
// LoadFirstFrameFonts, so the font loaded early is the one the banners use.
constexpr int kBannerHeight = 48;

// Lays out what changed in `w` and the controls it shows, the innermost
// first: a control given a new size by its own layout changes what the
// layout around it has to place. The layout requests still queued find
// nothing left to do.
void SettleLayouts(QWidget* w) {
  // Visible, non-window children are settled before this widget's own layout, so the sizes the
  // children's layouts set are already in place when the outer layout runs; separate windows are
  // left out.
  for (QObject* child : w->children())
    if (auto* c = qobject_cast<QWidget*>(child); c && !c->isWindow() && c->isVisible()) SettleLayouts(c);
  if (QLayout* layout = w->layout()) layout->activate();
}

// The version labels' font: a little smaller than the window's.
QFont VersionFont(QFont font) {
  // For example, a 10-point window font gives version labels of 8.5 points.
  font.setPointSizeF(font.pointSizeF() * 0.85);
  return font;
}

// A version label at the foot of a tab.
QLabel* VersionLabel(QWidget* page, int index) {
  auto* label = new QLabel(page);
  label->setObjectName(QString("lblVersao(%1)").arg(index));
  label->setAlignment(Qt::AlignRight);
  label->setFont(VersionFont(label->font()));
  return label;
}

}  // namespace

// The engine's hooks, drawn on this window's tabs.
class MainWindow::View final : public validation::MainView {
 public:
  // Calls that reach a page other than "Validar" go through the window's accessors, so an engine
  // call that comes before the pages exist builds them first.
  explicit View(MainWindow& w) : w_(w) {}
  void HideResults(const std::string& fileName) override { w_.HideResults(fileName); }
  void ShowRecord10(const std::array<std::string, 13>& texts) override { w_.validar_->ShowRecord10(texts); }
  void SetVerdict(const std::string& summary, const std::string& critiques) override {
    w_.SetVerdict(summary, critiques);
  }
  void VerificaOpcao() override { w_.VerificaOpcao(); }
  void MontaResultado() override { w_.MontaResultado(); }
  void Reseta() override { w_.Reseta(); }
  void ShowTab(validation::MainTab tab) override { w_.ShowTab(tab); }
  bool MidiaGerar() override { return w_.MidiaGerar(); }
  // The path the media procedures last stored in mediaState_.
  std::string MidiaGerada() override { return w_.mediaState_.gsArquivoMidia; }
  void RestoreFromTray() override { gui::RestoreFromTray(); }

 private:
  MainWindow& w_;
};

// What the media procedures read and change on this window.
class MainWindow::Media final : public mainwindow::MediaWindow {
 public:
  // The folder, listing, hov-path and summary calls go through midias(), configurar() and
  // resumo(), so they build the pages if needed; FileMode reads the "Validar" page, which always
  // exists.
  explicit Media(MainWindow& w) : w_(w) {}
  std::string MediaFolderText() override { return w_.midias()->Folder(); }
  void SetMediaFolderText(const std::string& text) override { w_.midias()->SetFolder(text); }
  // Calls the listing slot directly, not through Relist's button click.
  void ListMedia() override { w_.midias()->cmdListar_Click(); }
  void MediumGenerated() override { w_.resumo()->ShowMediumGenerated(); }
  void ShowTab(validation::MainTab tab) override { w_.ShowTab(tab); }
  std::string HovPathText() override { return w_.configurar()->HovPath(); }
  void FocusHovPath() override { w_.configurar()->FocusHovPath(); }
  bool FileMode() override { return w_.validar_->FileMode(); }

 private:
  MainWindow& w_;
};

// session_ is declared before core_, so core_ is built from a session reference that is already
// bound.
MainWindow::MainWindow(validation::ValidationSession& session, QWidget* parent)
    : QWidget(parent), session_(session), core_(session) {
  setObjectName("frmMain");
  setWindowTitle("Tessivar");
  setWindowIcon(ProgramIcon());

  picBanner_ = new QStackedWidget(this);
  picBanner_->setObjectName("picBanners");
  // Six banners, at stack indices 0 to 5; Load shows index 0.
  for (int k = 0; k < 6; ++k) {
    auto* banner = new Banner(k, picBanner_);
    banner->setObjectName(QString("picBanner(%1)").arg(k));
    picBanner_->addWidget(banner);
  }
  picBanner_->setFixedHeight(kBannerHeight);

  tabGuia_ = new StripPaneTabWidget(this);
  tabGuia_->setObjectName("tabGuia");
  // The tab bar has to be able to take focus, or its key presses never reach eventFilter and the
  // hidden key sequence.
  tabGuia_->tabBar()->setFocusPolicy(Qt::StrongFocus);
  validar_ = new ValidarTab;
  // The caption order must match validation::MainTab's values, because ShowTab and tabGuia_Click
  // use the enum value as the tab index.
  const char* captions[6] = {"Configurar", "Validar", "Resumo", "Críticas", "Mídias", "Sobre"};
  for (int k = 0; k < 6; ++k) {
    // Each tab carries a version label at its foot, under its page.
    auto* holder = new QWidget;
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    // Only holder 1 gets its page now; EnsurePages later inserts the others at position 0, above
    // the version label.
    if (k == 1) v->addWidget(validar_, 1);
    // Labels are named from 1: tab k gets index k + 1.
    lblVersao_[static_cast<size_t>(k)] = VersionLabel(holder, k + 1);
    v->addWidget(lblVersao_[static_cast<size_t>(k)]);
    holders_[static_cast<size_t>(k)] = holder;
    tabGuia_->addTab(holder, QString::fromUtf8(captions[k]));
  }

  pbrMain_ = new PBar(this);
  pbrMain_->setObjectName("pbrMain");
  pbrMain_->SetCaptionPBar("Processando...");
  pbrMain_->hide();
  cmdClose_ = new QPushButton(QString::fromUtf8("&Fechar"), this);
  cmdClose_->setObjectName("cmdClose");

  mnuSystray_ = new QMenu(QString::fromUtf8("Systray"), this);
  mnuSystray_->setObjectName("mnuSystray");
  mnuSystrayAbrir_ = mnuSystray_->addAction(QString::fromUtf8("Abrir Tessivar"));
  mnuSystrayAbrir_->setObjectName("mnuSystrayAbrir");
  mnuSystrayEncerrar_ = mnuSystray_->addAction(QString::fromUtf8("Encerrar"));
  mnuSystrayEncerrar_->setObjectName("mnuSystrayEncerrar");

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(pbrMain_, 1);
  bottom->addStretch(0);
  bottom->addWidget(cmdClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picBanner_);
  layout->addWidget(tabGuia_, 1);
  layout->addLayout(bottom);
  resize(760, 560);

  connect(tabGuia_, &QTabWidget::currentChanged, this, &MainWindow::tabGuia_Click);
  connect(cmdClose_, &QPushButton::clicked, this, &MainWindow::cmdClose_Click);
  connect(mnuSystrayAbrir_, &QAction::triggered, this, &MainWindow::mnuSystrayAbrir_Click);
  connect(mnuSystrayEncerrar_, &QAction::triggered, this, &MainWindow::mnuSystrayEncerrar_Click);
  tabGuia_->tabBar()->installEventFilter(this);
  // Made before any page exists: EnsurePages gives the media tab this object.
  media_ = std::make_unique<Media>(*this);
  connect(validar_, &ValidarTab::ChoiceChanged, this, &MainWindow::Reseta);
  connect(validar_, &ValidarTab::FileBoxLeft, this, &MainWindow::cboArqQEM_LostFocus);
  connect(validar_, &ValidarTab::ValidateClicked, this, &MainWindow::cmdValidar_Click);
  connect(validar_, &ValidarTab::ViewClicked, this, &MainWindow::cmdVisualiza_Click);
  view_ = std::make_unique<View>(*this);
  // Made last, once view_ exists; it is declared after view_, so it is destroyed first and the
  // session never holds a destroyed view.
  viewGuard_ = std::make_unique<validation::ScopedMainView>(session_, *view_);

  // Registers the window under "frmMain"; the destructor removes it.
  LoadedWindows::Add(this, "frmMain");
  SetTrayOwner(this, mnuSystray_);
  SetDialogOwner(this);
}

MainWindow::~MainWindow() { LoadedWindows::Remove(this); }

void MainWindow::LoadFirstFrameFonts() {
  const QFont font = QApplication::font();
  // Only asking for a height loads each font; the result is not used.
  for (const QFont& f : {font, VersionFont(font), BannerFont(kBannerHeight)}) QFontMetrics(f).height();
}

void MainWindow::EnsurePages() {
  // configurar_ marks all five pages, since they are built together.
  if (configurar_) return;
  configurar_ = new ConfigurarTab;
  resumo_ = new ResumoTab;
  criticas_ = new CriticasTab;
  midias_ = new MidiasTab;
  sobre_ = new SobreTab;
  // Each pair is a tab index and the page that belongs in that holder.
  const std::pair<int, QWidget*> pages[5] = {{0, configurar_}, {2, resumo_}, {3, criticas_}, {4, midias_}, {5, sobre_}};
  for (const auto& [index, page] : pages) {
    // The cast relies on the holder's layout being the QVBoxLayout built in the constructor;
    // inserting at 0 with stretch 1 puts the page above the version label and lets it take the
    // spare height.
    static_cast<QVBoxLayout*>(holders_[static_cast<size_t>(index)]->layout())->insertWidget(0, page, 1);
  }

  connect(configurar_, &ConfigurarTab::LimitBoxLeft, this, &MainWindow::txtNum_LostFocus);
  midias_->SetWindow(media_.get());
  connect(resumo_, &ResumoTab::GenerateMediumClicked, this, &MainWindow::cmdGeraMidia_Click);
  connect(resumo_, &ResumoTab::TransmitClicked, this, &MainWindow::cmdTransmite_Click);
  connect(criticas_, &CriticasTab::ExportClicked, this, &MainWindow::cmdExport_Click);
  connect(criticas_, &CriticasTab::PrintClicked, this, &MainWindow::cmdPrint_Click);
  criticas_->SetSession(&session_);
  // The lambda reads the limit each time it is called, so later limit changes are seen.
  criticas_->SetLimitSource([this] { return core_.Limit(); });
  // Asking the media generator for its version loads its library: only
  // when "Sobre" is shown.
  sobre_->SetMediaGeneratorVersionSource([] { return MediaGeneratorVersion(); });

  // Only the first build after Load finds start-up state here; a build before Load leaves the
  // pages at their defaults.
  if (pending_) {
    const mainwindow::StartupState& state = *pending_;
    sobre_->SetBuildText(state.buildText);
    midias_->SetFolder(state.mediaFolder);
    configurar_->SetHovPath(state.settings.hovPath);
    configurar_->SetLimitText(state.settings.limitText);
    criticas_->SetListOption(state.settings.listOption);
    criticas_->LockListOption();
    pending_.reset();
  }
}

// step tells the error report how far the load got; loaded becomes true only if the body reaches
// its end.
bool MainWindow::Load() {
  bool loaded = false;
  int step = 10;
  Guarded({"frmMain", "Form_Load", ReportMode::Fatal}, step, [&] {
    instanceLock_ = std::make_unique<mainwindow::SingleInstanceLock>(ProgramFolder());
    // A second instance shows its notice and Load returns false.
    if (instanceLock_->AnotherInstanceRunning()) {
      mainwindow::ShowNotice(mainwindow::kSecondInstanceNotice);
      return;
    }
    // With no other instance but the lock not held, the notice is shown and loading goes on.
    if (!instanceLock_->Held()) mainwindow::ShowNotice(mainwindow::kInstanceLockUnavailable);
    step = 40;
    ShowTab(validation::MainTab::Validar);
    step = 50;
    core_.StartSession();

    step = 60;
    mainwindow::StartupState state = mainwindow::LoadStartupState();
    for (QLabel* label : lblVersao_) label->setText(Q(state.versionText));
    step = 90;
    // Read before state is moved into pending_.
    const int32_t limit = state.glLimiteCriticas;
    settingsFiles_ = state.files;
    step = 100;
    validar_->SetRecentLists(state.recentFiles, state.recentFolders);
    validar_->SelectMode(state.settings.fileMode);
    step = 110;
    if (state.selectedRecentFolder >= 0) validar_->SelectFolderEntry(state.selectedRecentFolder);
    step = 120;
    // The other tabs are built and filled once the window is up.
    pending_ = std::move(state);
    // Queued, so it runs after Load returns, when the event loop turns; BuildLaterPages then waits
    // for the first paint if the window is on screen by then.
    QTimer::singleShot(0, this, &MainWindow::BuildLaterPages);
    step = 130;
    picBanner_->setCurrentIndex(0);
    core_.SetCurrentTab(static_cast<validation::MainTab>(tabGuia_->currentIndex()));
    // Called last: from here on, tab changes pass the pages' values to core_.
    core_.Loaded(limit);
    loaded = true;
  });
  return loaded;
}

void MainWindow::BuildLaterPages() {
  // When the window is visible but not yet painted, the build is left to paintEvent; when it is
  // hidden (for example, not yet shown), the pages are built at once.
  if (isVisible() && !painted_) {
    pagesAfterPaint_ = true;
    return;
  }
  EnsurePages();
  PreparePointerShapes();
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // Only the first paint does the work below.
  if (painted_) return;
  painted_ = true;
  // Queued: runs once this paint has been flushed to the screen.
  if (pagesAfterPaint_) QTimer::singleShot(0, this, &MainWindow::BuildLaterPages);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The viewer asks about its unsaved edits before the program ends; kept,
  // they keep the program open.
  if (viewer_ && !viewer_->close()) return event->ignore();
  // Settings are saved once, and only after a completed load, so a second instance that ends in
  // Load saves nothing.
  if (core_.IsLoaded() && !unloaded_) Form_Unload();
  event->accept();
}

void MainWindow::Form_Unload() {
  // Set first, so a failure while saving does not lead to a second save on a later close.
  unloaded_ = true;
  Guarded({"frmMain", "Form_Unload", ReportMode::Fatal}, [&] {
    mainwindow::ShutdownState state;
    // configurar() and criticas() build the pages if they are missing, and EnsurePages fills them
    // from pending_; so a session that never showed them saves what start-up read.
    state.settings.hovPath = configurar()->HovPath();
    state.settings.limitText = configurar()->LimitText();
    state.settings.listOption = criticas()->ListOption();
    state.settings.fileMode = validar_->FileMode();
    state.recentFiles = validar_->RecentFiles();
    state.recentFolders = validar_->RecentFolders();
    state.files = settingsFiles_;
    mainwindow::SaveAtShutdown(state);
  });
  // Closing the main window ends the program: every other window goes too.
  QTimer::singleShot(0, qApp, &QApplication::closeAllWindows);
  QTimer::singleShot(0, qApp, &QApplication::quit);
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The check is queued, and the window goes to the tray only if it is still minimised when it
  // runs.
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    // Hidden once the minimising is done.
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) MinimizeToTray(*this, "Tessivar");
    });
  }
}

bool MainWindow::event(QEvent* event) {
  // Update requests come before a paint, so the layouts are settled before the frame is drawn.
  if (event->type() == QEvent::UpdateRequest) SettleLayouts(this);
  return QWidget::event(event);
}

// A press of the mouse moves the focus before it reaches its control: a
// check that refused what the user left has shown its message and sent the
// focus back while the press is still on its way, to a tab it would open.
// That press comes in the same turn of the event loop; should none come,
// nothing stays held.
void MainWindow::HoldTabThroughClick() {
  holdTab_ = true;
  // Cleared on the next turn, so a hold whose press never comes does not swallow a later click.
  QTimer::singleShot(0, this, [this] { holdTab_ = false; });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Swallowing the press keeps the tab bar from switching tabs while the focus is held elsewhere;
  // one press uses up the hold.
  if (watched == tabGuia_->tabBar() && event->type() == QEvent::MouseButtonPress && holdTab_) {
    holdTab_ = false;
    return true;
  }
  if (watched == tabGuia_->tabBar() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    Qt::KeyboardModifiers m = key->modifiers();
    // For example, Ctrl+Shift gives kShiftMask | kCtrlMask.
    int mask = (m & Qt::ShiftModifier ? mainwindow::kShiftMask : 0) |
               (m & Qt::ControlModifier ? mainwindow::kCtrlMask : 0) | (m & Qt::AltModifier ? mainwindow::kAltMask : 0);
    // Key presses are not swallowed: after the sequence check they go on to the tab bar as usual.
    tabguia_KeyDown(key->key(), mask);
  }
  return QWidget::eventFilter(watched, event);
}

// Setting the index emits currentChanged, which runs tabGuia_Click immediately if the tab changes.
void MainWindow::ShowTab(validation::MainTab tab) { tabGuia_->setCurrentIndex(static_cast<int>(tab)); }

void MainWindow::BackToConfigurar(const mainwindow::Notice& notice, void (ConfigurarTab::*focus)()) {
  // The scope lasts through the notice, the tab switch and the focus move, so the tabGuia_Click
  // that ShowTab triggers runs inside it.
  mainwindow::MainWindowCore::CheckScope checking(core_);
  mainwindow::ShowNotice(notice);
  ShowTab(validation::MainTab::Configurar);
  (configurar()->*focus)();
}

void MainWindow::txtNum_LostFocus(bool byClick) {
  Guarded({"frmMain", "txtNum_lostFocus", ReportMode::Fatal}, [&] {
    // A notice comes back only when core_ refuses the limit text.
    if (auto notice = core_.LimitBoxLeft(configurar()->LimitText())) {
      BackToConfigurar(*notice, &ConfigurarTab::FocusLimit);
      if (byClick) HoldTabThroughClick();
    }
  });
}

void MainWindow::tabGuia_Click(int newIndex) {
  // Read before TabChanged, so the report's parameter gives the tab the user left.
  const auto previous = static_cast<int>(core_.PreviousTab());
  const auto to = static_cast<validation::MainTab>(newIndex);
  int step = 10;
  Guarded({"frmMain", "tabGuia_Click", ReportMode::Fatal, "PreviousTab=" + std::to_string(previous)}, step, [&] {
    // Before load, only core_ learns of the tab; the pages are not touched, so they are not built
    // here.
    if (!core_.IsLoaded()) {
      core_.TabChanged(to, "", false);
      return;
    }
    // core_ decides, from the target tab, the limit text and whether the critique list is shown,
    // which follow-up steps run.
    const mainwindow::TabActions act = core_.TabChanged(to, configurar()->LimitText(), criticas()->ListShown());
    if (act.relistCritiques) criticas()->VerificaOpcao();
    if (act.listMedia) midias()->Relist();
    step = 20;
    if (act.hideLine) criticas()->HideLine();
    step = 30;
    // The hov path is checked only when core_ asks for it; a refused path leads back to
    // "Configurar" with focus on that box.
    if (act.checkHovPath) {
      if (auto notice = mainwindow::CheckHovPath(configurar()->HovPath()))
        BackToConfigurar(*notice, &ConfigurarTab::FocusHovPath);
    }
  });
}

void MainWindow::tabguia_KeyDown(int keyCode, int shiftMask) {
  // For example, "KeyCode=65\r\nShift=2" for the report.
  const std::string params = "KeyCode=" + std::to_string(keyCode) + "\r\nShift=" + std::to_string(shiftMask);
  Guarded({"frmMain", "tabguia_KeyDown", ReportMode::Fatal, params}, [&] {
    // The sequence is fed every key with its modifier mask and the current tab; only a completed
    // sequence reveals the label on "Sobre".
    if (keySequence_.KeyDown(keyCode, shiftMask, tabGuia_->currentIndex())) sobre()->RevealHiddenLabel();
  });
}

// Goes through closeEvent, so the viewer check and the save apply.
void MainWindow::cmdClose_Click() { close(); }

void MainWindow::HideResults(const std::string& fileName) {
  validar_->SetFileName(fileName);
  // resumo() and criticas() build the pages if the engine starts a file before they exist.
  resumo()->HideResults();
  criticas()->HideResults();
}

void MainWindow::SetVerdict(const std::string& summary, const std::string& critiques) {
  resumo()->SetVerdict(summary);
  criticas()->SetVerdictText(critiques);
}

void MainWindow::Reseta() {
  Guarded({"frmMain", "Reseta", ReportMode::Fatal}, [&] {
    // Tabs not built yet are in their reset state already.
    if (resumo_) resumo_->Reseta();
    validar_->ClearFileFields();
    if (criticas_) criticas_->Reseta();
    // The session is reset after the visible fields are cleared.
    core_.ResetSession();
  });
}

void MainWindow::MontaResultado() {
  int step = 10;
  Guarded({"frmMain", "MontaResultado", ReportMode::Fatal}, step, [&] {
    // "Resumo" is shown before its grid is made visible and filled.
    ShowTab(validation::MainTab::Resumo);
    resumo()->ShowGrid();
    step = 20;
    // Worked out first: an overflow leaves the cells and both verdicts as
    // they were.
    const mainwindow::ResultPanes result = mainwindow::BuildResultPanes(session_.critiques);
    step = 30;
    resumo()->ShowResult(result.cells, result.verdict);
    criticas()->ShowVerdict(result.verdict);
  });
}

void MainWindow::VerificaOpcao() { criticas()->VerificaOpcao(); }

bool MainWindow::MidiaGerar() { return mainwindow::MidiaGerar(session_, *media_, mediaState_); }

void MainWindow::cmdGeraMidia_Click() {
  Guarded({"frmMain", "cmdGeraMidia_Click", ReportMode::FatalUnlogged}, [&] { MidiaGerar(); });
}

void MainWindow::cmdTransmite_Click() {
  Guarded({"frmMain", "cmdTransmite_Click", ReportMode::FatalUnlogged},
          [&] { mainwindow::TransmiteMidiaGerada(mediaState_, *media_); });
}

void MainWindow::cmdValidar_Click() {
  int step = 10;
  Guarded({"frmMain", "cmdValidar_Click", ReportMode::Fatal}, step, [&] {
    // With no mode chosen, the click does nothing.
    if (!validar_->ModeChosen()) return;
    const bool fileMode = validar_->FileMode();
    const std::string path = validar_->ChosenPath();
    // A refused path shows its notice and puts focus back on the box it came from.
    if (auto notice = core_.PrepareRun(fileMode, path)) {
      mainwindow::ShowNotice(*notice);
      validar_->FocusChosenBox();
      return;
    }
    step = 20;
    // Only a path that passed the check moves to the top of the recent list.
    validar_->AddChosenPathOnTop();
    step = 30;
    // On the heap: the run window decides when it may go, even if asked to
    // while the run yields.
    QPointer<RunWindow> run = new RunWindow(session_, this);
    if (fileMode)
      run->SetarArquivoValidar(path);
    else
      run->SetarDiretorioValidar(path);
    step = 40;
    run->ShowModal();
    if (run) run->deleteLater();
  });
}

void MainWindow::cmdVisualiza_Click() {
  Guarded({"frmMain", "cmdVisualiza_Click", ReportMode::FatalUnlogged}, [&] {
    mainwindow::FileToView choice =
        mainwindow::ChooseFileToView(validar_->FileBoxText(), session_.file.gsArquivoAtual, validar_->FileMode());
    if (choice.notice) {
      mainwindow::ShowNotice(*choice.notice);
      return;
    }
    // The one viewer is created on first use, as a child of this window, and reused after that.
    if (!viewer_) viewer_ = new RecordViewer(session_, this);
    viewer_->SetQEMFileName(choice.path);
    // Shown without waiting, so the handler returns while the viewer stays open.
    viewer_->ShowModeless();
  });
}

void MainWindow::cmdExport_Click() {
  Guarded({"frmMain", "cmdExport_Click", ReportMode::FatalUnlogged}, [&] {
    // On the heap, as the run window: the export yields while it writes.
    QPointer<ExportWindow> window = new ExportWindow(session_, this);
    window->ShowModal();
    if (window) window->deleteLater();
  });
}

void MainWindow::cmdPrint_Click() {
  Guarded({"frmMain", "cmdPrint_Click", ReportMode::FatalUnlogged}, [&] {
    QPointer<ReportWindow> window =
        new ReportWindow(reports::BuildCritiqueReportData(session_, criticas()->Listed()), this);
    window->ShowModal();
    if (window) window->deleteLater();
  });
}

void MainWindow::cboArqQEM_LostFocus(bool byClick) {
  Guarded({"frmMain", "cboArqQEM_LostFocus", ReportMode::Fatal}, [&] {
    const std::string text = validar_->FileBoxText();
    // A notice comes back only when core_ refuses the text in the file box.
    if (auto notice = core_.FileBoxLeft(text)) {
      mainwindow::ShowNotice(*notice);
      validar_->FocusFileBox();
      // The focus stays in the box, so does its tab.
      if (byClick) HoldTabThroughClick();
      return;
    }
    // An empty box leaves the shown file name as it was.
    if (!text.empty()) validar_->SetFileName(FileNameOf(text));
  });
}

void MainWindow::mnuSystrayAbrir_Click() { RestoreFromTray(); }

// The window is restored from the tray before the program ends with code 0.
void MainWindow::mnuSystrayEncerrar_Click() {
  // Ends at once: nothing is saved.
  RestoreFromTray();
  CurrentServices().programEnd->End(0);
}

}  // namespace tessivar::gui
