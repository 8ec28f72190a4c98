// The one wait of the tests: run the calling thread's event loop (when it has one) until
// something the test can see holds.
#pragma once

#include <functional>

namespace varnel::test {

// Until `holds` or until `ms` have passed; whether it held. The bound is for failing only:
// wait for a sign, never for a time.
bool waitUntil(const std::function<bool()>& holds, int ms = 5000);

// For what must not happen, which has no sign to wait for: the event loop runs for `ms`.
void quietFor(int ms);

}  // namespace varnel::test
