// The application object and the program it carries.
#pragma once

#include <QApplication>
#include <QObject>
#include <memory>

namespace varnel {

class Program;

class MonitorApp final : public QApplication {
 public:
  MonitorApp(int& argc, char** argv);
  ~MonitorApp() override;

  // The application start, then the event loop; gives the exit code.
  int run();

 private:
  std::unique_ptr<Program> program_;
};

}  // namespace varnel
