// The three hosted controls, driven as widgets offscreen with the service
// fakes answering their dialogs and prompts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

#include "painted_area.h"
#include "foundation/file_dialogs.h"
#include "gui/controls/folder_browser.h"
#include "gui/controls/frame_animation.h"
#include "gui/controls/progress_bar.h"
#include "gui/controls/selectable_label.h"
#include "gui/controls/strip_painted.h"
#include "named.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

using testing::FakeEnvironment;
using testing::ShownDialog;

class FolderBrowserTest : public ::testing::Test {
 protected:
  FolderBrowserTest() {
    box.SetText("/dados/anterior");
    box.show();
    changes.clear();
  }
  QLineEdit* txt() { return testing::Named<QLineEdit>(&box, "txtFolder"); }
  QToolButton* button() { return testing::Named<QToolButton>(&box, "cmdBrowse"); }

  FakeEnvironment env;
  FolderBrowser box;
  QSignalSpy changes{&box, &FolderBrowser::Change};
};

TEST_F(FolderBrowserTest, DialogTypeChoosesFolderOrFileDialog) {
  struct Case {
    int32_t type;
    ShownDialog::Kind kind;
    const char* title;
  };
  const Case cases[] = {{0, ShownDialog::Kind::Folder, "Selecione uma Pasta"},
                        {1, ShownDialog::Kind::Open, "Open File"},
                        {2, ShownDialog::Kind::Open, "Open File"},
                        {-1, ShownDialog::Kind::Open, "Open File"}};
  int n = 0;
  for (const Case& c : cases) {
    box.SetDialogType(c.type);
    std::string chosen = "/escolhido/" + std::to_string(n++);
    env.dialogs.Next(chosen);
    button()->click();
    ASSERT_EQ(env.dialogs.shown.size(), static_cast<size_t>(n));
    const ShownDialog& d = env.dialogs.shown.back();
    EXPECT_EQ(d.kind, c.kind) << c.type;
    EXPECT_EQ(d.title, c.title) << c.type;
    // The file dialog starts at the root whatever the box holds.
    if (c.kind == ShownDialog::Kind::Open) {
      EXPECT_EQ(d.startFolder, "/") << c.type;
    }
    EXPECT_EQ(box.Text().toStdString(), chosen) << c.type;
    EXPECT_EQ(changes.count(), n) << c.type;
    EXPECT_EQ(box.focusWidget(), txt()) << c.type;
  }
}

TEST_F(FolderBrowserTest, CancelKeepsTextAndRaisesNoChange) {
  for (int32_t type : {0, 1}) {
    box.SetDialogType(type);
    env.dialogs.Next("");
    button()->click();
    EXPECT_EQ(box.Text(), "/dados/anterior") << type;
  }
  EXPECT_EQ(env.dialogs.shown.size(), 2u);
  EXPECT_EQ(changes.count(), 0);
}

TEST_F(FolderBrowserTest, FirstFileBrowseStoresDefaultFilter) {
  box.SetDialogType(1);
  EXPECT_EQ(box.Filter(), "");
  env.dialogs.Next("");
  button()->click();
  EXPECT_EQ(box.Filter(), kDefaultDialogFilter);
  EXPECT_EQ(env.dialogs.shown[0].filters,
            (std::vector<FileFilter>{{"Text Files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}}));

  box.SetFilter("HOV|hov.exe|Exe Files|*.exe");
  env.dialogs.Next("/opt/hov/hov.exe");
  button()->click();
  EXPECT_EQ(env.dialogs.shown[1].filters, (std::vector<FileFilter>{{"HOV", "hov.exe"}, {"Exe Files", "*.exe"}}));
  EXPECT_EQ(box.Filter(), "HOV|hov.exe|Exe Files|*.exe");
  EXPECT_EQ(box.Text(), "/opt/hov/hov.exe");
}

TEST_F(FolderBrowserTest, OnlyAltDownBrowses) {
  const Qt::KeyboardModifiers ignored[] = {Qt::NoModifier, Qt::ShiftModifier | Qt::AltModifier,
                                           Qt::ControlModifier | Qt::AltModifier};
  for (Qt::KeyboardModifiers mods : ignored) QTest::keyClick(txt(), Qt::Key_Down, mods);
  EXPECT_TRUE(env.dialogs.shown.empty());

  env.dialogs.Next("/pasta/nova");
  QTest::keyClick(txt(), Qt::Key_Down, Qt::AltModifier);
  ASSERT_EQ(env.dialogs.shown.size(), 1u);
  EXPECT_EQ(box.Text(), "/pasta/nova");
  EXPECT_EQ(changes.count(), 1);
}

TEST_F(FolderBrowserTest, EveryTextChangeRaisesChange) {
  box.SetText("/outra");
  EXPECT_EQ(changes.count(), 1);
  QTest::keyClicks(txt(), "ab");
  EXPECT_EQ(box.Text(), "/outraab");
  EXPECT_EQ(changes.count(), 3);
}

TEST_F(FolderBrowserTest, LockedOrDisabledBoxStillTakesBrowse) {
  box.SetLocked(true);
  QTest::keyClicks(txt(), "x");
  EXPECT_EQ(box.Text(), "/dados/anterior");
  env.dialogs.Next("/pasta/travada");
  button()->click();
  EXPECT_EQ(box.Text(), "/pasta/travada");

  box.SetEnabled(false);
  EXPECT_FALSE(box.Enabled());
  EXPECT_TRUE(button()->isEnabled());
  env.dialogs.Next("/pasta/desabilitada");
  button()->click();
  EXPECT_EQ(box.Text(), "/pasta/desabilitada");
  EXPECT_EQ(changes.count(), 2);
}

TEST_F(FolderBrowserTest, SelectionReadsAndReplacesPartOfText) {
  box.SetSelStart(1);
  box.SetSelLength(5);
  EXPECT_EQ(box.SelStart(), 1);
  EXPECT_EQ(box.SelText(), "dados");
  box.SetSelText("tmp");
  EXPECT_EQ(box.Text(), "/tmp/anterior");
  EXPECT_EQ(box.SelLength(), 0);
  box.SetSelLength(100);  // no further than the end
  EXPECT_EQ(box.SelText(), "/anterior");
}

class ThrowingDialogs final : public FileDialogService {
 public:
  std::string ChooseFolder(const std::string&) override { throw std::runtime_error("Sem acesso à pasta"); }
  std::string ChooseFileToOpen(const std::string&, const std::vector<FileFilter>&, const std::string&) override {
    return "";
  }
  std::string ChooseFileToSave(const std::string&, const std::vector<FileFilter>&) override { return ""; }
};

TEST_F(FolderBrowserTest, FailedBrowseShowsItsDescription) {
  ThrowingDialogs failing;
  Services s;
  s.fileDialogs = &failing;
  ScopedServices scoped(s);
  env.prompts.Script(PromptAnswer::Ok);
  button()->click();
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Critical);
  EXPECT_EQ(env.prompts.shown[0].title, "Tessivar");
  EXPECT_EQ(env.prompts.shown[0].text, "Sem acesso à pasta");
  EXPECT_EQ(box.Text(), "/dados/anterior");
}

TEST(FolderBrowser, HostTooltipGoesToTextBoxAndButtonSitsAtRightEnd) {
  FolderBrowser box;
  box.setToolTip("Caminho do HOV");
  box.resize(169, 31);
  box.show();
  auto* txt = testing::Named<QLineEdit>(&box, "txtFolder");
  auto* button = testing::Named<QToolButton>(&box, "cmdBrowse");
  EXPECT_EQ(txt->toolTip(), "Caminho do HOV");
  EXPECT_EQ(button->toolTip(), "Pressione Alt+KeyDown para acionar");
  EXPECT_EQ(button->geometry().right(), 168);
  EXPECT_EQ(button->height(), 31);
  EXPECT_EQ(txt->geometry().topLeft(), QPoint(1, 1));
  EXPECT_EQ(txt->geometry().right() + 3, button->geometry().left());
}

TEST(PBarWidget, LabelsAndBarFollowValue) {
  PBar bar;
  bar.resize(200, 17);  // 3,000 twips
  bar.SetCaptionPBar("Processando...");
  bar.show();
  auto* picBar = testing::Named<QWidget>(&bar, "picBar");
  auto* lbl1 = testing::Named<QLabel>(&bar, "lblPerc1");
  auto* lbl2 = testing::Named<QLabel>(&bar, "lblPerc2");
  EXPECT_EQ(lbl1->text(), "0%");  // the caption waits for a value

  struct Case {
    int value;
    const char* text;
    bool shown;
    int widthPixels;
  };
  const Case cases[] = {{45, "Processando... 45%", true, 88},
                        {100, "Processando... 100%", true, 198},
                        {0, "Processando... 0%", false, 0}};
  for (const Case& c : cases) {
    bar.SetValue(c.value);
    EXPECT_EQ(bar.Value(), c.value);
    EXPECT_EQ(lbl1->text(), c.text);
    EXPECT_EQ(lbl2->text(), c.text);
    EXPECT_EQ(picBar->isVisible(), c.shown) << c.value;
    if (c.shown) {
      EXPECT_EQ(picBar->width(), c.widthPixels) << c.value;
    }
  }
  EXPECT_EQ(lbl1->palette().color(QPalette::WindowText), bar.palette().color(QPalette::HighlightedText));
}

TEST(PBarWidget, ServesAsMainProgress) {
  PBar bar;
  bar.resize(200, 17);
  Services s;
  s.mainProgress = &bar;
  ScopedServices scoped(s);
  ProgressSink& sink = *CurrentServices().mainProgress;
  sink.SetVisible(true);
  sink.SetValue(150);
  sink.Refresh();
  EXPECT_TRUE(bar.isVisible());
  EXPECT_EQ(bar.Value(), 100);
  sink.SetValue(-3);
  EXPECT_EQ(sink.Value(), 0);
  sink.SetVisible(false);
  EXPECT_FALSE(bar.isVisible());
}

TEST(AnimationWidget, TimerStepsFramesUntilStopped) {
  Animation anim;
  auto* timer = testing::Named<QTimer>(&anim, "tmrDelay");
  auto* image = testing::Named<QLabel>(&anim, "picImage");
  const QImage first = image->pixmap().toImage();
  EXPECT_EQ(anim.size(), QSize(32, 32));
  EXPECT_EQ(timer->interval(), 500);
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(anim.IntervalAnimation(), 0);
  EXPECT_EQ(anim.Frame(), 0);

  anim.SetIntervalAnimation(-5);
  EXPECT_EQ(anim.IntervalAnimation(), 500);
  anim.SetIntervalAnimation(1);
  EXPECT_EQ(timer->interval(), 1);
  anim.StartAnimation();
  EXPECT_TRUE(QTest::qWaitFor([&] { return anim.Frame() >= 3; }, 60000));

  anim.PauseAnimation();
  EXPECT_FALSE(timer->isActive());
  const int paused = anim.Frame();
  QTest::qWait(20);
  EXPECT_EQ(anim.Frame(), paused);
  EXPECT_NE(image->pixmap().toImage(), first);

  anim.StopAnimation();
  EXPECT_EQ(anim.Frame(), 1);
  EXPECT_EQ(image->pixmap().toImage(), first);
  for (int i = 0; i < 12; ++i) anim.NextAnimation();
  EXPECT_EQ(anim.Frame(), 1);
  EXPECT_FALSE(timer->isActive());
}

// The widget as drawn on a screen scaled by `ratio`: whole, or only `area`.
QImage Shot(QWidget& widget, qreal ratio, const QRegion& area = {}) {
  QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(0);
  widget.render(&image, QPoint(), area);
  return image;
}

// Three labels side by side on each of two rows of a box, repainted: an
// area of three pieces on a row.
QRegion LabelPieces(const QWidget& widget) {
  QRegion area;
  for (const int top : {10, widget.height() / 2})
    for (int k = 0; k < 3; ++k) area += QRect(20 + 90 * k, top, 70, widget.height() / 2 - 12);
  return area;
}

TEST(StripRows, FewerForAnAreaOfSeveralPiecesOnARow) {
  EXPECT_EQ(StripRowsFor(QRegion()), kStripRows);
  EXPECT_EQ(StripRowsFor(QRegion(0, 0, 300, 500)), kStripRows);
  EXPECT_EQ(StripRowsFor(QRegion(0, 0, 50, 100) + QRect(0, 200, 50, 100)), kStripRows);
  EXPECT_EQ(StripRowsFor(QRegion(0, 0, 50, 100) + QRect(100, 0, 50, 100)), kStripRows / 2);
  QWidget box;
  box.resize(300, 3 * kStripRows + 11);
  EXPECT_EQ(StripRowsFor(LabelPieces(box)), kStripRows / 3);
}

// A new text that changes the label's width is painted once, not twice as
// by the toolkit's own selectable label, and what is on the screen then is
// what a paint of the label afresh gives; the mouse still selects.
TEST(SelectableLabelWidget, PaintsANewTextOnceAsAFreshPaintWould) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* label = new SelectableLabel;
  auto* toolkits = new QLabel;
  toolkits->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Each as wide as its text.
  for (QLabel* l : {static_cast<QLabel*>(label), toolkits}) {
    auto* row = new QHBoxLayout;
    row->addWidget(l);
    row->addStretch();
    layout->addLayout(row);
  }
  window.resize(400, 120);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto paintsFor = [&](QLabel* l, const QString& text) {
    testing::PaintedArea painted(l);
    l->setText(text);
    for (int k = 0; k < 3; ++k) QApplication::processEvents();
    return painted.paints;
  };
  ASSERT_EQ(paintsFor(toolkits, "ADMINISTRADORA TESTE"), 2) << "the case below means something";
  for (const char* text : {"11.222.333/0001-81", "ADMINISTRADORA TESTE", "ADMINISTRADORA TESTE DE CARTOES", "SP"}) {
    EXPECT_EQ(paintsFor(label, text), 1) << text;
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().copy(label->geometry());
    EXPECT_TRUE(shown == label->grab().toImage().convertToFormat(shown.format())) << text;
  }

  const int y = label->height() / 2;
  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, y));
  QTest::mouseMove(label, QPoint(label->width() - 2, y));
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() - 2, y));
  EXPECT_TRUE(label->hasSelectedText());
}

// Scales at which the strips' edges fall on whole rows and between them.
constexpr qreal kScales[] = {1.0, 1.33, 1.5, 2.0, 2.7};

// Drawn strip by strip, the pane shows the pixels the toolkit's own tab
// widget shows: in every style at hand, with the tabs on each side, in the
// document mode too, at every scale, and a height that ends in a part strip;
// whole or with only labels on its page repainted.
TEST(StripPaneTabWidget, PaintsThePaneAsTheToolkitDoes) {
  for (const QString& styleName : QStyleFactory::keys()) {
    const std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    for (const QTabWidget::TabPosition side :
         {QTabWidget::North, QTabWidget::South, QTabWidget::West, QTabWidget::East})
      for (const bool documentMode : {false, true}) {
        StripPaneTabWidget strips;
        QTabWidget whole;
        for (QTabWidget* tabs : {static_cast<QTabWidget*>(&strips), &whole}) {
          tabs->setStyle(style.get());
          tabs->setTabPosition(side);
          tabs->setDocumentMode(documentMode);
          tabs->addTab(new QWidget, "Configurar");
          tabs->addTab(new QWidget, "Validar");
          tabs->resize(320, 5 * kStripRows + 23);
          // Laid out only once shown.
          tabs->show();
        }
        for (const qreal scale : kScales)
          for (const QRegion& area : {QRegion(), LabelPieces(strips)})
            EXPECT_TRUE(Shot(strips, scale, area) == Shot(whole, scale, area))
                << styleName.toStdString() << ", tabs on side " << side << (documentMode ? ", document mode" : "")
                << ", scale " << scale << (area.isEmpty() ? "" : ", labels repainted");
      }
  }
}

// A label of a page given a new text lays the page out again, but the tab
// widget is not repainted whole for it; a tab given a longer name or a new
// size lays out the bar and the pane again, where the toolkit's own tab
// widget puts them.
TEST(StripPaneTabWidget, PaintsItselfAgainOnlyWhenItsOwnLayoutChanges) {
  // Each in a window of its own, a label in a box on its page.
  QWidget windows[2];
  StripPaneTabWidget strips;
  QTabWidget whole;
  QLabel* labels[2] = {};
  int k = 0;
  for (QTabWidget* tabs : {static_cast<QTabWidget*>(&strips), &whole}) {
    auto* page = new QWidget;
    auto* box = new QGroupBox("Arquivo", page);
    (new QVBoxLayout(page))->addWidget(box);
    labels[k] = new QLabel("Nome:");
    (new QVBoxLayout(box))->addWidget(labels[k]);
    tabs->addTab(page, "Validar");
    (new QVBoxLayout(&windows[k]))->addWidget(tabs);
    windows[k].resize(320, 200);
    windows[k].show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows[k]));
    ++k;
  }
  // Shown and painted whole once.
  for (int n = 0; n < 3; ++n) QApplication::processEvents();
  auto laidOutAlike = [&] {
    return strips.tabBar()->geometry() == whole.tabBar()->geometry() &&
           strips.currentWidget()->geometry() == whole.currentWidget()->geometry();
  };
  ASSERT_TRUE(laidOutAlike());
  testing::PaintedArea stripsPainted(&strips), wholePainted(&whole);
  for (QLabel* label : labels) label->setText("Nome: vendas.txt");
  // The request that comes up from the page, however the toolkit routes it.
  for (QTabWidget* tabs : {static_cast<QTabWidget*>(&strips), &whole}) {
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(tabs, &request);
  }
  QApplication::processEvents();
  // The toolkit's repaints itself whole; here only what lies under the label.
  EXPECT_TRUE(wholePainted.Whole(whole));
  EXPECT_FALSE(stripsPainted.Whole(strips));
  EXPECT_TRUE(laidOutAlike());
  stripsPainted.region = {};
  for (QTabWidget* tabs : {static_cast<QTabWidget*>(&strips), &whole}) tabs->setTabText(0, "Validar o arquivo inteiro");
  QApplication::processEvents();
  EXPECT_TRUE(laidOutAlike());
  EXPECT_FALSE(stripsPainted.region.isEmpty());
  for (QWidget& window : windows) window.resize(400, 260);
  QApplication::processEvents();
  EXPECT_TRUE(laidOutAlike());
}

// The same for the group box: with a title or none, flat, with a check box,
// whole or with only labels inside it repainted.
TEST(StripGroupBox, PaintsAsTheToolkitDoes) {
  for (const QString& styleName : QStyleFactory::keys()) {
    const std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    for (const char* title : {"", "Tipo de Validação"})
      for (const bool flat : {false, true})
        for (const bool checkable : {false, true}) {
          StripGroupBox strips(QString::fromUtf8(title));
          QGroupBox whole(QString::fromUtf8(title));
          for (QGroupBox* box : {static_cast<QGroupBox*>(&strips), &whole}) {
            box->setStyle(style.get());
            box->setFlat(flat);
            box->setCheckable(checkable);
            box->resize(300, 3 * kStripRows + 11);
            box->show();
          }
          for (const qreal scale : kScales)
            for (const QRegion& area : {QRegion(), LabelPieces(strips)})
              EXPECT_TRUE(Shot(strips, scale, area) == Shot(whole, scale, area))
                  << styleName.toStdString() << ", title \"" << title << "\"" << (flat ? ", flat" : "")
                  << (checkable ? ", checkable" : "") << ", scale " << scale
                  << (area.isEmpty() ? "" : ", labels repainted");
        }
  }
}

}  // namespace
}  // namespace tessivar::gui
