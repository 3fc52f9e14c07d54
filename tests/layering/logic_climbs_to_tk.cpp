// Compiled as a source of core/logic would be: must not build.
#include "../../tk/bind_script.h"
