// One refresh of the monitor window with the line up: two of its fields get a new text, then the
// window paints what changed and hands it to the window system. The builder's window beside the
// same fields as plain line edits with their own frames, which draw the frame with every text.
//
//   watch_refresh_bench [benchmark options]
//   watch_refresh_bench --count KIND N     N refreshes of KIND (builder, framed), for instruction
//                                          counts with callgrind --instr-atstart=no
//                                          (see callgrind_refresh.sh)
//
// On $QT_QPA_PLATFORM (offscreen when unset; xcb with a DISPLAY).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/fake_message_box.h"
#include "framework/template_dialog.h"
#include "resources/control_ids.h"
#include "resources/templates.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace varnel::bench {
namespace {

namespace mc = MonitorControl;

// A shown window with the six fields of the monitor window; refresh(i) gives the two running
// totals the i-th second's text and paints.
class Window {
 public:
  virtual ~Window() = default;
  bool shown() { return QTest::qWaitForWindowExposed(&widget()); }
  void refresh(std::size_t i) {
    const QString& text = texts_[i % texts_.size()];
    setText(mc::phoneTime, text);
    setText(mc::netTime, text);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }

 protected:
  virtual QWidget& widget() = 0;
  virtual void setText(int id, const QString& text) = 0;

 private:
  std::vector<QString> texts_ = [] {
    std::vector<QString> texts;
    for (int s = 0; s < 600; ++s) texts.push_back(QString::number(s) + QStringLiteral("秒"));
    return texts;
  }();
};

class BuilderWindow final : public Window {
 public:
  BuilderWindow() {
    window_.create();
    window_.show();
  }

 protected:
  QWidget& widget() override { return window_; }
  void setText(int id, const QString& text) override {
    window_.setControlText(id, text.toStdString());
  }

 private:
  FakeMessageBox messages_;
  TemplateDialog window_{templates::MonitorWindow, messages_};
};

class FramedWindow final : public Window {
 public:
  FramedWindow() {
    window_.setFont(dialogFont());
    window_.setFixedSize(layout_.size());
    for (const int id : {mc::phoneStatus, mc::phoneTime, mc::netStatus, mc::netTime,
                         mc::watchTarget, mc::limitTime}) {
      const QLineEdit* built = layout_.control<QLineEdit>(id);
      auto* field = new QLineEdit(&window_);
      field->setGeometry(built->geometry());
      field->setTextMargins(-2, 0, -2, 0);  // as the builder sets them
      field->setReadOnly(true);
      field->setAlignment(built->alignment());
      field->setProperty("controlId", id);
    }
    window_.show();
  }

 protected:
  QWidget& widget() override { return window_; }
  void setText(int id, const QString& text) override {
    for (auto* field : window_.findChildren<QLineEdit*>()) {
      if (field->property("controlId").toInt() == id) field->setText(text);
    }
  }

 private:
  FakeMessageBox messages_;
  TemplateDialog layout_{templates::MonitorWindow, messages_};
  QDialog window_;
};

template <class Kind>
void BM_Refresh(benchmark::State& state) {
  Kind window;
  if (!window.shown()) state.SkipWithError("the window was not shown");
  std::size_t i = 0;
  for (auto _ : state) window.refresh(i++);
}
BENCHMARK_TEMPLATE(BM_Refresh, BuilderWindow);
BENCHMARK_TEMPLATE(BM_Refresh, FramedWindow);

int countInstructions(const char* kind, long refreshes) {
  std::unique_ptr<Window> window;
  if (std::strcmp(kind, "builder") == 0) window = std::make_unique<BuilderWindow>();
  if (std::strcmp(kind, "framed") == 0) window = std::make_unique<FramedWindow>();
  if (!window || !window->shown()) return 1;
  // Past the first texts, whose glyphs every window draws once.
  for (std::size_t i = 0; i < 600; ++i) window->refresh(i);
  CALLGRIND_START_INSTRUMENTATION;
  for (long i = 0; i < refreshes; ++i) window->refresh(static_cast<std::size_t>(i));
  CALLGRIND_STOP_INSTRUMENTATION;
  return 0;
}

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--count") == 0) {
    return varnel::bench::countInstructions(argv[2], std::atol(argv[3]));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
