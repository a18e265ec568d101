#include "game/Cendrak.h"

void ClientWindowEventHandler::onResize(int width, int height) { client->onResize(width, height); }

Cendrak::Cendrak() { client = this; }

bool Cendrak::init() { return true; }

void Cendrak::onResize(int, int) {}

void Cendrak::prepare(float) {}

void Cendrak::render() {}
