// Opens the settings dialog on the longest values of its fields, with "time-entry" its time
// entry over it (999 hours 59 minutes 59 seconds), with "password" the password dialog, or with
// "advanced" 詳細設定 on the longest values of its fields, or with "history" the history window
// on a month of calls (with "history-empty" on none), and leaves them open for a screenshot. Not a
// test; tests/dialogs/screenshots.sh runs it.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "accounting/types.h"
#include "dialogs/dialogs_qt.h"
#include "dialogs/history_window.h"
#include "dialogs/settings_exchange.h"
#include "framework/fake_clock.h"
#include "framework/qt_message_box.h"
#include "history/history_fixture.h"
#include "history/memory_history_store.h"
#include "store/fake_profile.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Varnel"));
  const bool timeEntry = argc > 1 && std::strcmp(argv[1], "time-entry") == 0;
  varnel::QtMessageBox messages;
  const bool emptyHistory = argc > 1 && std::strcmp(argv[1], "history-empty") == 0;
  if (emptyHistory || (argc > 1 && std::strcmp(argv[1], "history") == 0)) {
    varnel::MemoryHistoryStore store;
    if (!emptyHistory) varnel::fixture::fillMonth(store);
    varnel::test::FakeClock clock;
    clock.date = varnel::fixture::Today;
    varnel::MonitorState state;
    state.FmtTime = varnel::TimeFormat::hours;
    state.period = {1, 20270101};
    state.meter.ObsTime = varnel::WatchTarget::phone;
    state.meter.HangUpTime = 36000;
    // The live totals are those of the calls shown.
    for (const varnel::PeriodRow& p : store.periods()) {
      if (!p.running()) continue;
      for (const varnel::SessionRecord& s : store.sessions(p.id))
        state.meter.total(s.kind) += s.rounded;
    }
    varnel::FakeProfile profile;
    profile.ints["Settings/PricePerUnitP"] = 10;
    varnel::HistoryWindow window({store, state, clock, profile, messages}, nullptr);
    window.open();
    return app.exec();
  }
  if (argc > 1 && std::strcmp(argv[1], "password") == 0) {
    varnel::PasswordDialog password(messages, nullptr);
    QTimer::singleShot(300, [] { QTest::keyClicks(QApplication::focusWidget(), "secret"); });
    password.doModal();
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "advanced") == 0) {
    varnel::AdvancedData data;
    data.warnings = {{{varnel::MinutesMax, 59}, {varnel::MinutesMax, 59}, {0, 0}}};
    data.idleOn = true;
    data.idleMinutes = varnel::MinutesMax;
    data.IdleBytes = varnel::IdleBytesMax;
    data.capOn = true;
    data.capMinutes = varnel::MinutesMax;
    data.PricePerUnitP = varnel::PricePerUnitMax;
    data.PricePerUnitI = varnel::PricePerUnitMax;
    varnel::AdvancedDialog advanced(data, messages, nullptr);
    advanced.doModal();
    return 0;
  }

  // The longest value of every field, so that the pictures show whether each fits.
  varnel::SettingsData data;
  data.AdvTimeI = varnel::MaxSeconds;
  data.AdvTimeP = varnel::MaxSeconds;
  data.FmtTime = 2;
  data.ObsTime = 1;
  data.HangUpTime = varnel::MaxSeconds;
  data.passwordText = varnel::startingPasswordField("");
  data.ResetDay = varnel::ResetDayMax;
  data.TotalTimeI = varnel::MaxSeconds;
  data.TotalTimeP = varnel::MaxSeconds;

  varnel::SettingsDialog dialog(data, messages, nullptr);
  QTimer::singleShot(300, &dialog, [&] {
    // A new password of the most characters it may have.
    QTest::keyClicks(dialog.control(varnel::SettingsControl::Password), "password");
    if (timeEntry) dialog.command(varnel::SettingsControl::HangUpTimeButton);
  });
  dialog.doModal();
  return 0;
}
