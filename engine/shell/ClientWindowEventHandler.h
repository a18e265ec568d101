#pragma once
// The part of the game object that the window knows: the window calls onResize with the client size
// on every change, the first while it is being created. Virtual, so that the engine is built without
// the game and each program (or test) attaches its own handler at start-up.
class ClientWindowEventHandler {
public:
    // The handler itself: what the window's notifications reach, before the call was virtual.
    ClientWindowEventHandler* client = this;

    virtual ~ClientWindowEventHandler() = default;

    virtual void onResize(int width, int height) = 0;
};
