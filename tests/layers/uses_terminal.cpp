#include "terminal/terminal.h"
