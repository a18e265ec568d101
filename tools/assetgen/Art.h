#pragma once
// The game's drawings. Every image is drawn in tile units (one map tile = 1 unit, y upwards), so that
// outlines, shadows and light agree between sprites of different image sizes: a one-pixel outline at
// 61 pixels per tile is about 0.016 units. Light comes from the top-left, shadows fall bottom-right.
#include "tools/assetgen/Canvas.h"

#include <string>
#include <vector>

namespace palette {
inline const Rgba grassDark = hexColor(0x4E8A3A), grass = hexColor(0x5FA046), grassLight = hexColor(0x7DBB5A);
inline const Rgba crownDark = hexColor(0x2F6B2E), crown = hexColor(0x3E8A3A), trunk = hexColor(0x5B3A21);
inline const Rgba burnt = hexColor(0x3B3631), ash = hexColor(0x6E675F), ember = hexColor(0x8A3A1A);
inline const Rgba charred = hexColor(0x2A2523);
inline const Rgba concrete = hexColor(0x9EA3A8), concreteDark = hexColor(0x7F858B);
inline const Rgba hazard = hexColor(0xF2C230), hazardDark = hexColor(0x26272B);
inline const Rgba fireCore = hexColor(0xFFF3B0), fireYellow = hexColor(0xFFB02E), fireOrange = hexColor(0xF0521E),
                  fireEdge = hexColor(0x8E1C10);
inline const Rgba planeBody = hexColor(0xF6D23A), red = hexColor(0xD8352A), rocketWhite = hexColor(0xF4F4F0);
inline const Rgba smokeLight = hexColor(0xD9D9D9), smokeDark = hexColor(0x9A9A9A);
inline const Rgba skin = hexColor(0xF1C29A), skinShade = hexColor(0xC68A5E);
inline const Rgba manShirt = hexColor(0x3F6FB5), dress = hexColor(0xB5406F);
inline const Rgba checkRed = hexColor(0xC0392B), checkBlack = hexColor(0x2B2B2B), helmet = hexColor(0xF2C230);
inline const Rgba white = hexColor(0xFFFFFF), outline = hexColor(0x1E1A17);
} // namespace palette

// Outline width of characters and props: about one screen pixel at 61 pixels per tile.
inline constexpr float outlineWidth = 0.017f;

// Tiles: 128 × 128, opaque, seamless where the ground continues into the next tile.
Canvas makeGrass();
Canvas makeBurntGrass();
Canvas makeTree();
Canvas makeBurntTree();
Canvas makeLaunchPad();
Canvas makeLaunchPadStriped();

// Effects: fire frames 0..2 (128 × 128, transparent around the flames), the smoke puff, the rocket.
Canvas makeFire(int frame);
Canvas makeSmoke();
Canvas makeRocket();

// People: bodies 64 × 128 (a quarter by half a tile, feet at the bottom centre), the arm 32 × 128.
enum class Person { Man, Woman, Lumberjack };
Canvas makePerson(Person person);
Canvas makeBurningPerson(Person person, int frame);
Canvas makeArm();

// The water bomber seen from above with its nose along `heading` (radians, 0 = to the right).
Canvas makeCanadair(float heading);

// Interface marks drawn on the map.
Canvas makeSelector();
Canvas makeAxeMark();
Canvas makeArrow(float heading);

// Cursors: 32 × 32 in pixel units, with the hot spot in pixels from the top-left corner.
struct CursorArt {
    std::string file;
    Canvas image;
    int hotX, hotY;
};
std::vector<CursorArt> makeCursors();

// The images with their file names, in the game's load order.
struct NamedImage {
    std::string file;
    Canvas image;
};
std::vector<NamedImage> makeTextures();
