// The program and the floor program side by side on the NetworkManager mock: wake-ups per
// second (context switches of every thread), CPU time and peak RSS of each, and their ratios,
// with 0, 10 and 100 unrelated connections, with one connected dial-up line, and while the
// machine hands out 20 and 300 new PIDs a second.
//
//   watch_idle_bench VARNEL FLOOR [SECONDS [RUNS [CHURN [ROW...]]]]
//   watch_idle_bench --window WINDOW FLOOR [SECONDS [RUNS]]
//
// ROW is one of idle, unrelated10, unrelated100, line, churn20, churn300 (all when none is
// given); CHURN is the watch_pid_churn program, which the churn rows need. Whether a pppd is
// installed is the caller's to arrange (idle_bench.sh runs this in a mount namespace with and
// without one).
//
// The second form gives the rows of the monitor window in use (WINDOW is watch_window): shown
// with a dial-up line up, beside the floor's dialog with two labels changed every second; and
// opened once, then hidden, beside the floor's dialog shown once.
//
// Both run with the platform of $QT_QPA_PLATFORM (offscreen when unset). Each figure is the
// median of RUNS runs of SECONDS each, taken after a few seconds of start-up; each ratio is the
// median of the ratios within a run. "CPU vs idle" compares the program's median CPU time with
// its own in the first line.
#include <signal.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nm_mock.h"

namespace varnel::bench {
namespace {

constexpr int WarmUpMs = 5000;

struct Sample {
  double switches = 0;  // voluntary and involuntary, all threads
  double cpuNs = 0;     // time on a CPU, all threads
  double peakRssKb = 0;
  double rssKb = 0;  // at the moment of the sample
};

double statusField(const QByteArray& status, const QByteArray& name) {
  for (const QByteArray& line : status.split('\n')) {
    if (line.startsWith(name + ':'))
      return line.mid(name.size() + 1).trimmed().split(' ')[0].toDouble();
  }
  return 0;
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Sample sample(qint64 pid) {
  Sample s;
  const QString proc = QStringLiteral("/proc/%1").arg(pid);
  const QByteArray memory = readAll(proc + "/status");
  s.peakRssKb = statusField(memory, "VmHWM");
  s.rssKb = statusField(memory, "VmRSS");
  for (const QString& task : QDir(proc + "/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString dir = proc + "/task/" + task;
    const QByteArray status = readAll(dir + "/status");
    s.switches += statusField(status, "voluntary_ctxt_switches") +
                  statusField(status, "nonvoluntary_ctxt_switches");
    s.cpuNs += readAll(dir + "/schedstat").split(' ')[0].toDouble();
  }
  return s;
}

struct Figures {
  double wakeUpsPerS, cpuMsPerMin, peakRssKb;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ratio(double a, double b) {
  return b > 0 ? a / b : 0;
}

class Runner {
 public:
  Runner(QString varnel, QString floor, int seconds, int runs)
      : varnel_(std::move(varnel)), floor_(std::move(floor)), seconds_(seconds), runs_(runs) {}

  // The arguments each program is started with (none unless set), and whether the RSS figure
  // is what each keeps at the end of a run rather than its peak.
  void setArguments(QStringList varnel, QStringList floor, bool keptRss) {
    varnelArgs_ = std::move(varnel);
    floorArgs_ = std::move(floor);
    keptRss_ = keptRss;
  }

  // Medians over the runs of each program's figures and of their ratios within each run, where
  // both share the machine's state: {varnel, floor, varnel / floor}.
  // `churn`: a program with its arguments that runs beside both while they are measured.
  bool measure(const QString& address, const QStringList& churn, Figures& v, Figures& f,
               Figures& r) {
    std::vector<double> vw, vc, vr, fw, fc, fr, rw, rc, rr;
    for (int run = 0; run < runs_; ++run) {
      QTemporaryDir home;
      QProcess a, b, c;
      if (!churn.isEmpty()) {
        c.setProgram(churn.front());
        c.setArguments(churn.mid(1));
        c.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        c.start();
        if (!c.waitForStarted(5000)) return false;
      }
      if (!start(a, varnel_, varnelArgs_, address, home.path() + "/v") ||
          !start(b, floor_, floorArgs_, address, home.path() + "/f")) {
        return false;
      }
      QThread::msleep(WarmUpMs);
      const Sample a0 = sample(a.processId()), b0 = sample(b.processId());
      QThread::sleep(static_cast<unsigned long>(seconds_));
      const Sample a1 = sample(a.processId()), b1 = sample(b.processId());
      const bool alive = a.state() == QProcess::Running && b.state() == QProcess::Running;
      stop(a);
      stop(b);
      if (c.state() != QProcess::NotRunning) stop(c);
      if (!alive) return false;
      vw.push_back((a1.switches - a0.switches) / seconds_);
      vc.push_back((a1.cpuNs - a0.cpuNs) / 1e6 * 60 / seconds_);
      vr.push_back(keptRss_ ? a1.rssKb : a1.peakRssKb);
      fw.push_back((b1.switches - b0.switches) / seconds_);
      fc.push_back((b1.cpuNs - b0.cpuNs) / 1e6 * 60 / seconds_);
      fr.push_back(keptRss_ ? b1.rssKb : b1.peakRssKb);
      rw.push_back(ratio(vw.back(), fw.back()));
      rc.push_back(ratio(vc.back(), fc.back()));
      rr.push_back(ratio(vr.back(), fr.back()));
    }
    v = {median(vw), median(vc), median(vr)};
    f = {median(fw), median(fc), median(fr)};
    r = {median(rw), median(rc), median(rr)};
    return true;
  }

 private:
  static bool start(QProcess& p, const QString& program, const QStringList& args,
                    const QString& address, const QString& home) {
    QDir().mkpath(home + "/config");
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.start(program, args);
    return p.waitForStarted(5000);
  }

  static void stop(QProcess& p) {
    p.kill();
    p.waitForFinished(5000);
  }

  QString varnel_, floor_;
  QStringList varnelArgs_, floorArgs_;
  bool keptRss_ = false;
  int seconds_, runs_;
};

// The monitor window's rows: the program with its window in use beside the floor's dialog in
// the matching mode.
int windowRows(Runner& runner) {
  struct Row {
    const char* name;
    const char* mode;  // of watch_window and of watch_floor
    bool dialUp;
  };
  const Row rows[] = {{"window shown, line up", "shown", true},
                      {"window opened once", "opened", false}};
  std::printf("%-22s %28s %28s %26s\n", "", "wake-ups/s  varnel floor ratio",
              "CPU ms/min  varnel floor ratio", "RSS kept MB varnel floor ratio");
  for (const Row& row : rows) {
    varnel::test::NmMock mock;
    if (!mock.start()) {
      std::fprintf(stderr, "the NetworkManager mock did not start\n");
      return 1;
    }
    if (row.dialUp && !mock.addDialUp(QStringLiteral("500"), QStringLiteral("gsm"), 2)) return 1;
    runner.setArguments({QString::fromLatin1(row.mode)}, {QString::fromLatin1(row.mode)}, true);
    Figures v{}, f{}, r{};
    if (!runner.measure(mock.address(), {}, v, f, r)) {
      std::fprintf(stderr, "%s: a run failed\n", row.name);
      return 1;
    }
    std::printf("%-22s %12.2f %6.2f %6.2fx %14.1f %6.1f %6.2fx %13.1f %6.1f %6.2fx\n", row.name,
                v.wakeUpsPerS, f.wakeUpsPerS, r.wakeUpsPerS, v.cpuMsPerMin, f.cpuMsPerMin,
                r.cpuMsPerMin, v.peakRssKb / 1024, f.peakRssKb / 1024, r.peakRssKb);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  using namespace varnel::bench;
  QCoreApplication app(argc, argv);
  // The window rows: the same arguments after --window.
  const char* name = argv[0];
  const bool window = argc > 1 && std::strcmp(argv[1], "--window") == 0;
  if (window) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s [--window] VARNEL FLOOR [SECONDS [RUNS [CHURN [ROW...]]]]\n",
                 name);
    return 2;
  }
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 60;
  const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
  const QString churn = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
  QStringList rows;
  for (int i = 6; i < argc; ++i) rows << QString::fromLocal8Bit(argv[i]);
  Runner runner(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), seconds, runs);
  if (window) {
    std::printf("%ds x %d runs (medians), platform %s\n", seconds, runs,
                qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen").toUtf8().constData());
    return windowRows(runner);
  }

  struct Scenario {
    const char* row;
    const char* name;
    int unrelated;
    bool dialUp;
    int pidsPerS;
  };
  const Scenario scenarios[] = {{"idle", "idle", 0, false, 0},
                                {"unrelated10", "10 unrelated", 10, false, 0},
                                {"unrelated100", "100 unrelated", 100, false, 0},
                                {"line", "dial-up line up", 0, true, 0},
                                {"churn20", "20 PIDs/s", 0, false, 20},
                                {"churn300", "300 PIDs/s", 0, false, 300}};
  std::printf("%ds x %d runs (medians), platform %s\n", seconds, runs,
              qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen").toUtf8().constData());
  std::printf("%-16s %28s %28s %26s\n", "", "wake-ups/s  varnel floor ratio",
              "CPU ms/min  varnel floor ratio", "peak RSS MB  varnel floor ratio");
  double idleCpu = 0;
  for (const Scenario& s : scenarios) {
    if (!rows.isEmpty() && !rows.contains(QLatin1String(s.row))) continue;
    QStringList churnCommand;
    if (s.pidsPerS != 0) {
      if (churn.isEmpty()) {
        std::fprintf(stderr, "%s: no PID churn program given\n", s.name);
        return 1;
      }
      churnCommand = {churn, QString::number(s.pidsPerS)};
    }
    varnel::test::NmMock mock;
    if (!mock.start()) {
      std::fprintf(stderr, "the NetworkManager mock did not start\n");
      return 1;
    }
    bool ok = true;
    for (int i = 1; i <= s.unrelated && ok; ++i) {
      ok = mock.addDialUp(QString::number(i), QStringLiteral("802-3-ethernet"), 2);
    }
    if (s.dialUp) ok = ok && mock.addDialUp(QStringLiteral("500"), QStringLiteral("gsm"), 2);
    Figures v{}, f{}, r{};
    if (!ok || !runner.measure(mock.address(), churnCommand, v, f, r)) {
      std::fprintf(stderr, "%s: a run failed\n", s.name);
      return 1;
    }
    if (s.unrelated == 0 && !s.dialUp && s.pidsPerS == 0) idleCpu = v.cpuMsPerMin;
    std::printf("%-16s %12.2f %6.2f %6.2fx %14.1f %6.1f %6.2fx %13.1f %6.1f %6.2fx", s.name,
                v.wakeUpsPerS, f.wakeUpsPerS, ratio(v.wakeUpsPerS, f.wakeUpsPerS), v.cpuMsPerMin,
                f.cpuMsPerMin, ratio(v.cpuMsPerMin, f.cpuMsPerMin), v.peakRssKb / 1024,
                f.peakRssKb / 1024, ratio(v.peakRssKb, f.peakRssKb));
    if ((s.unrelated != 0 || s.pidsPerS != 0) && idleCpu > 0) {
      std::printf("   CPU vs idle %.2fx", ratio(v.cpuMsPerMin, idleCpu));
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
