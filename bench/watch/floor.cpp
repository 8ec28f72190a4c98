// The floor the program's idle cost is measured against: an empty Qt 6 tray program with a
// hidden dialog and a one-second timer, which any program of its kind costs at the least.
//
//   watch_floor           the dialog is never shown
//   watch_floor shown     the dialog is shown, and the timer changes two of its labels
//   watch_floor opened    the dialog is shown once, then hidden for good
//
// The dialog of the last two shows Japanese in the Japanese P-Gothic face at 9 pt, so the fonts
// any program needs for that are the floor's too.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool shown = argc > 1 && std::strcmp(argv[1], "shown") == 0;
  const bool opened = argc > 1 && std::strcmp(argv[1], "opened") == 0;
  QDialog dialog;  // created, never shown unless asked
  QPixmap picture(16, 16);
  picture.fill(Qt::darkGreen);
  QSystemTrayIcon tray{QIcon(picture)};
  tray.show();
  int ticks = 0;
  QLabel* phone = nullptr;
  QLabel* net = nullptr;
  if (shown || opened) {
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSize(9);
    dialog.setFont(font);
    auto* layout = new QVBoxLayout(&dialog);
    phone = new QLabel(QStringLiteral("電話 通話中 0:00:00"), &dialog);
    net = new QLabel(QStringLiteral("ネット 接続中 0:00:00"), &dialog);
    layout->addWidget(phone);
    layout->addWidget(net);
    dialog.show();
    if (opened) QTimer::singleShot(1000, &dialog, &QDialog::hide);
  }
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    if (!shown) return;
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(ticks / 3600)
                             .arg(ticks / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(ticks % 60, 2, 10, QLatin1Char('0'));
    phone->setText(QStringLiteral("電話 通話中 ") + time);
    net->setText(QStringLiteral("ネット 接続中 ") + time);
  });
  timer.start(1000);
  return app.exec() + (ticks < 0 ? 1 : 0);
}
