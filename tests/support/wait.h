// The one wait of the tests: run the calling thread's event loop (when it has one) until
// something the test can see holds.
#pragma once

#include <functional>

namespace varnel::test {

// Until `holds` or until `ms` have passed; whether it held. The bound is for failing only:
// wait for a sign, never for a time. A machine under load can take seconds for what takes
// milliseconds when it is idle, so the bound is generous.
bool waitUntil(const std::function<bool()>& holds, int ms = 15000);

// For what must not happen, which has no sign to wait for: the event loop runs for `ms`.
void quietFor(int ms);

}  // namespace varnel::test
