// Compiled as a source of tk/ would be: must not build.
#include "../ui/tool_windows.h"
