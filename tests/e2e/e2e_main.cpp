// The main of the end-to-end test programs. Each program says, by compile definitions, whether
// its rig runs a tray host (VARNEL_E2E_TRAY) and whether the monitor runs in the test's own
// process on the rig's display (VARNEL_E2E_IN_PROCESS) rather than as the real program.
#include "e2e_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace varnel::test {

XRig* rig = nullptr;
NmMock* mock = nullptr;

}  // namespace varnel::test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // The desktop and the service first: an application object in this process connects to both.
  varnel::test::XRig rig;
  if (!rig.start(VARNEL_E2E_TRAY)) {
    std::fprintf(stderr, "the X rig (Xvfb, openbox%s) did not start\n",
                 VARNEL_E2E_TRAY ? ", trayer" : "");
    return 1;
  }
  varnel::test::NmMock mock;
  if (!mock.start()) {
    std::fprintf(stderr, "the NetworkManager stand-in did not start\n");
    return 1;
  }
  varnel::test::rig = &rig;
  varnel::test::mock = &mock;
  int code = 0;
  {
    std::unique_ptr<QCoreApplication> app;
    if (VARNEL_E2E_IN_PROCESS) {
      rig.useInThisProcess(mock.address());
      app = std::make_unique<QApplication>(argc, argv);
    } else {
      app = std::make_unique<QCoreApplication>(argc, argv);
    }
    code = RUN_ALL_TESTS();
  }
  mock.stop();
  rig.stop();
  return code;
}
