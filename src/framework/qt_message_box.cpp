#include "framework/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "base/qt_text.h"
#include "resources/strings.h"

namespace varnel {

void QtMessageBox::show(std::string_view text) {
  // On the heap behind a guard: if the owner is destroyed while the box is open (the program
  // ends from a nested command), it takes the box with it and the box must not be freed again.
  QPointer<QMessageBox> box =
      new QMessageBox(QMessageBox::Warning, toQString(strings::AppTitle), toQString(text),
                      QMessageBox::Ok, QApplication::activeWindow());
  box->setTextFormat(Qt::PlainText);
  box->exec();
  delete box.data();
}

}  // namespace varnel
