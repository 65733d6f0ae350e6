// The main of every window test program: one QApplication, offscreen
// unless the caller chose another platform, and a runtime folder of its own
// when the caller has none (Qt would otherwise make one in the temporary
// folder and leave it there).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::string runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    std::string name = QDir::tempPath().toStdString() + "/tessivar-run-XXXXXX";
    if (::mkdtemp(name.data())) {
      runtime = name;
      qputenv("XDG_RUNTIME_DIR", runtime.c_str());
    }
  }
  int result;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (!runtime.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
  }
  return result;
}
