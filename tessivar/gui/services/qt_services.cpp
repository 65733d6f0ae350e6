#include "gui/services/qt_services.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTranslator>
#include <QUrl>
#include <QWindow>

#include "gui/services/printing.h"

namespace tessivar::gui {

namespace {

QPointer<QWidget>& Owner() {
  static QPointer<QWidget> owner;
  return owner;
}

// How long the desktop's opener may take to say whether it found a program.
constexpr int kOpenerAnswerMs = 5000;

}  // namespace

QString DialogNameFilters(const std::vector<FileFilter>& filters) {
  QStringList list;
  for (const FileFilter& f : filters) {
    // The dialog reads the patterns between parentheses; several are
    // separated by ";" in the filter texts and by blanks here. A description
    // that already ends with them is shown as it stands.
    QString patterns = Q(f.pattern);
    patterns.replace(';', ' ');
    QString description = Q(f.description);
    QString shown = " (" + patterns + ")";
    list << (description.endsWith(shown) ? description : description + shown);
  }
  return list.join(";;");
}

bool InstallToolkitTranslations() {
  auto* translator = new QTranslator(qApp);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), "qtbase", "_", folder) &&
      QCoreApplication::installTranslator(translator))
    return true;
  delete translator;
  return false;
}

void SetDialogOwner(QWidget* owner) { Owner() = owner; }
QWidget* DialogOwner() { return Owner().data(); }

void PreparePointerShapes() {
  QWindow unseen;
  unseen.create();
  for (Qt::CursorShape shape : {Qt::WaitCursor, Qt::BusyCursor}) unseen.setCursor(shape);
}

WaitCursor::WaitCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

PromptAnswer QtPrompts::Ask(PromptIcon icon, const std::string& title, const std::string& text, PromptButtons buttons) {
  QMessageBox box(DialogOwner());
  box.setWindowTitle(Q(title));
  QString body = Q(text);
  body.replace("\r\n", "\n");
  box.setText(body);
  switch (icon) {
    case PromptIcon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case PromptIcon::Critical:
      box.setIcon(QMessageBox::Critical);
      break;
    case PromptIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case PromptIcon::Exclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case PromptIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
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
    case QMessageBox::Yes:
      return PromptAnswer::Yes;
    case QMessageBox::No:
      return PromptAnswer::No;
    case QMessageBox::Cancel:
      return PromptAnswer::Cancel;
    default:
      break;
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
  QFileDialog dialog(DialogOwner(), Q(title), Q(startFolder), DialogNameFilters(filters));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
  return S(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
}

std::string QtFileDialogs::ChooseFileToSave(const std::string& title, const std::vector<FileFilter>& filters) {
  // The platform's question before replacing a file stays on.
  return S(QFileDialog::getSaveFileName(DialogOwner(), Q(title), QString(), DialogNameFilters(filters)));
}

std::optional<PrintTarget> QtPrintDialog::ChoosePrintTarget() {
  std::optional<PrintTarget> chosen = PrintSupport().ChoosePrintTarget(DialogOwner(), current_);
  if (chosen) current_ = chosen;
  return chosen;
}

bool QtProcesses::Start(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const std::string& a : arguments) args << Q(a);
  return QProcess::startDetached(Q(program), args);
}

bool QtProcesses::OpenWithDesktop(const std::string& path) {
  const QUrl url = QUrl::fromLocalFile(Q(path));
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) return QDesktopServices::openUrl(url);
  // The opener's status tells whether the desktop found a program for the
  // file (the toolkit only knows that the opener started). One still
  // running has handed the file to a program that runs on.
  auto* process = new QProcess(qApp);
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  process->start(opener, {QFileInfo(Q(path)).absoluteFilePath()});
  if (!process->waitForStarted(kOpenerAnswerMs)) {
    process->deleteLater();
    return false;
  }
  if (!process->waitForFinished(kOpenerAnswerMs)) return true;
  return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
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
