#include "host/module_loader.h"
