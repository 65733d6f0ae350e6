#include "gui/services/qt_services.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "gui/services/print_target.h"

namespace tessivar::gui {

namespace {

QPointer<QWidget>& Owner() {
  static QPointer<QWidget> owner;
  return owner;
}

QString NameFilters(const std::vector<FileFilter>& filters) {
  QStringList list;
  for (const FileFilter& f : filters) {
    // The dialog reads the patterns between parentheses; several are
    // separated by ";" in the filter texts and by blanks here.
    QString patterns = Q(f.pattern);
    patterns.replace(';', ' ');
    list << Q(f.description) + " (" + patterns + ")";
  }
  return list.join(";;");
}

}  // namespace

void SetDialogOwner(QWidget* owner) { Owner() = owner; }
QWidget* DialogOwner() { return Owner().data(); }

WaitCursor::WaitCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

PromptAnswer QtPrompts::Ask(PromptIcon icon, const std::string& title, const std::string& text,
                            PromptButtons buttons) {
  QMessageBox box(DialogOwner());
  box.setWindowTitle(Q(title));
  QString body = Q(text);
  body.replace("\r\n", "\n");
  box.setText(body);
  switch (icon) {
    case PromptIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case PromptIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    case PromptIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
  }
  switch (buttons) {
    case PromptButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case PromptButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      break;
    case PromptButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Yes);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    default: break;
  }
  // Closing a question with the window's close button answers its last button.
  if (buttons == PromptButtons::YesNo) return PromptAnswer::No;
  if (buttons == PromptButtons::YesNoCancel) return PromptAnswer::Cancel;
  return PromptAnswer::Ok;
}

std::string QtFileDialogs::ChooseFolder(const std::string& title) {
  return S(QFileDialog::getExistingDirectory(DialogOwner(), Q(title)));
}

std::string QtFileDialogs::ChooseFileToOpen(const std::string& title, const std::vector<FileFilter>& filters,
                                            const std::string& startFolder) {
  // The chosen name need not exist, as the program's file boxes accept any name.
  QFileDialog dialog(DialogOwner(), Q(title), Q(startFolder), NameFilters(filters));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
  return S(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
}

std::string QtFileDialogs::ChooseFileToSave(const std::string& title, const std::vector<FileFilter>& filters) {
  // The platform's question before replacing a file stays on.
  return S(QFileDialog::getSaveFileName(DialogOwner(), Q(title), QString(), NameFilters(filters)));
}

std::optional<PrintTarget> QtPrintDialog::ChoosePrintTarget() {
  // With no printer installed the dialog still offers printing to a PDF file.
  // It opens on the last choice: the printer with its settings, or the file.
  QPrinter printer(QPrinter::HighResolution);
  if (current_) ApplyPrintTarget(*current_, printer);
  QPrintDialog dialog(&printer, DialogOwner());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  current_ = PrintTargetFromPrinter(printer);
  return current_;
}

bool QtProcesses::Start(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const std::string& a : arguments) args << Q(a);
  return QProcess::startDetached(Q(program), args);
}

bool QtProcesses::OpenWithDesktop(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

bool QtYield::InputPending() { return QDateTime::currentMSecsSinceEpoch() - lastYield_ >= 50; }

void QtYield::Yield() {
  QApplication::processEvents();
  lastYield_ = QDateTime::currentMSecsSinceEpoch();
}

DesktopServices::DesktopServices() {
  Services s;
  s.prompts = &prompts_;
  s.fileDialogs = &dialogs_;
  s.processes = &processes_;
  s.printDialog = &printDialog_;
  s.yield = &yield_;
  scoped_ = std::make_unique<ScopedServices>(s);
}

DesktopServices::~DesktopServices() = default;

}  // namespace tessivar::gui
