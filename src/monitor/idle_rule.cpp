/*
 * Decides at each tick whether an established line has been idle long enough to hang up. idle()
 * looks up the first connection's interface, keeps its name, and feeds its byte counters to the
 * idle window. Once the window finds them unreadable, the rule stays silent until restart().
 */
#include "monitor/idle_rule.h"

#include "base/text.h"
#include "resources/strings.h"

namespace varnel {

void IdleRule::restart() {
  window_.restart();
  interface_.reset();
  gaveUp_ = false;
}

bool IdleRule::idle(Tick now, const AdvancedSettings& settings, bool established) {
  if (!established || gaveUp_) return false;
  if (settings.IdleHangUp == 0) {
    window_.observe(now, std::nullopt, 0, settings.IdleBytes);  // forgets the window
    return false;
  }
  if (!interface_) {
    const Enumeration e = remote_.enumerate();
    if (e.rc != 0 || e.count == 0) return false;
    interface_ = remote_.interfaceOf(e.first);
    if (!interface_) return false;  // asked for; the answer comes later
  }
  std::optional<ByteCounters> counters;
  // An interface without a name gives the window no counters, the same as a failed read.
  if (!interface_->empty()) counters = counters_.read(*interface_);
  switch (window_.observe(now, counters, settings.IdleHangUp, settings.IdleBytes)) {
    case IdleWindow::Verdict::idle:
      return true;
    case IdleWindow::Verdict::unreadable:
      gaveUp_ = true;
      log_.writeLine(interface_->empty() ? std::string(strings::IdleNoInterfaceLog)
                                         : formatMessage(strings::IdleUnreadableLog, *interface_));
      return false;
    case IdleWindow::Verdict::busy:
    case IdleWindow::Verdict::off:
      return false;
  }
  return false;
}

}  // namespace varnel
