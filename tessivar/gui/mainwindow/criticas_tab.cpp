/*
 * Builds the critique page and fills its list from the session set by SetSession; every method
 * that reads the session returns early while none is set. LoadErr asks mainwindow::SelectCritiques
 * for the indices the filter lists, up to the limit, hands them to the model and sizes the
 * columns. Choosing a critique, by click, by keys or through ShowCritiqueLine, selects its row and
 * shows its file line with the field marked in red. The flags showing_ and pressing_ decide which
 * changes of the current row show a line.
 */
#include "gui/mainwindow/criticas_tab.h"

#include <QButtonGroup>
#include <QEvent>
#include <QItemSelectionModel>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include "foundation/error_report.h"
#include "gui/mainwindow/critique_list_model.h"
#include "gui/mainwindow/text_room.h"
#include "gui/services/qt_services.h"

namespace tessivar::gui {

CriticasTab::CriticasTab(QWidget* parent) : QWidget(parent) {
  lblMsg2_ = new QLabel(QString::fromUtf8("Nenhum arquivo validado!"), this);
  lblMsg2_->setObjectName("lblMsg2");
  QFont bold = lblMsg2_->font();
  bold.setBold(true);
  lblMsg2_->setFont(bold);
  lblRel_ = new QLabel(QString::fromUtf8("Relatório de Críticas:"), this);
  lblRel_->setObjectName("lblRel");
  lblSelErro_ = new QLabel(QString::fromUtf8("Selecione um erro ou advertência..."), this);
  lblSelErro_->setObjectName("lblSelErro");
  Label2_ = new QLabel(QString::fromUtf8("Listar:"), this);
  Label2_->setObjectName("Label2");
  // The labels are in the order of kOptions, and each button's id in the group is its index k.
  const char* options[3] = {"Tudo", "Advertências", "Erros"};
  auto* group = new QButtonGroup(this);
  for (size_t k = 0; k < optErros_.size(); ++k) {
    optErros_[k] = new QRadioButton(QString::fromUtf8(options[k]), this);
    optErros_[k]->setObjectName(QString("optErros(%1)").arg(k));
    group->addButton(optErros_[k], static_cast<int>(k));
  }
  // idClicked passes the button's id, which optErros_Click ignores: the checked button is read
  // again.
  connect(group, &QButtonGroup::idClicked, this, &CriticasTab::optErros_Click);

  // Report view; its columns appear when critiques are first listed.
  model_ = new CritiqueListModel(this);
  lsvErro_ = new QTreeView(this);
  lsvErro_->setObjectName("lsvErro");
  lsvErro_->setModel(model_);
  lsvErro_->setRootIsDecorated(false);
  lsvErro_->setItemsExpandable(false);
  lsvErro_->setUniformRowHeights(true);
  lsvErro_->setSortingEnabled(false);
  lsvErro_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lsvErro_->setSelectionMode(QAbstractItemView::SingleSelection);
  lsvErro_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without a stretching last column, the widths ApplyColumns sets stay as they are.
  lsvErro_->header()->setStretchLastSection(false);
  connect(lsvErro_, &QTreeView::clicked, this, &CriticasTab::lsvErro_ItemClick);
  // A critique chosen with the keys counts as a click; one chosen by a
  // press of the mouse gets its click on the release.
  connect(lsvErro_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& now) {
    // showing_ stops this from running again while ShowCritiqueLine moves the current row itself.
    // pressing_ leaves a mouse selection to the clicked signal.
    if (!showing_ && !pressing_ && now.isValid()) ShowCritiqueLine(now.row());
  });
  // The viewport, not the view, receives the mouse presses that set pressing_.
  lsvErro_->viewport()->installEventFilter(this);

  rtbRow_ = new QTextEdit(this);
  rtbRow_->setObjectName("rtbRow");
  rtbRow_->setReadOnly(true);
  rtbRow_->setAcceptRichText(false);
  rtbRow_->setLineWrapMode(QTextEdit::NoWrap);
  rtbRow_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Room for two lines of the fixed font, plus 16 pixels for the frame and margins.
  rtbRow_->setFixedHeight(rtbRow_->fontMetrics().height() * 2 + 16);
  // A placeholder caption; ShowCritiqueLine replaces it with the chosen line's own caption.
  lblRow_ = new QLabel(QString::fromUtf8("Linha: x         Posição: n          Tamanho: m"), this);
  lblRow_->setObjectName("lblRow");

  cmdExport_ = new QPushButton(QString::fromUtf8("Exportar"), this);
  cmdExport_->setObjectName("cmdExport");
  cmdPrint_ = new QPushButton(QString::fromUtf8("&Imprimir"), this);
  cmdPrint_->setObjectName("cmdPrint");

  // The page keeps its places whether the list and its line show or not.
  for (QWidget* w : std::initializer_list<QWidget*>{lblRel_, lsvErro_, lblRow_, rtbRow_, lblSelErro_}) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }
  // Nothing validated yet: the panes are as a reset leaves them.
  HideResults();

  auto* filter = new QHBoxLayout;
  filter->addWidget(lblMsg2_, 1);
  filter->addWidget(Label2_);
  for (QRadioButton* o : optErros_) filter->addWidget(o);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblSelErro_, 1);
  buttons->addWidget(cmdExport_);
  buttons->addWidget(cmdPrint_);
  auto* page = new QVBoxLayout(this);
  page->addLayout(filter);
  page->addWidget(lblRel_);
  page->addWidget(lsvErro_, 1);
  page->addWidget(lblRow_);
  page->addWidget(rtbRow_);
  page->addLayout(buttons);
  connect(cmdExport_, &QPushButton::clicked, this, &CriticasTab::ExportClicked);
  connect(cmdPrint_, &QPushButton::clicked, this, &CriticasTab::PrintClicked);
}

namespace {
// The options in the order they stand: "Tudo", "Advertências", "Erros".
constexpr mainwindow::ListOption kOptions[3] = {mainwindow::ListOption::Tudo, mainwindow::ListOption::Advertencias,
                                                mainwindow::ListOption::Erros};
}  // namespace

// The first checked option wins. None comes back only when all three are unchecked, which
// SetListOption(None) can cause.
mainwindow::ListOption CriticasTab::ListOption() const {
  for (size_t k = 0; k < optErros_.size(); ++k)
    if (optErros_[k]->isChecked()) return kOptions[k];
  return mainwindow::ListOption::None;
}

void CriticasTab::SetListOption(mainwindow::ListOption option) {
  for (size_t k = 0; k < optErros_.size(); ++k) {
    if (kOptions[k] == option) {
      optErros_[k]->setChecked(true);
      return;
    }
  }
  // No option: an exclusive group keeps one checked unless told otherwise.
  auto* group = optErros_[0]->group();
  // With the group exclusive, unchecking its last checked button does nothing, so exclusivity is
  // lifted for the clearing and then restored.
  group->setExclusive(false);
  for (QRadioButton* o : optErros_) o->setChecked(false);
  group->setExclusive(true);
}

void CriticasTab::LockListOption() {
  Label2_->setEnabled(false);
  for (QRadioButton* o : optErros_) o->setEnabled(false);
  // Erros is checked even though it is disabled, so the locked filter always lists errors.
  optErros_[2]->setChecked(true);
}

void CriticasTab::HideLine() {
  rtbRow_->hide();
  lblRow_->hide();
}

// isHidden reports the list's own state, so the answer does not change when the tab itself is out
// of sight.
bool CriticasTab::ListShown() const { return !lsvErro_->isHidden(); }

void CriticasTab::SetVerdictText(const std::string& text) { lblMsg2_->setText(Q(text)); }

void CriticasTab::CloseList() {
  // lblSelErro_ is left alone here; HideResults hides it as well.
  for (QWidget* w : std::initializer_list<QWidget*>{lblRel_, lsvErro_, rtbRow_, lblRow_}) w->hide();
  for (QRadioButton* o : optErros_) o->setEnabled(false);
  // Both buttons stay disabled until LoadErr lists critiques again.
  cmdExport_->setEnabled(false);
  cmdPrint_->setEnabled(false);
}

void CriticasTab::HideResults() {
  CloseList();
  lblSelErro_->hide();
}

void CriticasTab::Reseta() {
  lblMsg2_->setText(QString::fromUtf8("Nenhum arquivo validado!"));
  HideResults();
}

void CriticasTab::ShowVerdict(const mainwindow::VerdictPanes& verdict) {
  lblMsg2_->setText(Q(verdict.lblMsg2));
  if (verdict.closeCritiques) CloseList();
}

void CriticasTab::VerificaOpcao() {
  if (!session_) return;
  Guarded({"frmMain", "VerificaOpcao", ReportMode::Fatal}, [&] {
    WaitCursor wait;
    HideLine();
    const validation::CritiqueList& list = session_->critiques;
    // Only the checked option loads. With none checked nothing is listed, yet lblSelErro_ is still
    // shown below.
    if (optErros_[0]->isChecked()) {
      LoadErr(list.GetQtdCriticas(), mainwindow::ListOption::Tudo);
    } else if (optErros_[1]->isChecked()) {
      LoadErr(list.QtdAdvertencias(), mainwindow::ListOption::Advertencias);
    } else if (optErros_[2]->isChecked()) {
      LoadErr(list.QtdRejeicoes(), mainwindow::ListOption::Erros);
    }
  });
  lblSelErro_->show();
}

reports::ListedCritiques CriticasTab::Listed() const {
  reports::ListedCritiques listed;
  listed.indices = model_->Indices();
  const QHeaderView* header = lsvErro_->header();
  for (int c = 0; c < model_->columnCount(); ++c)
    listed.columnWidths.push_back(header->isSectionHidden(c) ? 0 : header->sectionSize(c));
  return listed;
}

void CriticasTab::ApplyColumns() {
  QHeaderView* header = lsvErro_->header();
  // The set widths, or the caption's where it needs more at this font.
  for (int c = 0; c < 3; ++c)
    header->resizeSection(c, std::max(Px(mainwindow::kCritiqueColumnTwips[static_cast<size_t>(c)]),
                                      HeaderWidthFor(header, model_->headerData(c, Qt::Horizontal).toString())));
}

void CriticasTab::LoadErr(int32_t plNumErros, mainwindow::ListOption option) {
  if (!session_) return;
  // Two lines naming the arguments, for example "plNumErros=12", a CR LF, then piTipoErro and the
  // option's number.
  const std::string params =
      "plNumErros=" + std::to_string(plNumErros) + "\r\npiTipoErro=" + std::to_string(mainwindow::TipoErroOf(option));
  // step records how far the load got (10, 20, 40, 50) and is handed to Guarded together with the
  // parameters.
  int step = 10;
  Guarded({"frmMain", "LoadErr", ReportMode::Fatal, params}, step, [&] {
    YieldService& yield = *CurrentServices().yield;
    // Pending input is handled before the list is rebuilt.
    if (yield.InputPending()) yield.Yield();
    step = 20;
    lblRel_->show();
    lsvErro_->show();
    cmdExport_->setEnabled(true);
    cmdPrint_->setEnabled(true);
    step = 40;
    // 3000 when no limit source was set.
    int32_t limit = limit_ ? limit_() : 3000;
    std::vector<int32_t> taken = mainwindow::SelectCritiques(*session_, option, limit);
    const auto listed = static_cast<int32_t>(taken.size());
    model_->Load(*session_, std::move(taken));
    // Called after Load: the model reports no columns before its first Load, so before then the
    // header has no sections to size.
    ApplyColumns();
    step = 50;
    // The list was cut short. For example, with a limit of 3000 and plNumErros of 4500, the
    // message names both numbers. An empty message shows no box.
    if (listed < plNumErros) {
      std::string message = mainwindow::LimitMessage(listed, plNumErros, option);
      if (!message.empty()) Prompt(PromptIcon::Information, kAppTitle, message);
    }
  });
}

void CriticasTab::optErros_Click(int /*index*/) {
  // A click does nothing until the session holds critiques.
  if (session_ && session_->critiques.HasErr()) VerificaOpcao();
}

void CriticasTab::lsvErro_ItemClick(const QModelIndex& index) {
  if (index.isValid()) ShowCritiqueLine(index.row());
}

bool CriticasTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lsvErro_->viewport()) {
    // The second press of a double click arrives as a double-click event, so it counts as a press
    // too. Only a release clears the flag.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) pressing_ = true;
    if (event->type() == QEvent::MouseButtonRelease) pressing_ = false;
  }
  return QWidget::eventFilter(watched, event);
}

void CriticasTab::ShowCritiqueLine(int row) {
  if (!session_) return;
  Guarded({"frmMain", "lsvErro_ItemClick", ReportMode::Recoverable}, [&] {
    // An out-of-range row skips the selecting step, and the line of whatever row is already
    // selected is shown.
    if (row >= 0 && row < model_->rowCount()) {
      // Set around setCurrentIndex so that the currentRowChanged handler does not call back into
      // this method.
      showing_ = true;
      lsvErro_->setCurrentIndex(model_->index(row, 0));
      showing_ = false;
    }
    // When the critique file fails the check, the line pane is left as it was.
    if (!mainwindow::CheckCritiqueFile(session_->file)) return;
    QModelIndexList selected = lsvErro_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    // The row is read back from the selection, which setCurrentIndex has just made in this
    // single-selection view.
    const validation::CritiqueRow item = model_->Row(selected.front().row());

    rtbRow_->clear();
    rtbRow_->show();
    mainwindow::CritiqueLineView view = mainwindow::BuildCritiqueLine(*session_, item.line, item.tag);
    rtbRow_->setPlainText(Q(view.text));
    lblRow_->show();
    lblRow_->setText(Q(view.caption));

    QTextCursor cursor(rtbRow_->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Normal);
    plain.setForeground(QColor(0, 0, 0));
    plain.setFontUnderline(false);
    // The whole line starts plain, black, not bold and not underlined, before any marking is laid
    // over it.
    cursor.mergeCharFormat(plain);
    if (view.marking) {
      // A field past the end of a short line marks only what is there.
      int end = static_cast<int>(rtbRow_->document()->characterCount()) - 1;
      int from = std::min(std::max(view.marking->start, 0), end);
      int to = std::min(std::max(view.marking->start + view.marking->length, from), end);
      cursor.setPosition(from);
      cursor.setPosition(to, QTextCursor::KeepAnchor);
      QTextCharFormat mark;
      mark.setFontWeight(QFont::Bold);
      mark.setForeground(QColor(192, 0, 0));
      mark.setFontUnderline(true);
      cursor.mergeCharFormat(mark);
    }
    QTextCursor caret(rtbRow_->document());
    // The caret goes back to the start, so the pane opens at the beginning of the line.
    caret.setPosition(0);
    rtbRow_->setTextCursor(caret);
  });
}

}  // namespace tessivar::gui
