#pragma once
// Polled input state shaped like a game pad, plus the mouse.
// The window writes the mouse fields of `incoming` while it pumps events; the game calls pollAll
// once per frame and reads `current` only, so it sees one consistent state for a whole frame.
#include "engine/math/matrixMath.h"

#include <cstdint>

struct InputState {
    vec2f leftStick; // x, y each -1, 0 or +1
    vec2f rightStick;
    vec2f dPad;
    bool buttons[16]; // A, B, X, Y, L1, R1, L3, R3, then eight that nothing sets
    bool mouseLeft;
    bool mouseRight;
    vec2f mousePosition; // client pixels, y measured upwards
    int16_t wheelUpCount;
    int16_t wheelDownCount;
};

class InputManager {
public:
    enum Button { A, B, X, Y, L1, R1, L3, R3 };

    InputState incoming;
    InputState current;

    InputManager();

    void pollAll();

    const float* leftStick() const { return &current.leftStick.x; }
    const float* rightStick() const { return &current.rightStick.x; }
    const float* dPad() const { return &current.dPad.x; }
    bool buttonA() const { return current.buttons[A]; }
    bool buttonB() const { return current.buttons[B]; }
    bool buttonX() const { return current.buttons[X]; }
    bool buttonY() const { return current.buttons[Y]; }
    bool buttonL1() const { return current.buttons[L1]; }
    bool buttonR1() const { return current.buttons[R1]; }
    bool buttonL3() const { return current.buttons[L3]; }
    bool buttonR3() const { return current.buttons[R3]; }
    bool mouseLeft() const { return current.mouseLeft; }
    bool mouseRight() const { return current.mouseRight; }
    const float* mousePosition() const { return &current.mousePosition.x; }

    bool popMouseWheelUp();
    bool popMouseWheelDown();
};

extern InputManager inputManager;
