// The application object and the program it carries.
#pragma once

#include <QApplication>
#include <QObject>
#include <memory>

#include "app/platform.h"

namespace varnel {

class Program;

class MonitorApp final : public QApplication {
 public:
  MonitorApp(int& argc, char** argv);
  ~MonitorApp() override;

  // The application start on `platform`, then the event loop; gives the exit code.
  int run(Platform platform);

 private:
  std::unique_ptr<Program> program_;
};

}  // namespace varnel
