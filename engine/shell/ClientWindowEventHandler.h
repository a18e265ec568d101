#pragma once
// The part of the game object that the window knows. The call is not virtual: the handler is bound
// to the one game class at build time, and the game's sources define onResize.
class Cendrak;

class ClientWindowEventHandler {
public:
    Cendrak* client = nullptr;

    void onResize(int width, int height);
};
