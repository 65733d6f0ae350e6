#pragma once
// A main window for the media procedures that records what they asked of it,
// and a validated data file to generate a medium from.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "mainwindow/media_tab.h"
#include "test_support.h"

namespace tessivar::testing {

class RecordingMediaWindow final : public mainwindow::MediaWindow {
 public:
  std::string MediaFolderText() override { return mediaFolder; }
  void SetMediaFolderText(const std::string& text) override { mediaFolder = text; }
  void ListMedia() override { calls.push_back("ListMedia"); }
  void MediumGenerated() override { calls.push_back("MediumGenerated"); }
  void ShowTab(validation::MainTab tab) override {
    calls.push_back("ShowTab " + std::to_string(static_cast<int>(tab)));
  }
  std::string HovPathText() override { return hovPath; }
  void FocusHovPath() override { calls.push_back("FocusHovPath"); }
  bool FileMode() override { return fileMode; }

  std::string mediaFolder;
  std::string hovPath;
  bool fileMode = true;
  std::vector<std::string> calls;
};

// The header of a validated file: CNPJ 12.345.678/0001-95, the state given.
inline void PrepareValidatedFile(validation::ValidationSession& s, const std::string& path, const std::string& uf,
                                 const std::string& content = "123456789") {
  WriteFileBytes(path, content);
  s.file.gsArquivoAtual = path;
  s.file.gsUF[0] = uf[0];
  s.file.gsUF[1] = uf[1];
  s.file.gtRegistro10.Assign("1012345678000195");
  struct stat st {};
  ::stat(path.c_str(), &st);
  s.file.gdtModificacao = OwnFileStampOf(st);
  s.file.gdTamanhoArquivo = static_cast<double>(st.st_size);
}

}  // namespace tessivar::testing
