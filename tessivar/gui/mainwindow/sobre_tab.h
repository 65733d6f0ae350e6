#pragma once
// The "Sobre" tab: the program's name, its versions and who made it.
#include <QWidget>
#include <string>

class QLabel;

namespace tessivar::gui {

class SobreTab : public QWidget {
  Q_OBJECT
 public:
  explicit SobreTab(QWidget* parent = nullptr);

  void SetBuildText(const std::string& build);
  void SetMediaGeneratorVersion(const std::string& version);
  // The hidden label comes into view.
  void RevealHiddenLabel();

 private:
  QLabel* lblValidador_;
  QLabel* lblVersao0_;
  QLabel* lblVersaoGM_label_;
  QLabel* lblVersaoGMValue_;
  QLabel* lblDesenv_label_;
  QLabel* lblDesenvValue_;
  QLabel* Picture2_;
  QLabel* lblEasterEggs_;
};

}  // namespace tessivar::gui
