// A low folder that reaches up: folder_layers must refuse it.
#pragma once

#include "app/high.h"
