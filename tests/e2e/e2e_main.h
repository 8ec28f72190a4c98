// The one X rig and NetworkManager stand-in of an end-to-end test program. Its main
// (e2e_main.cpp) starts both before the tests, which then run in them one after the other.
#pragma once

#include "nm_mock.h"
#include "x_rig.h"

namespace varnel::test {

extern XRig* rig;
extern NmMock* mock;

}  // namespace varnel::test
