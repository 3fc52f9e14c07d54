// Compiled as a source of ui/ would be: must not build.
#include "core/browser_options.h"
