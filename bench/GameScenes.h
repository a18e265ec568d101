#pragma once
// Game states the benchmarks start from, built through the game's own calls so that they are states
// the game can be in. Each call starts a new game (reset) first.
#include "game/Cendrak.h"

namespace GameScenes {

// `count` inhabitants spread over every cell from which the pad can be reached, each as if it had
// just arrived there from above, their walks out of step. The start fires burn on the border
// columns and need thousands of ticks to reach a walker.
void populate(Cendrak& game, unsigned count);

// Every cell burning, nobody on the map.
void burnWholeMap(Cendrak& game);

// The heaviest picture the game draws: 1024 inhabitants walking, fire on every tree, every open
// cell heated half-way to ignition (tinted red), and the rocket launched with all 128 smoke puffs in
// flight (it stays on the pad for four seconds). The open
// cells start at 600 so that no walker's cell catches fire within `ticks` ticks (at most four
// burning neighbours heat a cell by 4 per tick): keep ticks at 140 or below.
void crowdInFire(Cendrak& game);
constexpr int crowdInFireTicks = 140;

} // namespace GameScenes
