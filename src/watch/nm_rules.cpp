/*
 * Turns plain values from the service's answers into decisions, with no I/O and no locking. A
 * connect builds a ProfileSearch with the number of listed profiles, reports each one once through
 * found() or failed(), and gets a result from choice() when none is left waiting. ruleFor() is the
 * shared table of failures, which the search consults too. ReadQueue only counts turns, so each
 * start() that yields a path needs a later done().
 */
#include "watch/nm_rules.h"

#include <algorithm>
#include <utility>

namespace varnel::nm {

bool isDialUpType(std::string_view type) {
  return type == "gsm" || type == "cdma" || type == "pppoe" || type == "adsl";
}

bool isDialUpProfile(std::string_view type, std::string_view bluetoothType) {
  if (type == BluetoothType) return bluetoothType == "dun";
  return isDialUpType(type);
}

FailureRule ruleFor(Failure failure) {
  using enum ReadAction;
  switch (failure) {
    case Failure::WrongType:
      return {NotDialUp, true, false};
    case Failure::NoOwner:
      return {ServiceDown, false, true};
    case Failure::NoBus:
      return {ServiceDown, true, true};
    case Failure::NoAnswer:
      return {ServiceDown, true, false};
    case Failure::Gone:
      return {Drop, true, false};
    case Failure::Refused:
      return {NotDialUp, true, false};
  }
  // Reached only by a value outside the enumerators, which is then treated like NoAnswer.
  return {ServiceDown, true, false};
}

ConnectChoice ProfileSearch::listFailed(Failure failure, std::string reason) {
  if (ruleFor(failure).serviceAbsent) return {ConnectChoice::Kind::NothingToDial, {}};
  return {ConnectChoice::Kind::Unanswered, std::move(reason)};
}

void ProfileSearch::found(std::string path, const Profile& profile) {
  if (waiting_ > 0) --waiting_;
  if (!isDialUpProfile(profile.type, profile.bluetoothType)) return;
  // Strictly greater, so equal times keep the earlier answer. Testing best_ first lets a profile
  // with lastUsed 0 win when nothing else is found, as bestUsed_ starts at 0 too.
  if (!best_ || profile.lastUsed > bestUsed_) {
    best_ = std::move(path);
    bestUsed_ = profile.lastUsed;
  }
}

void ProfileSearch::failed(Failure failure, std::string reason) {
  if (waiting_ > 0) --waiting_;
  // A profile refused to us (another user's private one) is skipped; one the service did not
  // answer for may have been the best, so no choice is sure.
  if (ruleFor(failure).read == ReadAction::ServiceDown && !unanswered_) {
    unanswered_ = std::move(reason);
  }
}

std::optional<ConnectChoice> ProfileSearch::choice() const {
  if (waiting_ > 0) return std::nullopt;
  if (unanswered_) return ConnectChoice{ConnectChoice::Kind::Unanswered, *unanswered_};
  if (best_) return ConnectChoice{ConnectChoice::Kind::Activate, *best_};
  return ConnectChoice{ConnectChoice::Kind::NothingToDial, {}};
}

int RetryPause::next() {
  const int now = nextMs_;
  // With 1000 and 60000 the pauses run 1000, 2000, 4000 and on to 32000, then stay at 60000. The
  // doubling comes before the cap, so twice lastMs_ must fit an int.
  nextMs_ = std::min(nextMs_ * 2, lastMs_);
  return now;
}

void ReadQueue::push(std::string path, std::uint64_t generation) {
  // Without zeroing reading_, turns held by dropped replies would stay taken, and after atOnce_ of
  // them nothing would start again.
  if (generation != generation_) {
    generation_ = generation;
    waiting_.clear();
    reading_ = 0;
  }
  waiting_.push_back(std::move(path));
}

std::optional<std::string> ReadQueue::start() {
  if (reading_ >= atOnce_ || waiting_.empty()) return std::nullopt;
  ++reading_;
  std::string path = std::move(waiting_.front());
  waiting_.pop_front();
  return path;
}

void ReadQueue::done() {
  // At 0 the unsigned count would wrap to its maximum, and start() would refuse every read.
  if (reading_ > 0) --reading_;
}

}  // namespace varnel::nm
