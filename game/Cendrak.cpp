// The game object's construction; the window's size notifications reach it through its event-handler
// base (onResize overrides it). Start-up and resizing are in CendrakAssets, drawing in CendrakRender.
#include "game/Cendrak.h"

Cendrak::Cendrak() {}
