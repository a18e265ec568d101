#pragma once
// What must hold of the game's state after every frame, whatever the player did: the per-cell
// inhabitant counts match the inhabitants standing there, counts stay within their arrays,
// temperatures within the range the fire and the water can produce, and everyone on the map.
#include "game/Cendrak.h"

#include <string>

// A cell below ignition gains at most 5 in one tick: 2 as an edge cell (fire beyond the map) and 1
// from each of its three neighbours on the map. Burning cells are never heated further.
constexpr int hottestTemperature = Cendrak::burningTemperature - 1 + 5;
// Burning runners bounce when they leave the map but are not pulled back: they may stand outside by
// one frame's run. The fastest runs 1.62 map units per second (405 ticks for a cell, the widest
// corner at a pace of 135, times 0.004), 0.054 in a frame clamped to 0.033 s; a walker drawn up to
// 0.007 past its cell's edge may burn there.
constexpr float runnerMargin = 0.062f;

// The first invariant that does not hold, described for a failure message; "" when all hold.
std::string brokenInvariant(const Cendrak& game);
