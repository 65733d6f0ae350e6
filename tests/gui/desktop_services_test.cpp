// The desktop's own services as the program uses them: message boxes and file
// dialogs in Portuguese with the program's filters, the print dialog and
// printers from the printing library, and the desktop's opener.
#include "gui/services/qt_services.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QTimer>
#include <functional>

#include "foundation/file_dialogs.h"
#include "gui/services/printing.h"
#include "on_modal.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

class DesktopServicesTest : public ::testing::Test {
 protected:
  // The toolkit's Portuguese translations are installed once for the whole suite, before any test
  // shows a dialog. The button and label texts expected below come from them.
  static void SetUpTestSuite() { ASSERT_TRUE(InstallToolkitTranslations()); }
};

TEST_F(DesktopServicesTest, MessageBoxesAnswerInPortuguese) {
  QtPrompts prompts;
  std::vector<QString> buttons;
  // The handler runs once the box is shown modally. It reads the three button texts before
  // clicking "Não", so the texts are already collected when Ask returns No.
  OnModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    // The order Yes, No, Cancel must match the order of the expected vector after the call.
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      buttons.push_back(box->button(b)->text());
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(prompts.Ask(PromptIcon::Question, "Tessivar", "Deseja continuar?", PromptButtons::YesNoCancel),
            PromptAnswer::No);
  // The ampersands mark keyboard mnemonics, so "&Sim" answers to Alt+S.
  EXPECT_EQ(buttons, (std::vector<QString>{"&Sim", QString::fromUtf8("&Não"), "Cancelar"}));
}

// Each filter string is parsed as name|pattern pairs and shown as "name (pattern)". The data
// file's string yields exactly three entries, so its trailing "|" must not add an empty fourth
// one.
TEST_F(DesktopServicesTest, FileDialogsShowEachFilterOnceInPortuguese) {
  QtFileDialogs dialogs;
  struct Case {
    const char* name;
    std::string filter;
    QStringList shown;
  } cases[] = {
      {"the default filter", "", {"Text Files (*.txt)", "All Files (*.*)"}},
      {"the data file's filter",
       "Arquivos Texto|*.txt|Arquivos QEM|*.qem|Todos os Arquivos|*.*|",
       {"Arquivos Texto (*.txt)", "Arquivos QEM (*.qem)", "Todos os Arquivos (*.*)"}},
  };
  for (const Case& c : cases) {
    QStringList filters;
    QString lookIn, fileName;
    OnModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      filters = dialog->nameFilters();
      lookIn = dialog->labelText(QFileDialog::LookIn);
      fileName = dialog->labelText(QFileDialog::FileName);
      // Rejecting the dialog makes ChooseFileToSave return an empty path.
      dialog->reject();
    });
    // An empty filter in a case means the program's default filter, which the dialog shows as text
    // files and all files.
    const std::string filter = c.filter.empty() ? kDefaultDialogFilter : c.filter;
    EXPECT_EQ(dialogs.ChooseFileToSave("Save File", ParseDialogFilter(filter)), "") << c.name;
    EXPECT_EQ(filters, c.shown) << c.name;
    EXPECT_EQ(lookIn, "Procurar em:") << c.name;
    EXPECT_EQ(fileName, "&Nome do arquivo:") << c.name;
  }
}

bool PrintSupportLoaded() {
  // RTLD_NOLOAD only asks whether the library is already mapped, without loading it. The dlclose
  // drops the reference this dlopen added.
  void* handle = dlopen("libQt6PrintSupport.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// The toolkit's print support comes with the printing library, the first
// time the print dialog is asked for: not with the program. (Before the
// next test, which loads it too.)
TEST_F(DesktopServicesTest, ThePrintDialogComesWithThePrintingLibraryOnFirstUse) {
  // This must run before the next test, because once loaded the library stays in the process.
  EXPECT_FALSE(PrintSupportLoaded());
  QtPrintDialog dialog;
  std::string shown;
  OnModal([&](QWidget* modal) {
    // The dialog is checked by its class name rather than by a cast to the print dialog type,
    // which would tie the test program itself to print support.
    shown = modal->metaObject()->className();
    static_cast<QDialog*>(modal)->reject();
  });
  EXPECT_EQ(dialog.ChoosePrintTarget(), std::nullopt);
  EXPECT_EQ(shown, "QPrintDialog");
  EXPECT_TRUE(PrintSupportLoaded());
}

TEST_F(DesktopServicesTest, ThePrintingLibrarySetsUpAPrinterForTheTarget) {
  PrintTarget target;
  target.orientation = PrintOrientation::Landscape;
  // 215.9 × 279.4 mm is 8.5 × 11 inches, so the printer's page size must come out as Letter.
  target.paperWidthMm = 215.9;
  target.paperHeightMm = 279.4;
  target.dotsPerInch = 600;
  const Printing& printing = PrintSupport();
  int dpi = 0;
  // The handle owns the printer and frees it through the library's DeletePrinter. OpenPrinter
  // reports the resolution it used through dpi.
  const PrinterHandle printer(printing.OpenPrinter(target, dpi), printing.DeletePrinter);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(dpi, 600);
  EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::Letter);
}

TEST_F(DesktopServicesTest, TheOpenerSaysWhenTheDesktopCannotOpenAFile) {
  testing::TempDir dir;
  const std::string file = dir.File("criticas.txt");
  testing::WriteFileBytes(file, "x\r\n");
  const std::string opener = dir.File("xdg-open");
  // The temporary folder goes first on PATH, so the script named xdg-open written there is found
  // before any other.
  const std::string path = dir.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  testing::ScopedEnvironmentVariable usesOurs("PATH", path.c_str());
  QtProcesses processes;
  struct Case {
    const char* name;
    const char* script;
    bool opened;
  } cases[] = {
      {"a program was found", "#!/bin/sh\n[ \"$1\" = \"$TESSIVAR_EXPECTED\" ] || exit 2\nexit 0\n", true},
      {"no program for the file", "#!/bin/sh\nexit 3\n", false},
      {"the program failed", "#!/bin/sh\nexit 4\n", false},
  };
  // Only the first script succeeds, and only if its first argument equals this path. This checks
  // that the path reaches the opener as one argument.
  testing::ScopedEnvironmentVariable expected("TESSIVAR_EXPECTED", file.c_str());
  for (const Case& c : cases) {
    testing::WriteFileBytes(opener, c.script);
    // The script is made executable by its owner before each case runs it.
    ASSERT_EQ(::chmod(opener.c_str(), 0700), 0);
    // Exit codes 3 and 4 both count as not opened.
    EXPECT_EQ(processes.OpenWithDesktop(file), c.opened) << c.name;
  }
}

}  // namespace
}  // namespace tessivar::gui
