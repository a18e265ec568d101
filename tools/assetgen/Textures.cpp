/*
 * Builds the full list of named images that the tool's main writes into the data folder. Each
 * entry pairs a file name with a canvas drawn elsewhere, and sprites pass through a border fade on
 * the way into the list. The ground, tree and launch pad tiles skip that fade because they are
 * opaque up to their edges and must meet their neighbours without a gap.
 */
#include "tools/assetgen/Art.h"

#include <algorithm>

namespace {

// 1 × 1 canvas of one colour.
Canvas pixel(Rgba colour) {
    Canvas canvas(1, 1, 1, 1);
    canvas.fill(colour);
    return canvas;
}

// Fades alpha to zero over the outermost pixels of a sprite, so that texture filtering and the
// mirrored wrap never pull a visible edge in from the other side.
Canvas clearBorder(Canvas canvas) {
    const int band = 2; // pixels
    for (int row = 0; row < canvas.height; ++row)
        for (int column = 0; column < canvas.width; ++column) {
            // Steps to the nearest edge, 0 on the outermost pixels: in a 128-wide canvas, column
            // 127 gives 0 and column 126 gives 1.
            int distance =
                std::min(std::min(row, canvas.height - 1 - row), std::min(column, canvas.width - 1 - column));
            if (distance >= band)
                continue;
            // With a band of 2, the outer ring is multiplied by 0 and the next by 0.5.
            float keep = float(distance) / band;
            Rgba& p = canvas.pixels[size_t(row) * canvas.width + column];
            // Colour is scaled together with alpha, so their ratio stays the same.
            p = {p.r * keep, p.g * keep, p.b * keep, p.a * keep};
        }
    return canvas;
}

} // namespace

std::vector<NamedImage> makeTextures() {
    const float pi = 3.14159265f;
    std::vector<NamedImage> t;
    // The ending picks the format: writeImage sends ".bmp" to the BMP writer and other names to
    // PNG. A 1 × 1 canvas is all border, so clearBorder would erase it.
    t.push_back({"blackpixel.bmp", pixel(hexColor(0x000000))});
    t.push_back({"whitepixel.png", pixel(hexColor(0xFFFFFF))});
    t.push_back({"selector.png", clearBorder(makeSelector())});
    t.push_back({"selectorAxe.png", clearBorder(makeAxeMark())});
    // Angles are in radians: 0 points right, pi / 2 up.
    t.push_back({"arrowLeft.png", clearBorder(makeArrow(pi))});
    t.push_back({"arrowRight.png", clearBorder(makeArrow(0))});
    t.push_back({"arrowUp.png", clearBorder(makeArrow(pi / 2))});
    t.push_back({"arrowDown.png", clearBorder(makeArrow(-pi / 2))});
    t.push_back({"bonhomme.png", clearBorder(makePerson(Person::Man))});
    t.push_back({"madame.png", clearBorder(makePerson(Person::Woman))});
    t.push_back({"bucheron.png", clearBorder(makePerson(Person::Lumberjack))});
    t.push_back({"bras.png", clearBorder(makeArm())});
    t.push_back({"canadairLeft.png", clearBorder(makeCanadair(pi))});
    t.push_back({"canadairRight.png", clearBorder(makeCanadair(0))});
    t.push_back({"canadairUp.png", clearBorder(makeCanadair(pi / 2))});
    t.push_back({"canadairDown.png", clearBorder(makeCanadair(-pi / 2))});
    t.push_back({"rocket_1024.png", clearBorder(makeRocket())});
    t.push_back({"smoke.png", clearBorder(makeSmoke())});
    t.push_back({"grass.png", makeGrass()});
    t.push_back({"burntGrass.png", makeBurntGrass()});
    t.push_back({"tree.png", makeTree()});
    t.push_back({"burntTree.png", makeBurntTree()});
    t.push_back({"launchPad.png", makeLaunchPad()});
    t.push_back({"launchPadStriped.png", makeLaunchPadStriped()});
    // Frames are drawn from 0 but named from 1, so frame 0 becomes fire1.png.
    for (int frame = 0; frame < 3; ++frame)
        t.push_back({"fire" + std::to_string(frame + 1) + ".png", clearBorder(makeFire(frame))});
    for (int frame = 0; frame < 3; ++frame)
        t.push_back({"burningBonhomme" + std::to_string(frame + 1) + ".png",
                     clearBorder(makeBurningPerson(Person::Man, frame))});
    for (int frame = 0; frame < 3; ++frame)
        t.push_back({"burningMadame" + std::to_string(frame + 1) + ".png",
                     clearBorder(makeBurningPerson(Person::Woman, frame))});
    return t;
}
