/*
 * Builds the about tab: an icon, the program name in bold at twice the font size, a build line, a
 * two-row caption and value grid, and a hidden label at the bottom. SetBuildText writes the build
 * line directly. The media generator's version comes from a callback that is called on the next
 * show and then dropped, so later shows keep that text. RevealHiddenLabel brings the bottom label
 * into view.
 */
#include "gui/mainwindow/sobre_tab.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/mainwindow/artwork.h"
#include "gui/services/qt_services.h"

namespace tessivar::gui {

SobreTab::SobreTab(QWidget* parent) : QWidget(parent) {
  lblValidador_ = new QLabel(QString::fromUtf8("Tessivar"), this);
  lblValidador_->setObjectName("lblValidador");
  QFont title = lblValidador_->font();
  title.setBold(true);
  title.setPointSizeF(title.pointSizeF() * 2);
  lblValidador_->setFont(title);
  lblVersao0_ = new QLabel(this);
  lblVersao0_->setObjectName("lblVersao(0)");
  lblVersaoGM_label_ = new QLabel(QString::fromUtf8("Versão Gera Midia HOV:"), this);
  lblVersaoGM_label_->setObjectName("lblVersaoGM");
  lblVersaoGMValue_ = new QLabel(this);
  lblVersaoGMValue_->setObjectName("lblVersaoGM_");
  lblDesenv_label_ = new QLabel(QString::fromUtf8("Desenvolvido por:"), this);
  lblDesenv_label_->setObjectName("lblDesenv");
  lblDesenvValue_ = new QLabel(QString::fromUtf8("Equipe Tessivar"), this);
  lblDesenvValue_->setObjectName("lblDesenv_");
  Picture2_ = new QLabel(this);
  Picture2_->setObjectName("Picture2");
  Picture2_->setPixmap(ProgramPicture(64));
  lblEasterEggs_ = new QLabel(QString::fromUtf8("Feito com cuidado, linha por linha, coluna por coluna."), this);
  lblEasterEggs_->setObjectName("lblEasterEggs");
  // Stays hidden until RevealHiddenLabel.
  lblEasterEggs_->hide();

  auto* grid = new QGridLayout;
  grid->addWidget(lblVersaoGM_label_, 0, 0);
  grid->addWidget(lblVersaoGMValue_, 0, 1);
  grid->addWidget(lblDesenv_label_, 1, 0);
  grid->addWidget(lblDesenvValue_, 1, 1);
  // The value column takes any extra width; the caption column keeps its natural width.
  grid->setColumnStretch(1, 1);

  auto* page = new QVBoxLayout(this);
  page->addWidget(Picture2_, 0, Qt::AlignHCenter);
  page->addWidget(lblValidador_, 0, Qt::AlignHCenter);
  page->addWidget(lblVersao0_, 0, Qt::AlignHCenter);
  page->addSpacing(12);
  page->addLayout(grid);
  // The stretch pushes the hidden label to the bottom of the page.
  page->addStretch(1);
  page->addWidget(lblEasterEggs_, 0, Qt::AlignHCenter);
}

void SobreTab::SetBuildText(const std::string& build) { lblVersao0_->setText(Q(build)); }

void SobreTab::SetMediaGeneratorVersionSource(std::function<std::string()> source) {
  versionSource_ = std::move(source);
}

// The base handler runs first. The source is called once and then cleared, so later shows keep the
// text. A source set after that is called at the next show.
void SobreTab::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!versionSource_) return;
  lblVersaoGMValue_->setText(Q(versionSource_()));
  versionSource_ = nullptr;
}

void SobreTab::RevealHiddenLabel() {
  QPalette p = lblEasterEggs_->palette();
  // The label takes the tab palette's button text colour as its text colour before it is shown.
  p.setColor(QPalette::WindowText, palette().color(QPalette::ButtonText));
  lblEasterEggs_->setPalette(p);
  lblEasterEggs_->show();
}

}  // namespace tessivar::gui
