// The critique report of 30,000 critiques printed to a PDF file, against a
// plain painter loop writing the same texts on the same number of pages;
// then the peak memory of a process printing that report, and of one
// previewing the largest list the preview takes (2,500 rows, every page
// painted), beside a process that only starts Qt. The two PDFs are made in
// turn, round by round: bench_report [--rounds N].
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "gui/reports/painter_surface.h"
#include "gui/reports/preview_pane.h"
#include "gui/reports/printer_job.h"
#include "gui/reports/report_window.h"

namespace {

using namespace tessivar;

constexpr int kRows = 30000;
std::string gWork;

reports::CritiqueReportData Data(int rows) {
  reports::CritiqueReportData d;
  d.columns = {{"Linha", 63}, {"Mensagem de Erro", 335}, {"Registro", 53}};
  static const char* const kMessages[] = {"CNPJ/CPF: Dígito verificador inválido", "Data Inicial: Data inválida",
                                          "Valor: Campo numérico com caracteres inválidos", "Registro fora de ordem"};
  for (int i = 1; i <= rows; ++i)
    d.rows.push_back({{std::to_string(i + 2), kMessages[i % 4], i % 3 ? "65" : "66"},
                      i % 5 ? validation::CritiqueKind::Rejection : validation::CritiqueKind::Warning});
  d.filePath = "/dados/arquivos/QEM_2026_01.txt";
  d.validatedAt = "01/02/2026 03:04:05";
  d.version = "Versão 1.0.0";
  return d;
}

const reports::CritiqueReportData& Report() {
  static const reports::CritiqueReportData d = Data(kRows);
  return d;
}

int PrintReport(const std::string& pdf) {
  PrintTarget target;
  target.pdfFile = pdf;
  gui::PrinterJob job(target);
  return reports::ImprimeCriticas(job.engine(), Report(), LocalDateTime{2026, 12, 12, 10, 30, 45, 0});
}

// The floor: the same texts in the same font, placed by a bare loop at
// fixed steps, with no measuring, layout or engine in between.
int PlainPainterPdf() {
  const int rowsPerPage = 70;
  QPdfWriter writer(QString::fromStdString(gWork + "/plain.pdf"));
  writer.setResolution(1200);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter p(&writer);
  const double w = writer.width(), h = writer.height();
  const QFont row = gui::ReportQFont({8, false, false});
  const QFont head = gui::ReportQFont({9, true, false});
  int pages = 1;
  int onPage = 0;
  for (const reports::ReportRow& r : Report().rows) {
    if (onPage == rowsPerPage) {
      writer.newPage();
      ++pages;
      onPage = 0;
    }
    if (onPage == 0) {
      p.setFont(head);
      p.drawText(QPointF(0.03 * w, 0.1 * h), "Linha");
      p.drawText(QPointF(0.17 * w, 0.1 * h), QString::fromUtf8("Mensagem de Erro"));
      p.drawText(QPointF(0.90 * w, 0.1 * h), "Registro");
      p.setFont(row);
    }
    const double y = (0.14 + onPage * 0.011) * h;
    p.drawText(QPointF(0.06 * w, y), QString::fromStdString(r.texts[0]));
    p.drawText(QPointF(0.17 * w, y), QString::fromUtf8(r.texts[1].c_str()));
    p.drawText(QPointF(0.95 * w, y), QString::fromStdString(r.texts[2]));
    ++onPage;
  }
  p.end();
  return pages;
}

// The process's own peak resident memory in KiB (the parent's does not
// count, as it may with the spawn's accounting).
long PeakKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

int Work(const std::string& mode, const std::string& folder) {
  if (mode == "print") return PrintReport(folder + "/child.pdf") > 0 ? 0 : 1;
  if (mode == "preview") {
    gui::ReportWindow w(Data(static_cast<int>(reports::kLargestPreviewRows)));
    w.cmdPrint_Click();
    auto* pane = w.findChild<gui::PreviewPane*>("preview");
    if (!pane) return 1;
    for (int n = 1; n <= pane->PageCount(); ++n) {
      pane->ShowPage(n);
      if (pane->findChild<gui::PreviewPage*>("Page")->grab().isNull()) return 1;
    }
    return 0;
  }
  return 0;
}

// The measured processes' work: print the report, or build its preview of
// 2,500 rows and paint every page; "idle" only starts Qt. The peak goes to
// a file beside the run's other files.
int Child(const std::string& mode, const std::string& folder) {
  const int status = Work(mode, folder);
  if (FILE* f = std::fopen((folder + "/" + mode + ".peak").c_str(), "w")) {
    std::fprintf(f, "%ld\n", PeakKiB());
    std::fclose(f);
  }
  return status;
}

long ReadPeak(const std::string& path) {
  long kib = -1;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    if (std::fscanf(f, "%ld", &kib) != 1) kib = -1;
    std::fclose(f);
  }
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2], argv[3]);

  tessivar::bench::TempFolder work("tessivar-bench-report-");
  if (work.path().empty()) return 1;
  gWork = work.path();
  // The report and its floor in turn, round by round.
  int reportPages = 0, plainPages = 0;
  const auto t = tessivar::bench::Interleave(
      tessivar::bench::RoundsFromArgs(argc, argv),
      {[&] { plainPages = PlainPainterPdf(); }, [&] { reportPages = PrintReport(gWork + "/report.pdf"); }});
  std::printf("pages: report %d, plain painter %d\n", reportPages, plainPages);
  tessivar::bench::PrintAgainstFloor("report to PDF", t[1], "plain painter", t[0], 4.0);

  const std::string self = tessivar::bench::ProgramFolder() + "/bench_report";
  std::printf("\nPeak memory (goal <= 200 MiB):\n");
  for (const char* mode : {"idle", "print", "preview"}) {
    tessivar::bench::ChildRun run = tessivar::bench::SpawnQuietly({self, "--child", mode, gWork});
    const long kib = ReadPeak(gWork + "/" + mode + ".peak");
    std::printf("  %-8s %7.1f MiB  %6.2f s%s\n", mode, static_cast<double>(kib) / 1024.0, run.seconds,
                run.status == 0 && kib >= 0 ? "" : "  (failed)");
  }
  return 0;
}
