// The critique report window: the choice between screen and printer, the
// preview's chooser and pages, and real PDF files printed through Qt's PDF
// output with the settings chosen in the print dialog, read back with
// poppler's pdfinfo, pdftotext and pdffonts; prints that cannot be written
// whole are reported and replace nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPaintEngine>
#include <QPrintEngine>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>

#include "gui/reports/painter_surface.h"
#include "gui/reports/preview_pane.h"
#include "gui/reports/report_window.h"
#include "gui/services/print_target.h"
#include "reports/recording_surface.h"
#include "read_only_folder.h"
#include "named.h"
#include "test_support.h"
#include "stored_critiques.h"

namespace tessivar {
// Targets shown field by field when they differ.
void PrintTo(const PrintTarget& t, std::ostream* os) {
  *os << "{'" << t.printerName << "', '" << t.pdfFile << "', copies " << t.copies << ", duplex "
      << static_cast<int>(t.duplex) << ", orientation " << static_cast<int>(t.orientation) << ", " << t.paperWidthMm
      << " x " << t.paperHeightMm << " mm, " << t.dotsPerInch << " dpi, color " << t.color << ", source "
      << t.paperSource << "}";
}
}  // namespace tessivar

namespace tessivar::gui {
namespace {

using testing::FakeEnvironment;

// Reads "Pages: N" from pdfinfo, whose error output is merged in. When no such line is found, the
// test fails with that output and the function returns -1.
int PdfPages(const std::string& pdf) {
  std::smatch m;
  const std::string info = tessivar::testing::RunCommand("pdfinfo '" + pdf + "' 2>&1");
  if (!std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) {
    ADD_FAILURE() << "pdfinfo: " << info;
    return -1;
  }
  return std::stoi(m[1]);
}

// Runs of blanks as one: text extraction does not keep the width of a gap.
std::string Squeeze(const std::string& text) {
  // Keeps a blank only when the last byte kept is not a blank, so "a   b" becomes "a b". A single
  // leading blank stays.
  std::string out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// The text of each page, line by line, with runs of blanks squeezed.
std::vector<std::string> PdfPageTexts(const std::string& pdf) {
  // With -layout, pdftotext ends each page with a form feed, so each '\f' closes one page and the
  // text after the last one is dropped. Error text has no '\f', so a failed run gives no pages.
  std::string text = tessivar::testing::RunCommand("pdftotext -layout '" + pdf + "' - 2>&1");
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(Squeeze(text.substr(start, ff - start)));
  return pages;
}

// The number is zero-padded to six digits, e.g. Marker(42) is "Crítica 000042". Each row's marker
// is therefore distinct and never a prefix of another.
std::string Marker(int row) {
  char text[32];
  std::snprintf(text, sizeof text, "Crítica %06d", row);
  return text;
}

reports::CritiqueReportData Data(int rows) {
  reports::CritiqueReportData d;
  d.columns = {{"Linha", 63}, {"Mensagem de Erro", 335}, {"Registro", 53}};
  for (int i = 1; i <= rows; ++i)
    d.rows.push_back({{std::to_string(i + 2), Marker(i) + ": CNPJ inválido", "65"},
                      i % 2 ? validation::CritiqueKind::Rejection : validation::CritiqueKind::Warning});
  d.filePath = "/dados/qem.txt";
  d.validatedAt = "01/02/2026 03:04:05";
  d.version = "Versão 1.0.0";
  return d;
}
const char* kFooter = "Críticas do arquivo '/dados/qem.txt'  Validado em: 01/02/2026 03:04:05";
// The footer has a double blank that extraction does not keep, so comparisons use the squeezed
// form.
const std::string kFooterText = Squeeze(kFooter);

// The report recorded with the fonts the printer and the preview use.
std::vector<reports::RecordedPage> Record(const reports::CritiqueReportData& d, reports::PageSize page = {}) {
  // Lays the report out with the same text metrics the printer and preview use, so the per-page
  // row counts match the PDF. The fixed clock gives the header's print time, 12/12/2026 10:30:45.
  QtTextMetrics metrics;
  reports::RecordingSurface surface(page, metrics);
  reports::PrintEngine engine(surface);
  engine.Initialize();
  reports::ImprimeCriticas(engine, d, LocalDateTime{2026, 12, 12, 10, 30, 45, 0});
  return surface.pages();
}

// Counts Picture draw operations, which these tests take as one per row on the page.
int RowsOn(const reports::RecordedPage& page) {
  int rows = 0;
  for (const reports::DrawOp& op : page.ops) rows += op.kind == reports::DrawOp::Kind::Picture;
  return rows;
}

// The rows that fill a page: one more row than these breaks the page.
int RowsPerPage() { return RowsOn(Record(Data(200))[0]); }

TEST(ReportWindow, PreviewOfferedUpTo2500Rows) {
  FakeEnvironment env;
  for (int rows : {2500, 2501}) {
    SCOPED_TRACE(rows);
    // 2500 rows still offer "Video" and select it; at 2501 "Video" is disabled and "Impressora" is
    // selected.
    ReportWindow w(Data(rows));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Imprimir Relatório"));
    EXPECT_EQ(testing::Named<QGroupBox>(&w, "fraMode")->title(),
              QString::fromUtf8("Selecione o Dispositivo de Impressão"));
    EXPECT_EQ(testing::Named<QRadioButton>(&w, "optMode0")->text(), "Video");
    EXPECT_EQ(testing::Named<QRadioButton>(&w, "optMode1")->text(), "Impressora");
    EXPECT_EQ(testing::Named<QPushButton>(&w, "cmdPrint")->text(), "&Continuar");
    EXPECT_EQ(testing::Named<QRadioButton>(&w, "optMode0")->isEnabled(), rows == 2500);
    EXPECT_EQ(testing::Named<QRadioButton>(&w, "optMode0")->isChecked(), rows == 2500);
    EXPECT_EQ(testing::Named<QRadioButton>(&w, "optMode1")->isChecked(), rows == 2501);
  }
}

// Row counts are given as functions of the per-page count, because that count depends on the fonts
// on the machine.
struct PdfCase {
  const char* name;
  std::function<int(int rowsPerPage)> rows;
};

TEST(ReportWindow, PrintsPdfFilesPageByPage) {
  const int perPage = RowsPerPage();
  ASSERT_GT(perPage, 50);
  const PdfCase cases[] = {
      {"one row", [](int) { return 1; }},
      // The last row leaves y past 91: a closing page with the footer alone.
      {"footer-only last page", [](int n) { return n; }},
      {"page break", [](int n) { return n + 1; }},
      {"30,000 rows", [](int) { return 30000; }},
  };
  for (const PdfCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh environment, so prompts and the output folder do not carry over from
    // the previous case.
    FakeEnvironment env;
    const int rows = c.rows(perPage);
    const reports::CritiqueReportData data = Data(rows);
    const std::vector<reports::RecordedPage> expected = Record(data);
    const std::string pdf = env.folder() + "/report.pdf";
    ReportWindow w(data);
    testing::Named<QRadioButton>(&w, "optMode1")->setChecked(true);
    // The scripted dialog chooses the PDF file, and "Ok" answers the closing total prompt.
    env.printDialog.NextPdf(pdf);
    env.prompts.Script(PromptAnswer::Ok);
    w.cmdPrint_Click();

    // The page total expected in the prompt and in the PDF comes from the recorded layout, not
    // from a fixed number.
    const int total = static_cast<int>(expected.size());
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    EXPECT_EQ(env.prompts.shown[0].title, "Final Impressão");
    EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(env.prompts.shown[0].text, "Total de páginas impressas: " + std::to_string(total));
    EXPECT_EQ(w.result(), QDialog::Accepted) << "the window closes after printing";
    ASSERT_EQ(PdfPages(pdf), total);
    // pdffonts listing DejaVuSans shows the PDF uses the same font family the layout was measured
    // with.
    EXPECT_NE(tessivar::testing::RunCommand("pdffonts '" + pdf + "'").find("DejaVuSans"), std::string::npos);

    const std::vector<std::string> pages = PdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), expected.size());
    int row = 1;
    for (size_t n = 0; n < pages.size(); ++n) {
      SCOPED_TRACE("page " + std::to_string(n + 1));
      const std::string& text = pages[n];
      const int onPage = RowsOn(expected[n]);
      EXPECT_NE(text.find(kFooterText), std::string::npos);
      // A page with no rows carries only the footer, with no header.
      if (onPage == 0) {
        EXPECT_EQ(text.find("Pag.:"), std::string::npos) << "no header without a row";
        continue;
      }
      // Header lines in order, then the rows in list order, then the footer.
      size_t at = 0;
      char pag[32];
      // Zero-padded page number, e.g. the third page gives "Pag.: 0003".
      std::snprintf(pag, sizeof pag, "Pag.: %04zu", n + 1);
      for (const std::string& want :
           {std::string("Relatório de Validação"), std::string("Relatório Impresso em: 12/12/2026 10:30:45"),
            std::string(pag), std::string("Tessivar  [Versão 1.0.0]"), std::string("Linha"),
            std::string("Mensagem de Erro"), std::string("Registro")}) {
        size_t found = text.find(Squeeze(want), at);
        ASSERT_NE(found, std::string::npos) << want;
        at = found + Squeeze(want).size();
      }
      // `row` goes on across pages, so every marker must appear once, in list order, on the page
      // the layout put it on.
      for (int k = 0; k < onPage; ++k, ++row) {
        size_t found = text.find(Marker(row), at);
        ASSERT_NE(found, std::string::npos) << Marker(row);
        at = found;
      }
      EXPECT_NE(text.find(kFooterText, at), std::string::npos);
    }
    EXPECT_EQ(row, rows + 1) << "every row printed once";
  }
}

TEST(ReportWindow, PreviewChooserPagesAndPrintedCopy) {
  FakeEnvironment env;
  // One row more than a page holds gives two pages, the second with a single row. At this size the
  // preview is the default.
  const int rows = RowsPerPage() + 1;
  ReportWindow w(Data(rows));
  ASSERT_TRUE(testing::Named<QRadioButton>(&w, "optMode0")->isChecked());
  w.cmdPrint_Click();
  PreviewPane* p = testing::Named<PreviewPane>(&w, "preview");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(testing::Named<QGroupBox>(&w, "fraMode")->isHidden());
  EXPECT_TRUE(testing::Named<QPushButton>(&w, "cmdPrint")->isHidden());
  EXPECT_EQ(testing::Named<QLabel>(p, "olblLabel_")->text(), "Pagina:");
  EXPECT_EQ(testing::Named<QPushButton>(p, "ocmdPrint_")->text(), "Imprimir");
  ASSERT_EQ(testing::Named<QComboBox>(p, "ocboPage_")->count(), 2);
  EXPECT_EQ(testing::Named<QComboBox>(p, "ocboPage_")->itemText(0), "Pag.: 0001");
  EXPECT_EQ(testing::Named<QComboBox>(p, "ocboPage_")->itemText(1), "Pag.: 0002");
  // The chooser keeps the 1-based page number as item data.
  EXPECT_EQ(testing::Named<QComboBox>(p, "ocboPage_")->itemData(1).toInt(), 2);
  EXPECT_EQ(p->ShownPage(), 1);
  EXPECT_EQ(p->Page(1).ops.front().text, "Relatório de Validação");
  EXPECT_EQ(RowsOn(p->Page(2)), 1);

  // Page 1 on screen: ink in the header, the rows and the footer bands, and
  // a white margin on the left.
  QImage page = testing::Named<PreviewPage>(p, "Page")->grab().toImage();
  ASSERT_FALSE(page.isNull());
  // Counts dark pixels (gray below 128) inside a band given in percent of the page image's height
  // and width.
  auto inkIn = [&](double top, double bottom, double left = 0, double right = 100) {
    int ink = 0;
    for (int y = int(page.height() * top / 100); y < int(page.height() * bottom / 100); ++y)
      for (int x = int(page.width() * left / 100); x < int(page.width() * right / 100); ++x)
        ink += qGray(page.pixel(x, y)) < 128;
    return ink;
  };
  // Bands: header at 4–8 %, rows at 20–90 %, footer at 94.5–97 %, and no ink in the leftmost 2 %
  // of the width.
  EXPECT_GT(inkIn(4, 8), 0);
  EXPECT_GT(inkIn(20, 90), 0);
  EXPECT_GT(inkIn(94.5, 97), 0);
  EXPECT_EQ(inkIn(0, 100, 0, 2), 0);

  testing::Named<QComboBox>(p, "ocboPage_")->setCurrentIndex(1);
  EXPECT_EQ(p->ShownPage(), 2);
  env.prompts.Script(PromptAnswer::Ok);
  // Page 3 does not exist in a two-page report: the "Inválido" prompt appears and page 2 stays
  // shown.
  p->ShowPage(3);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].title, "Inválido");
  EXPECT_EQ(env.prompts.shown[0].text, "Pagina inválida!");
  EXPECT_EQ(p->ShownPage(), 2);

  // "Imprimir": cancelled, the preview stays; confirmed, the same report is
  // printed, its total announced and the window closes.
  env.printDialog.NextCancel();
  // A cancelled dialog leaves the result at 0 and adds no prompt, so the count stays at the one
  // from page 3.
  testing::Named<QPushButton>(p, "ocmdPrint_")->click();
  EXPECT_EQ(w.result(), 0);
  EXPECT_EQ(env.prompts.shown.size(), 1u);
  const std::string pdf = env.folder() + "/copy.pdf";
  env.printDialog.NextPdf(pdf);
  env.prompts.Script(PromptAnswer::Ok);
  testing::Named<QPushButton>(p, "ocmdPrint_")->click();
  EXPECT_EQ(env.prompts.shown.back().text, "Total de páginas impressas: 2");
  EXPECT_EQ(PdfPages(pdf), 2);
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST(ReportWindow, PrinterFailureIsReportedAndTheWindowStays) {
  FakeEnvironment env;
  ReportWindow w(Data(3));
  testing::Named<QRadioButton>(&w, "optMode1")->setChecked(true);
  // Cancelling the dialog leaves the window as it was.
  env.printDialog.NextCancel();
  w.cmdPrint_Click();
  EXPECT_TRUE(env.prompts.shown.empty());

  env.printDialog.NextPdf(env.folder() + "/no-such-folder/report.pdf");
  env.prompts.Script(PromptAnswer::Ok);
  w.cmdPrint_Click();  // the program goes on: no end is requested
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  const std::string& report = env.prompts.shown[0].text;
  EXPECT_NE(report.find("Rotina:Tessivar.frmPrint.cmdPrint_Click\r\n"
                        "Mensagem:Um erro Ocorreu. Verifique as configurações da sua impressora!\r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Erro Linha:40\r\n"), std::string::npos) << report;
  const std::string log = testing::ReadFileBytes(env.folder() + "/QEM_ERROS.txt");
  EXPECT_NE(log.find("cmdPrint_Click"), std::string::npos);
  EXPECT_EQ(w.result(), 0);
  EXPECT_FALSE(testing::Named<QGroupBox>(&w, "fraMode")->isHidden());
  // The failed print does not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(env.folder() + "/no-such-folder"));
}

TEST(ReportWindow, EmptyListPrintsNothing) {
  FakeEnvironment env;
  // With no rows, "Continuar" only explains why nothing was printed and builds no preview pane.
  ReportWindow w(Data(0));
  env.prompts.Script(PromptAnswer::Ok);
  w.cmdPrint_Click();
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].title, "Impressão não Realizada");
  EXPECT_EQ(env.prompts.shown[0].text, "Não há registros a serem impressos!");
  EXPECT_FALSE(testing::Has<PreviewPane>(&w, "preview"));
}

// Chooses "Impressora" and presses "&Continuar" on the shown window.
void ClickPrint(ReportWindow& w) {
  // Shows the window first, then clicks the radio button and the button as a user would, rather
  // than calling the handler.
  w.show();
  QTest::mouseClick(testing::Named<QRadioButton>(&w, "optMode1"), Qt::LeftButton);
  QTest::mouseClick(testing::Named<QPushButton>(&w, "cmdPrint"), Qt::LeftButton);
}

const std::string kPrinterMessage = "Um erro Ocorreu. Verifique as configurações da sua impressora!";
// For this message the target path need not appear in the report.
const char* kOverValidated = "O arquivo validado não pode ser substituído pelo relatório impresso.";

// One unusable PDF target: how to make it, and the phrase its report must hold. readOnlyFolder
// removes write permission from the output folder while printing.
struct UnfitTarget {
  const char* name;
  // Makes the target in `folder`, beside the validated file `data`.
  std::function<std::string(const std::string& folder, const std::string& data)> make;
  const char* says;
  bool readOnlyFolder = false;
};

TEST(ReportWindow, APdfThatCannotBeWrittenThereIsReportedAndReplacesNothing) {
  const UnfitTarget cases[] = {
      {"the validated file", [](const std::string&, const std::string& data) { return data; }, kOverValidated},
      {"the validated file, replaced on disk by another program since",
       [](const std::string& folder, const std::string& data) {
         // Writes a new file one level up and renames it over the validated path: same path, new
         // file. The report must still refuse to write over it.
         const std::string fresh = folder + "/../novo.txt";
         testing::WriteFileBytes(fresh, "10 registro\r\n");
         EXPECT_EQ(::rename(fresh.c_str(), data.c_str()), 0);
         return data;
       },
       kOverValidated},
      {"a hard link to it",
       [](const std::string& folder, const std::string& data) {
         // A hard link gives the validated file a second name inside the output folder.
         const std::string t = folder + "/hard.pdf";
         EXPECT_EQ(::link(data.c_str(), t.c_str()), 0);
         return t;
       },
       kOverValidated},
      {"a symbolic link to it",
       [](const std::string& folder, const std::string& data) {
         const std::string t = folder + "/soft.pdf";
         EXPECT_EQ(::symlink(data.c_str(), t.c_str()), 0);
         return t;
       },
       kOverValidated},
      {"a folder",
       [](const std::string& folder, const std::string&) {
         std::filesystem::create_directory(folder + "/pasta.pdf");
         return folder + "/pasta.pdf";
       },
       "é uma pasta"},
      {"a FIFO",
       [](const std::string& folder, const std::string&) {
         EXPECT_EQ(::mkfifo((folder + "/fila.pdf").c_str(), 0600), 0);
         return folder + "/fila.pdf";
       },
       "não é um arquivo comum"},
      {"a missing folder", [](const std::string& folder, const std::string&) { return folder + "/falta/r.pdf"; },
       "não existe"},
      {"a folder that cannot be written",
       [](const std::string& folder, const std::string&) { return folder + "/r.pdf"; }, "Sem permissão", true},
  };
  for (const UnfitTarget& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env;
    const std::string folder = env.folder() + "/saida";
    std::filesystem::create_directory(folder);
    const std::string data = env.folder() + "/qem.txt";
    testing::WriteFileBytes(data, "10 registro\r\n");
    const std::string target = c.make(folder, data);
    // The folder's names are taken before printing and compared after, so a failed print must
    // leave no partial or temporary file.
    const std::vector<std::string> before = testing::FolderNames(folder);
    reports::CritiqueReportData d = Data(3);
    d.filePath = data;
    ReportWindow w(d);
    {
      // The optional lives only in this block, so write permission is back before the checks and
      // cleanup.
      std::optional<testing::ReadOnlyFolder> ro;
      if (c.readOnlyFolder) {
        ro.emplace(folder);
        // When removing write permission has no effect for this user, the case is skipped rather
        // than failed.
        if (!ro->Effective()) {
          std::fprintf(stderr, "the folder stays writable for this user: case not run\n");
          continue;
        }
      }
      env.printDialog.NextPdf(target);
      env.prompts.Script(PromptAnswer::Ok);
      ClickPrint(w);
    }
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    const std::string& text = env.prompts.shown[0].text;
    EXPECT_NE(text.find(kPrinterMessage), std::string::npos) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    if (std::string(c.says) != kOverValidated) {
      EXPECT_NE(text.find(target), std::string::npos) << text;
    }
    EXPECT_EQ(w.result(), 0);
    EXPECT_FALSE(testing::Named<QGroupBox>(&w, "fraMode")->isHidden());
    // Every case leaves the validated file byte for byte as it was written.
    EXPECT_EQ(testing::ReadFileBytes(data), "10 registro\r\n");
    EXPECT_EQ(testing::FolderNames(folder), before) << "nothing left beside the target";
  }
}

TEST(ReportWindow, AFullDiskIsReportedAndTheOlderPdfStays) {
  FakeEnvironment env;
  const std::string pdf = env.folder() + "/report.pdf";
  testing::WriteFileBytes(pdf, "older");
  ReportWindow w(Data(500));
  // Output is flushed before fork so nothing buffered is written twice, once by each process.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Runs in a child so the file size limit applies only there. SIGXFSZ is ignored, so writing past
  // 4096 bytes fails with an error instead of killing the process.
  if (child == 0) {
    // A file size limit stands in for a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    env.printDialog.NextPdf(pdf);
    env.prompts.Script(PromptAnswer::Ok);
    ClickPrint(w);
    int code = 0;
    if (env.prompts.shown.size() != 1) {
      code = 1;
    } else {
      const std::string& text = env.prompts.shown[0].text;
      if (text.find(kPrinterMessage) == std::string::npos || text.find("Disco cheio") == std::string::npos ||
          text.find(pdf) == std::string::npos)
        code = 2;
    }
    // The exit code names the first failed check for the parent. _exit skips the test framework's
    // exit handlers in the child.
    if (w.result() != 0) code = 3;
    if (code != 0)
      for (const auto& shown : env.prompts.shown) std::fprintf(stderr, "shown: %s\n", shown.text.c_str());
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no single report, 2: not the print's failure naming the file, "
                                       "3: the window closed";
  const std::string kept = testing::ReadFileBytes(pdf);
  // The failed print must leave the earlier report.pdf untouched and add only the error log to the
  // folder.
  EXPECT_TRUE(kept == "older") << kept.size() << " bytes in place of the older file";
  EXPECT_EQ(testing::FolderNames(env.folder()), (std::vector<std::string>{"QEM_ERROS.txt", "report.pdf"}));
}

// A printer without a print system: its engine keeps every setting made
// on it, as a printer's driver does, and gives it back.
class SettingsPrintEngine final : public QPaintEngine, public QPrintEngine {
 public:
  // Painting does nothing. Orientation, page size and layout all live in one QPageLayout, so each
  // stays consistent with the others. Any other key is stored as given, and an unset key reads
  // back as a null QVariant.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  Type type() const override { return QPaintEngine::User; }
  void setProperty(PrintEnginePropertyKey key, const QVariant& value) override {
    switch (key) {
      case PPK_Orientation:
        layout_.setOrientation(static_cast<QPageLayout::Orientation>(value.toInt()));
        break;
      case PPK_QPageSize:
        layout_.setPageSize(value.value<QPageSize>());
        break;
      case PPK_QPageLayout:
        layout_ = value.value<QPageLayout>();
        break;
      default:
        values_[key] = value;
    }
  }
  QVariant property(PrintEnginePropertyKey key) const override {
    switch (key) {
      case PPK_Orientation:
        return static_cast<int>(layout_.orientation());
      case PPK_QPageSize:
        return QVariant::fromValue(layout_.pageSize());
      case PPK_QPageLayout:
        return QVariant::fromValue(layout_);
      default: {
        auto it = values_.find(key);
        return it == values_.end() ? QVariant() : it->second;
      }
    }
  }
  bool newPage() override { return true; }
  bool abort() override { return false; }
  int metric(QPaintDevice::PaintDeviceMetric) const override { return 1; }
  QPrinter::PrinterState printerState() const override { return QPrinter::Idle; }

 private:
  // Starts as A4 portrait with no margins until a setting changes it.
  QPageLayout layout_{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()};
  std::map<PrintEnginePropertyKey, QVariant> values_;
};

class SettingsPrinter final : public QPrinter {
 public:
  // The one engine serves as both paint and print engine. The name and a copy count of 1 are set
  // before any target is applied.
  explicit SettingsPrinter(const QString& name) {
    setEngines(&engine_, &engine_);
    engine_.setProperty(QPrintEngine::PPK_PrinterName, name);
    engine_.setProperty(QPrintEngine::PPK_CopyCount, 1);
  }

 private:
  SettingsPrintEngine engine_;
};

TEST(PrintTarget, EverySettingIsSetOnThePrinterAndReadBack) {
  PrintTarget sala;
  sala.printerName = "Sala";
  sala.copies = 2;
  sala.duplex = PrintDuplex::LongSide;
  sala.orientation = PrintOrientation::Landscape;
  sala.paperWidthMm = 148;
  sala.paperHeightMm = 210;
  sala.dotsPerInch = 600;
  sala.color = false;
  sala.paperSource = static_cast<int>(QPrinter::Manual);
  PrintTarget other = sala;
  other.duplex = PrintDuplex::ShortSide;
  other.orientation = PrintOrientation::Portrait;
  other.paperWidthMm = 215.9;
  other.paperHeightMm = 279.4;
  other.color = true;
  other.paperSource = static_cast<int>(QPrinter::Lower);
  // The two targets differ in duplex, orientation, paper size, color and source; each must read
  // back exactly as it was set.
  for (const PrintTarget& want : {sala, other}) {
    SettingsPrinter printer("Sala");
    ApplyPrintTarget(want, printer);
    EXPECT_EQ(PrintTargetFromPrinter(printer), want);
  }
}

// A file has no duplex: Qt's PDF printer keeps none.
TEST(PrintTarget, ReadFromAConfiguredPrinterAndSetOnAnother) {
  // What the print dialog leaves on its printer...
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFileName("/tmp/relatorio.pdf");
  printer.setCopyCount(3);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setPageSize(QPageSize(QPageSize::A5));
  printer.setResolution(600);
  printer.setColorMode(QPrinter::GrayScale);
  printer.setPaperSource(QPrinter::Manual);
  PrintTarget chosen;
  chosen.pdfFile = "/tmp/relatorio.pdf";
  chosen.copies = 3;
  chosen.orientation = PrintOrientation::Landscape;
  // A5 is 148 × 210 mm; the target keeps its portrait sizes even with landscape orientation.
  chosen.paperWidthMm = 148;
  chosen.paperHeightMm = 210;
  chosen.dotsPerInch = 600;
  chosen.color = false;
  chosen.paperSource = static_cast<int>(QPrinter::Manual);
  EXPECT_EQ(PrintTargetFromPrinter(printer), chosen);

  // ...set again on a fresh printer, as the job and the next dialog do.
  PrintTarget letter;
  letter.pdfFile = "/tmp/carta.pdf";
  // Letter paper, 215.9 × 279.4 mm, with every other field left at its default.
  letter.paperWidthMm = 215.9;
  letter.paperHeightMm = 279.4;
  letter.dotsPerInch = 300;
  letter.paperSource = static_cast<int>(QPrinter::Lower);
  for (const PrintTarget& want : {chosen, letter}) {
    SCOPED_TRACE(want.pdfFile);
    QPrinter fresh(QPrinter::HighResolution);
    ApplyPrintTarget(want, fresh);
    EXPECT_EQ(PrintTargetFromPrinter(fresh), want);
  }
}

TEST(ReportWindow, LandscapeAndPaperChosenInTheDialogShapeThePdf) {
  FakeEnvironment env;
  const reports::CritiqueReportData data = Data(200);
  PrintTarget target;
  target.pdfFile = env.folder() + "/paisagem.pdf";
  target.orientation = PrintOrientation::Landscape;
  target.paperWidthMm = 148;
  target.paperHeightMm = 210;
  ReportWindow w(data);
  env.printDialog.Next(target);
  env.prompts.Script(PromptAnswer::Ok);
  ClickPrint(w);

  // The report laid out for an A5 sheet on its side: fewer rows a page.
  const std::vector<reports::RecordedPage> expected = Record(data, reports::PageSize{210 / 25.4 * 72, 148 / 25.4 * 72});
  // The shorter page holds fewer rows, so the 200 rows take more pages than on the default page.
  ASSERT_GT(expected.size(), Record(data).size());
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].text, "Total de páginas impressas: " + std::to_string(expected.size()));
  EXPECT_EQ(PdfPages(target.pdfFile), static_cast<int>(expected.size()));
  std::smatch m;
  const std::string info = tessivar::testing::RunCommand("pdfinfo '" + target.pdfFile + "' 2>&1");
  ASSERT_TRUE(std::regex_search(info, m, std::regex("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))) << info;
  EXPECT_NEAR(std::stod(m[1]), 595.28, 0.5) << info;
  EXPECT_NEAR(std::stod(m[2]), 419.53, 0.5) << info;
  const std::vector<std::string> pages = PdfPageTexts(target.pdfFile);
  ASSERT_EQ(pages.size(), expected.size());
  int row = 1;
  for (size_t n = 0; n < pages.size(); ++n) {
    SCOPED_TRACE("page " + std::to_string(n + 1));
    EXPECT_NE(pages[n].find(kFooterText), std::string::npos);
    for (int k = RowsOn(expected[n]); k > 0; --k, ++row) EXPECT_NE(pages[n].find(Marker(row)), std::string::npos);
  }
  // All 200 rows were found across the pages, leaving the counter at 201.
  EXPECT_EQ(row, 201);
}

}  // namespace
}  // namespace tessivar::gui
