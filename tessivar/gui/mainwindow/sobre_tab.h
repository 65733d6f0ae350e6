#pragma once
// The "Sobre" tab: the program's name, its versions and who made it.
#include <QWidget>
#include <functional>
#include <string>

class QLabel;

namespace tessivar::gui {

class SobreTab : public QWidget {
  Q_OBJECT
 public:
  explicit SobreTab(QWidget* parent = nullptr);

  void SetBuildText(const std::string& build);
  // Where the media generator's version comes from; asked the first time
  // the tab is shown.
  void SetMediaGeneratorVersionSource(std::function<std::string()> source);
  // The hidden label comes into view.
  void RevealHiddenLabel();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::function<std::string()> versionSource_;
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
