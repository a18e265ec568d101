/*
 * Turns key states and the window's mouse input into one snapshot per frame. pollAll reads the
 * keyboard directly but copies the mouse from `incoming`; the pop methods then take wheel notches
 * out of `current` one at a time, until the next poll replaces the counts.
 */
#include "engine/shell/InputManager.h"

#include "engine/platform/KeyState.h"

InputManager inputManager;

InputManager::InputManager() : incoming{}, current{} {}

void InputManager::pollAll() {
    current.buttons[A] = isKeyDown(Key::Space);
    current.buttons[B] = isKeyDown(Key::LeftControl);
    current.buttons[L1] = isKeyDown(Key::F1);
    current.buttons[R1] = isKeyDown(Key::F2);
    current.buttons[L3] = isKeyDown(Key::F3);
    current.buttons[R3] = isKeyDown(Key::F4);

    // Left wins over Right, Up over Down.
    float x = isKeyDown(Key::Left) ? -1.0f : isKeyDown(Key::Right) ? 1.0f : 0.0f;
    float y = isKeyDown(Key::Up) ? 1.0f : isKeyDown(Key::Down) ? -1.0f : 0.0f;
    current.dPad = current.leftStick = current.rightStick = vec2f{x, y};

    // Held states, so `incoming` keeps them: a button stays down through polls with no new event,
    // unlike the wheel counts, which are cleared once copied.
    current.mouseLeft = incoming.mouseLeft;
    current.mouseRight = incoming.mouseRight;
    current.mousePosition = incoming.mousePosition;

    // Replaced, not added: notches the game did not pop since the last poll are dropped.
    current.wheelUpCount = incoming.wheelUpCount;
    incoming.wheelUpCount = 0;
    current.wheelDownCount = incoming.wheelDownCount;
    incoming.wheelDownCount = 0;
}

bool InputManager::popMouseWheelUp() {
    if (current.wheelUpCount <= 0)
        return false;
    current.wheelUpCount--;
    return true;
}

bool InputManager::popMouseWheelDown() {
    if (current.wheelDownCount <= 0)
        return false;
    current.wheelDownCount--;
    return true;
}
