#include "gui/mainwindow/validar_tab.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/file_dialogs.h"
#include "gui/controls/selectable_label.h"
#include "gui/controls/strip_painted.h"
#include "gui/services/qt_services.h"
#include "mainwindow/file_choice.h"

namespace tessivar::gui {

namespace {

// The "..." buttons: as wide as their text, measured when laid out.
class BrowseButton final : public QPushButton {
 public:
  BrowseButton(QWidget* parent) : QPushButton("...", parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
  QSize sizeHint() const override {
    QSize size = QPushButton::sizeHint();
    size.setWidth(fontMetrics().horizontalAdvance("....") + 16);
    return size;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

QComboBox* PathCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  combo->setMinimumContentsLength(40);
  return combo;
}

// The active mode's box is enabled on the window colour; the other is
// emptied, disabled and painted as a button face.
void SetModeColours(QComboBox* combo, bool active) {
  QPalette p = combo->palette();
  QPalette::ColorRole role = active ? QPalette::Base : QPalette::Button;
  p.setColor(QPalette::Base, combo->style()->standardPalette().color(role));
  combo->setPalette(p);
  if (combo->lineEdit()) combo->lineEdit()->setPalette(p);
}

std::vector<std::string> ItemsOf(const QComboBox* combo) {
  std::vector<std::string> list;
  for (int k = 0; k < combo->count(); ++k) list.push_back(S(combo->itemText(k)));
  return list;
}

// A path chosen in a dialog replaces the box's text; a cancelled dialog
// leaves it as it was.
void PutChosenPath(QComboBox* combo, const std::string& chosen) {
  if (!chosen.empty() && Q(chosen) != combo->currentText()) combo->setEditText(Q(chosen));
}

}  // namespace

ValidarTab::ValidarTab(QWidget* parent) : QWidget(parent) {
  // Both frames are in the window's first frame.
  Frame1_ = new StripGroupBox(QString::fromUtf8("Tipo de Validação"), this);
  Frame1_->setObjectName("Frame1");
  optValArq_ = new QRadioButton(QString::fromUtf8("Validar um Arquivo:"), Frame1_);
  optValArq_->setObjectName("optValArq");
  cboArqQEM_ = PathCombo(Frame1_, "cboArqQEM");
  cmdPath2_ = new BrowseButton(Frame1_);
  cmdPath2_->setObjectName("cmdPath2");
  optValDir_ = new QRadioButton(QString::fromUtf8("Validar arquivos do Diretório:"), Frame1_);
  optValDir_->setObjectName("optValDir");
  cboDirQEM_ = PathCombo(Frame1_, "cboDirQEM");
  cmdPath3_ = new BrowseButton(Frame1_);
  cmdPath3_->setObjectName("cmdPath3");

  auto* modes = new QGridLayout(Frame1_);
  modes->addWidget(optValArq_, 0, 0, 1, 2);
  modes->addWidget(cboArqQEM_, 1, 0);
  modes->addWidget(cmdPath2_, 1, 1);
  modes->addWidget(optValDir_, 2, 0, 1, 2);
  modes->addWidget(cboDirQEM_, 3, 0);
  modes->addWidget(cmdPath3_, 3, 1);

  cmdValidar_ = new QPushButton(QString::fromUtf8("&Validar"), this);
  cmdValidar_->setObjectName("cmdValidar");
  cmdVisualiza_ = new QPushButton(QString::fromUtf8("Vi&sualizar"), this);
  cmdVisualiza_->setObjectName("cmdVisualiza");

  fraReg10_ = new StripGroupBox(this);
  fraReg10_->setObjectName("fraReg10");
  for (size_t k = 0; k < lblVl_.size(); ++k) {
    lblVl_[k] = new SelectableLabel(fraReg10_);
    lblVl_[k]->setObjectName(QString("lblVl(%1)").arg(k));
  }
  lblArquivo_ = new QLabel(fraReg10_);
  lblArquivo_->setObjectName("lblArquivo");

  // Caption, value label; the period shows its two dates around "até".
  auto* fields = new QGridLayout(fraReg10_);
  auto field = [&](int row, int col, const char* caption, QLabel* value, int columns = 1) {
    auto* l = new QLabel(QString::fromUtf8(caption), fraReg10_);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fields->addWidget(l, row, col);
    fields->addWidget(value, row, col + 1, 1, columns);
  };
  field(0, 0, "Arquivo:", lblArquivo_, 5);
  field(1, 0, "CNPJ:", lblVl_[2]);
  field(1, 2, "Inscrição:", lblVl_[3]);
  field(1, 4, "Versão:", lblVl_[0]);
  field(2, 0, "Razão Social:", lblVl_[4], 5);
  field(3, 0, "Município:", lblVl_[5]);
  field(3, 2, "UF:", lblVl_[6]);
  field(3, 4, "FAX:", lblVl_[7]);
  field(4, 0, "Período:", lblVl_[8]);
  field(4, 2, "até", lblVl_[9]);
  fields->addWidget(lblVl_[1], 4, 5);
  field(5, 0, "Convênio:", lblVl_[10], 5);
  field(6, 0, "Natureza:", lblVl_[11], 5);
  field(7, 0, "Finalidade:", lblVl_[12], 5);
  fields->setColumnStretch(1, 2);
  fields->setColumnStretch(3, 1);
  fields->setColumnStretch(5, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdValidar_);
  buttons->addWidget(cmdVisualiza_);

  auto* page = new QVBoxLayout(this);
  page->addWidget(Frame1_);
  page->addLayout(buttons);
  page->addWidget(fraReg10_, 1);

  // Any way of choosing a mode counts: a click, the keyboard, or an
  // assistive tool's toggle, which does not click.
  connect(optValArq_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) optValArq_Click();
  });
  connect(optValDir_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) optValDir_Click();
  });
  connect(cmdPath2_, &QPushButton::clicked, this, &ValidarTab::cmdPath2_Click);
  connect(cmdPath3_, &QPushButton::clicked, this, &ValidarTab::cmdPath3_Click);
  connect(cmdValidar_, &QPushButton::clicked, this, &ValidarTab::ValidateClicked);
  connect(cmdVisualiza_, &QPushButton::clicked, this, &ValidarTab::ViewClicked);
  // An edit of the text or a choice from the list drops the earlier result.
  for (QComboBox* combo : {cboArqQEM_, cboDirQEM_}) {
    connect(combo, &QComboBox::editTextChanged, this, &ValidarTab::ChoiceChanged);
    connect(combo, &QComboBox::currentIndexChanged, this, &ValidarTab::ChoiceChanged);
  }
  // The editable box holds the focus itself and hands focus events to its
  // line edit directly, past any filter on the line edit.
  cboArqQEM_->installEventFilter(this);
}

bool ValidarTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cboArqQEM_ && event->type() == QEvent::FocusOut) {
    // Its own list, another window or a message box taking the focus is not
    // the user leaving the box. The open list may take it for no stated
    // reason where the display does not grab the keyboard for it.
    Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !cboArqQEM_->view()->isVisible())
      emit FileBoxLeft(reason == Qt::MouseFocusReason);
  }
  return QWidget::eventFilter(watched, event);
}

void ValidarTab::cmdPath2_Click() {
  PutChosenPath(cboArqQEM_, ShowOpenDialog(mainwindow::kOpenQemTitle, mainwindow::kOpenQemFilter));
}

void ValidarTab::cmdPath3_Click() {
  cboDirQEM_->setFocus(Qt::OtherFocusReason);
  PutChosenPath(cboDirQEM_, BrowseForFolder(mainwindow::kChooseFolderTitle));
}

void ValidarTab::AddItemTopo(QComboBox* combo, const std::string& text) {
  std::vector<std::string> list = ItemsOf(combo);
  mainwindow::AddItemTopo(list, text);
  combo->clear();
  for (const std::string& entry : list) combo->addItem(Q(entry));
  combo->setCurrentIndex(0);
}

void ValidarTab::SetFileName(const std::string& fileName) { lblArquivo_->setText(Q(fileName)); }

void ValidarTab::ShowRecord10(const std::array<std::string, 13>& texts) {
  for (size_t k = 2; k < texts.size(); ++k) lblVl_[k]->setText(Q(texts[k]));
  lblVl_[0]->setText(Q(texts[0]));
}

void ValidarTab::ClearFileFields() {
  lblArquivo_->clear();
  for (size_t k = 2; k < lblVl_.size(); ++k) lblVl_[k]->clear();
}

bool ValidarTab::FileMode() const { return optValArq_->isChecked(); }

bool ValidarTab::ModeChosen() const { return optValArq_->isChecked() || optValDir_->isChecked(); }

std::string ValidarTab::ChosenPath() const { return S((FileMode() ? cboArqQEM_ : cboDirQEM_)->currentText()); }

std::string ValidarTab::FileBoxText() const { return S(cboArqQEM_->currentText()); }

void ValidarTab::AddChosenPathOnTop() { AddItemTopo(FileMode() ? cboArqQEM_ : cboDirQEM_, ChosenPath()); }

void ValidarTab::FocusChosenBox() { (FileMode() ? cboArqQEM_ : cboDirQEM_)->setFocus(Qt::OtherFocusReason); }

void ValidarTab::FocusFileBox() { cboArqQEM_->setFocus(Qt::OtherFocusReason); }

void ValidarTab::SelectMode(bool fileMode) {
  QRadioButton* option = fileMode ? optValArq_ : optValDir_;
  // Checking it runs its handler; an option already checked runs it here.
  if (!option->isChecked()) {
    option->setChecked(true);
  } else if (fileMode) {
    optValArq_Click();
  } else {
    optValDir_Click();
  }
}

void ValidarTab::optValArq_Click() { ApplyMode(true); }

void ValidarTab::optValDir_Click() {
  ApplyMode(false);
  SelectFolderEntry(cboDirQEM_->count() > 0 ? 0 : -1);
}

void ValidarTab::ApplyMode(bool fileMode) {
  QComboBox* active = fileMode ? cboArqQEM_ : cboDirQEM_;
  QComboBox* other = fileMode ? cboDirQEM_ : cboArqQEM_;
  active->setEnabled(true);
  SetModeColours(active, true);
  other->setEditText(QString());
  other->setEnabled(false);
  SetModeColours(other, false);
  cmdPath2_->setEnabled(fileMode);
  cmdPath3_->setEnabled(!fileMode);
}

void ValidarTab::SetRecentLists(const std::vector<std::string>& files, const std::vector<std::string>& folders) {
  for (const std::string& f : files) cboArqQEM_->addItem(Q(f));
  for (const std::string& f : folders) cboDirQEM_->addItem(Q(f));
  // The lists hold the recent paths; the boxes start with what the mode chose.
  cboArqQEM_->setCurrentIndex(-1);
  cboArqQEM_->setEditText(QString());
  cboDirQEM_->setCurrentIndex(-1);
  cboDirQEM_->setEditText(QString());
}

void ValidarTab::SelectFolderEntry(int index) {
  cboDirQEM_->setCurrentIndex(index);
  if (index < 0) cboDirQEM_->setEditText(QString());
}

std::vector<std::string> ValidarTab::RecentFiles() const { return ItemsOf(cboArqQEM_); }

std::vector<std::string> ValidarTab::RecentFolders() const { return ItemsOf(cboDirQEM_); }

}  // namespace tessivar::gui
