// The game object's construction and the window's size notifications, which reach it through its
// event-handler base. Start-up and resizing are in CendrakAssets, drawing in CendrakRender.
#include "game/Cendrak.h"

void ClientWindowEventHandler::onResize(int width, int height) { client->onResize(width, height); }

Cendrak::Cendrak() { client = this; }
