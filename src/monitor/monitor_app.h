// The application object and the monitor object that carries the program.
#pragma once

#include <QApplication>
#include <QObject>
#include <memory>

namespace varnel {

class Monitor;

class MonitorApp final : public QApplication {
 public:
  MonitorApp(int& argc, char** argv);
  ~MonitorApp() override;

  // The application start, then the event loop; gives the exit code.
  int run();

 private:
  std::unique_ptr<Monitor> monitor_;
};

}  // namespace varnel
