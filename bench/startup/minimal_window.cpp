// The floor of the start-up benchmark: a Qt Widgets program that shows one
// empty window and waits.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Minimal");
  window.resize(760, 560);
  window.show();
  return app.exec();
}
