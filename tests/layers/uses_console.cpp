#include "console/runtime.h"
