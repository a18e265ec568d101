// The kind of window this renderer draws into, read by the window the programs share.
#include "engine/shell/glwindow.h"

extern const bool direct3DWindow = true;
