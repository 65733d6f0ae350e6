// Every text the windows show fits its control at the program's font, as
// the font really draws it (fractional advances): labels, buttons, group
// and tab captions, list headers and cells, and the boxes' own height.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QStyleOptionButton>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>

#include "gui/export/export_window.h"
#include "gui/mainwindow/criticas_tab.h"
#include "gui/mainwindow/main_window.h"
#include "gui/controls/folder_browser.h"
#include "gui/reports/report_window.h"
#include "gui/runwindow/run_window.h"
#include "gui/services/qt_services.h"
#include "gui/viewer/record_viewer.h"
#include "media_window_fake.h"
#include "stored_critiques.h"
#include "summary_sample.h"
#include "named.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

namespace fs = std::filesystem;
using testing::FakeEnvironment;

// Returns the width of the widest line, splitting on '\n' and using fractional advances, so
// "AB\nC" needs the larger of "AB" and "C" rather than their sum.
double Advance(const QFont& font, const QString& text) {
  QFontMetricsF fm(font);
  double widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
  return widest;
}

// Falls back to the class name when a widget has no object name, so that every message still says
// which control failed.
QString Name(const QWidget* w) {
  return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
}

// The texts of `root`'s shown widgets that do not fit, one line each.
std::vector<std::string> Misfits(QWidget* root) {
  // Each misfit becomes one line of the form "root / widget \"text\": needs 123.4, has 120", with
  // the need to one decimal and the room as an integer.
  std::vector<std::string> out;
  auto misfit = [&](const QWidget* w, const QString& text, double need, double have) {
    out.push_back(S(root->objectName() + " / " + Name(w) + " \"" + text + "\": needs " + QString::number(need, 'f', 1) +
                    ", has " + QString::number(have)));
  };
  // findChildren searches recursively, so controls nested in frames, groups and tab pages are all
  // reached. The visibility check then drops pages that are not current, which is why the test
  // walks the main window once per tab.
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    if (!w->isVisible()) continue;
    // Inside its parent, or part of it is cut away.
    if (QWidget* parent = w->parentWidget(); parent && !w->isWindow() &&
                                             !qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) &&
                                             !parent->rect().contains(w->geometry()))
      misfit(w, "(its frame)", w->geometry().bottom(), parent->rect().bottom());
    // Empty, word-wrapped and rich-text labels are skipped because a single plain-line advance
    // does not describe how they draw. The width room is the contents rectangle less the margin on
    // both sides. The height check allows half a pixel, so a two-line label at a 15-pixel line
    // height needs 30 pixels.
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QString text = label->text();
      if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text)) continue;
      const int room = label->contentsRect().width() - 2 * label->margin();
      const double need = Advance(label->font(), text);
      if (need > room) misfit(label, text, need, room);
      const double lines = text.count('\n') + 1;
      if (lines * QFontMetricsF(label->font()).height() > label->contentsRect().height() + 0.5)
        misfit(label, text + " (height)", lines * QFontMetricsF(label->font()).height(),
               label->contentsRect().height());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // Buttons without text are skipped. The style's contents rectangle is picked by button kind,
      // so radio and check boxes leave out their indicator and push buttons leave out their frame.
      if (button->text().isEmpty()) continue;
      // The room the style leaves the text beside the frame or the indicator.
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      QStyle::SubElement contents = qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                    : qobject_cast<QCheckBox*>(button)  ? QStyle::SE_CheckBoxContents
                                                                        : QStyle::SE_PushButtonContents;
      const int room = button->style()->subElementRect(contents, &option, button).width();
      QString shown = button->text();
      // The '&' mnemonic markers are not drawn, so they are removed before measuring. The message
      // still quotes the caption as set.
      shown.remove('&');
      const double need = Advance(button->font(), shown);
      if (need > room) misfit(button, button->text(), need, room);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      if (group->title().isEmpty()) continue;
      // A group's title needs its drawn width plus the style's frame width on each side plus 8
      // pixels, and it is compared with the whole group's width.
      QString title = group->title();
      title.remove('&');
      const double need =
          Advance(group->font(), title) + 2 * group->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
      if (need > group->width()) misfit(group, group->title(), need, group->width());
    } else if ((qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget())) ||
               qobject_cast<QComboBox*>(w)) {
      // A box shorter than its text line and frame loses its bottom border.
      if (w->height() < w->minimumSizeHint().height())
        misfit(w, "(height)", w->minimumSizeHint().height(), w->height());
      // The text room is the width less the frame plus 2 pixels on each side and less both text
      // margins. Only boxes narrower than 200 pixels are reported, so wide boxes that scroll a
      // long path are not flagged.
      if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->text().isEmpty()) {
        const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        const int room = edit->width() - 2 * (frame + 2) - edit->textMargins().left() - edit->textMargins().right();
        const double need = Advance(edit->font(), edit->text());
        if (need > room && edit->width() < 200) misfit(edit, edit->text(), need, room);
      }
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
      // The style's horizontal tab padding is added once to each caption and compared with that
      // tab's own rectangle.
      const int pad = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
      for (int k = 0; k < bar->count(); ++k) {
        const double need = Advance(bar->font(), bar->tabText(k)) + pad;
        if (need > bar->tabRect(k).width()) misfit(bar, bar->tabText(k), need, bar->tabRect(k).width());
      }
    } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
      // Hidden sections are skipped. Each shown section must hold its caption plus the header
      // margin on both sides.
      const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
      for (int k = 0; k < header->count(); ++k) {
        if (header->isSectionHidden(k)) continue;
        const QString text = header->model()->headerData(k, header->orientation()).toString();
        const double need = Advance(header->font(), text) + 2 * margin;
        if (need > header->sectionSize(k)) misfit(header, text, need, header->sectionSize(k));
      }
    }
    // The cells of the grids and of the media list, in the room the view
    // gives each cell (a grid's line and a tree's indentation taken off).
    const int cellMargin = 2 * (w->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1);
    // Null and empty cells are skipped. Each cell's room is the width of its visual rectangle,
    // measured with the item's own font.
    if (auto* grid = qobject_cast<QTableWidget*>(w)) {
      for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
          if (QTableWidgetItem* item = grid->item(r, c); item && !item->text().isEmpty()) {
            const double need = Advance(item->font(), item->text()) + cellMargin;
            const int room = grid->visualItemRect(item).width();
            if (need > room) misfit(grid, item->text(), need, room);
          }
    } else if (auto* list = qobject_cast<QTreeWidget*>(w)) {
      // Only top-level rows are checked, in every column, and each cell is measured with that
      // column's font.
      for (int r = 0; r < list->topLevelItemCount(); ++r)
        for (int c = 0; c < list->columnCount(); ++c) {
          QTreeWidgetItem* item = list->topLevelItem(r);
          const double need = Advance(item->font(c), item->text(c)) + cellMargin;
          const int room = list->visualRect(list->indexFromItem(item, c)).width();
          if (!item->text(c).isEmpty() && need > room) misfit(list, item->text(c), need, room);
        }
    }
    // A list or preview keeps a margin above its window's bottom edge.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
      // The bottom edge is mapped into the root's coordinates so that nested views compare against
      // the window. The bottom must stay at least the style's layout bottom margin above the
      // window's edge.
      const int margin = area->style()->pixelMetric(QStyle::PM_LayoutBottomMargin);
      const int bottom = area->mapTo(root, QPoint(0, area->height())).y();
      if (bottom > root->height() - margin) misfit(area, "(bottom edge)", bottom, root->height() - margin);
    }
  }
  return out;
}

// Processing events after show lets the layouts settle, so the geometry measured afterwards is the
// final one.
void Shown(QWidget* window) {
  window->show();
  QApplication::processEvents();
}

TEST(TextFit, EveryWindowsTextsFitTheirControls) {
  // A fixed font and size make the measured advances the same from run to run.
  QApplication::setFont(QFont("DejaVu Sans", 9));
  FakeEnvironment env;
  testing::CopyBuiltLibraries(env.folder(), {"libForvask.so", "libLumadex.so"});
  testing::TempDir dir;
  std::vector<std::string> misfits;
  // Misfits from every window go into one list, so a single expectation at the end reports them
  // all.
  auto walk = [&](QWidget* window) {
    for (const std::string& m : Misfits(window)) misfits.push_back(m);
  };

  // A validated file with a critique, and its medium in the media folder.
  validation::ValidationSession session;
  // The validated file and its generated medium give the media list rows, which is checked after
  // the tabs are walked.
  const std::string data = dir.File("dados.txt");
  testing::PrepareValidatedFile(session, data, "RS", std::string(126, '9') + "\r\n");
  testing::RecordingMediaWindow media;
  media.fileMode = false;
  media.mediaFolder = env.folder() + "/Midias";
  fs::create_directory(media.mediaFolder);
  mainwindow::MediaState state;
  ASSERT_TRUE(mainwindow::MidiaGerar(session, media, state));

  MainWindow main(session);
  ASSERT_TRUE(main.Load());
  // The stored critique and the sample summary give the result and critique tabs text to measure.
  testing::StoreCritique(session, 3, 2, 34, "65", 3);
  session.critiques.gaResumo = testing::kSampleResumo;
  Shown(&main);
  main.MontaResultado();
  main.VerificaOpcao();
  QTabWidget* tabs = testing::Named<QTabWidget>(&main, "tabGuia");
  CriticasTab* criticas = testing::Named<CriticasTab>(&main);
  // Each tab is made current, and events are processed so that its page is visible and laid out.
  // The critique tab, index 3, first shows its first critique line.
  for (int tab = 0; tab < tabs->count(); ++tab) {
    tabs->setCurrentIndex(tab);
    QApplication::processEvents();
    if (tab == 3) criticas->ShowCritiqueLine(0);
    walk(&main);
  }
  ASSERT_GT(testing::Named<QTreeWidget>(&main, "lsvMidias")->topLevelItemCount(), 0);

  RunWindow run(session);
  Shown(&run);
  walk(&run);
  ExportWindow exporting(session);
  // An empty answer is queued for the file dialog the export opens once shown.
  env.dialogs.Next("");  // the export asks for its file once shown
  Shown(&exporting);
  walk(&exporting);
  // The report is built from the critiques the critique tab lists. It is walked again after
  // printing, in case the print step changes what it shows.
  ReportWindow report(reports::BuildCritiqueReportData(session, criticas->Listed()));
  Shown(&report);
  walk(&report);
  report.cmdPrint_Click();
  QApplication::processEvents();
  walk(&report);
  RecordViewer viewer(session);
  viewer.SetQEMFileName(data);
  Shown(&viewer);
  walk(&viewer);

  // Sorting and removing duplicates keeps one copy of each misfit, since the main window's shared
  // controls are reported once per tab walked.
  std::sort(misfits.begin(), misfits.end());
  misfits.erase(std::unique(misfits.begin(), misfits.end()), misfits.end());
  // Comparing with an empty vector prints every remaining misfit when the test fails.
  EXPECT_EQ(misfits, std::vector<std::string>{});
  main.close();
}

}  // namespace
}  // namespace tessivar::gui
