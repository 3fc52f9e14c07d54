// Compiled as a source of core/logic would be: builds, so the others fail for their includes alone.
#include "core/logic/url.h"
