// The top folder; it may include anything below it.
#pragma once

#include "base/low.h"
