#pragma once
// The record viewer, "Visualiza Registros": shows a data file one record a
// line and, at each click, the line and column, the record type and the
// layout field under the caret, which it selects. The main window sets the
// file and shows it without waiting; "&Salvar" writes the text back over the
// file it came from.
#include <QMainWindow>
#include <string>

#include "validation/validation_session.h"
#include "viewer/record_viewer.h"

class QAction;
class QLabel;

namespace tessivar::gui {

class RecordTextView;

class RecordViewer : public QMainWindow {
  Q_OBJECT

 public:
  explicit RecordViewer(validation::ValidationSession& session, QWidget* parent = nullptr);

  // The file to show (the QEMFileName property): read when the window next
  // becomes active.
  void SetQEMFileName(const std::string& path);
  // Shows the window without waiting and brings it to the front.
  void ShowModeless();

  // Record pRow (0-based) of the shown file as it is on disk.
  std::string GetLine(int32_t pRow) const { return core_.GetLine(pRow); }
  // Shows and selects the field at a line (0-based) and column (1-based).
  void SelTextField(int32_t pRow, int32_t pCol);
  // The text of status panel 1 to 4.
  QString Panel(int i) const;
  const viewer::RecordViewerCore& Core() const { return core_; }

 public slots:
  void rtbQEMFile_Click();
  void mnuSalvar_Click();
  void mnuFechar_Click();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Form_Activate();
  void ShowAnswer(const viewer::ClickAnswer& a);
  void ShowText();

  viewer::RecordViewerCore core_;
  bool placed_ = false;
  RecordTextView* rtbQEMFile_;
  QAction* mnuSalvar_;
  QAction* mnuFechar_;
  QLabel* panels_[4];
};

}  // namespace tessivar::gui
