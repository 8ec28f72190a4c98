// The floor the program's idle cost is measured against: an empty Qt 6 tray program with a
// hidden dialog and a one-second timer, which any program of its kind costs at the least.
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;  // created, never shown
  QPixmap picture(16, 16);
  picture.fill(Qt::darkGreen);
  QSystemTrayIcon tray{QIcon(picture)};
  tray.show();
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(1000);
  return app.exec() + (ticks < 0 ? 1 : 0);
}
