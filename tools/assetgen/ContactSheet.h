#pragma once
// A preview of the whole art set as the game shows it: a small map with grass, trees, burnt ground,
// fire, the launch pad with its rocket and smoke, people with their arms, water bombers and the
// player's marks, followed by every sprite on grass and on a burning tile. Sprites are drawn at their
// in-game size (1 tile = pixelsPerTile pixels, 61 at 1280 × 720) and resampled as mipmaps would.
#include "tools/assetgen/Canvas.h"

Canvas makeContactSheet(int pixelsPerTile = 61);

// The program's icon for desktop menus, 128 × 128: the rocket on its pad with fire closing in.
Canvas makeIcon();
