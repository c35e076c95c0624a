#include "terminal/renderer.h"
