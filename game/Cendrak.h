#pragma once
// The game object. Placeholder that fulfils the frame loop's contract until the game lands.
#include "engine/shell/ClientWindowEventHandler.h"

class Cendrak : public ClientWindowEventHandler {
public:
    Cendrak();

    bool init();
    void onResize(int width, int height);
    void prepare(float seconds);
    void render();
};
