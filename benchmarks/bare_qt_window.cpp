// The yardstick of the idle benchmark: a Qt window with nothing to do,
// measured beside the station the same way.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Bare window");
  window.resize(792, 331);
  window.show();
  return app.exec();
}
