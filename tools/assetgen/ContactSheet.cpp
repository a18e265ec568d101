#include "tools/assetgen/ContactSheet.h"

#include "tools/assetgen/Art.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

// Premultiplied bilinear sample at pixel coordinates (x, y), edges clamped.
Rgba sample(const Canvas& c, float x, float y) {
    x = std::clamp(x, 0.0f, float(c.width - 1));
    y = std::clamp(y, 0.0f, float(c.height - 1));
    int x0 = int(x), y0 = int(y);
    int x1 = std::min(x0 + 1, c.width - 1), y1 = std::min(y0 + 1, c.height - 1);
    float fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) { return c.pixels[size_t(j) * c.width + i]; };
    auto lerp = [](Rgba a, Rgba b, float t) {
        return Rgba{mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t), mixf(a.a, b.a, t)};
    };
    return lerp(lerp(at(x0, y0), at(x1, y0), fx), lerp(at(x0, y1), at(x1, y1), fx), fy);
}

// Draws image as the game's sprites do: a quad of `size` tile units at `position`, `anchor` a fraction
// of the quad, turned by `angle` radians about the position, with opacity `alpha`.
void place(Canvas& sheet, const Canvas& image, Vec2 position, Vec2 size, Vec2 anchor, float angle = 0,
           float alpha = 1) {
    float ppu = sheet.width / sheet.unitsX;
    int w = std::max(1, int(std::lround(size.x * ppu))), h = std::max(1, int(std::lround(size.y * ppu)));
    Canvas small = (w < image.width || h < image.height)
                       ? image.resized(std::min(w, image.width), std::min(h, image.height))
                       : image;
    float reach = (std::fabs(size.x) + std::fabs(size.y)) * 1.5f;
    int c0 = std::max(0, int((position.x - reach) * ppu)),
        c1 = std::min(sheet.width - 1, int((position.x + reach) * ppu));
    int r0 = std::max(0, int((sheet.unitsY - position.y - reach) * ppu)),
        r1 = std::min(sheet.height - 1, int((sheet.unitsY - position.y + reach) * ppu));
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column) {
            Vec2 local = rotate(sheet.centre(column, row) - position, -angle);
            float u = local.x / size.x + anchor.x, v = local.y / size.y + anchor.y;
            if (u < 0 || u > 1 || v < 0 || v > 1)
                continue;
            Rgba s = sample(small, u * small.width - 0.5f, (1 - v) * small.height - 0.5f);
            Rgba& d = sheet.pixels[size_t(row) * sheet.width + column];
            float a = s.a * alpha, keep = 1 - a;
            d = {s.r * alpha + d.r * keep, s.g * alpha + d.g * keep, s.b * alpha + d.b * keep, a + d.a * keep};
        }
}

struct Sprites {
    std::map<std::string, Canvas> byName;
    Sprites() {
        for (NamedImage& image : makeTextures())
            byName[image.file] = std::move(image.image);
    }
    const Canvas& operator[](const std::string& name) const { return byName.at(name); }
};

// Tile (x, y) is centred on (x, y), as in the game; the sheet starts half a tile left of and below tile (0, 0).
const Vec2 origin = {0.5f, 0.5f};

void tile(Canvas& sheet, const Canvas& image, float x, float y) {
    place(sheet, image, Vec2{x, y} + origin, {1, 1}, {0.5f, 0.5f});
}

// A walker as the game draws it: body, then both arms swung out by `armDegrees`.
void person(Canvas& sheet, const Sprites& s, const std::string& body, Vec2 feet, float armDegrees) {
    feet = feet + origin;
    place(sheet, s[body], feet, {0.25f, 0.5f}, {0.5f, 0});
    float a = armDegrees * 3.14159265f / 180;
    place(sheet, s["bras.png"], feet + Vec2{-0.0625f, 0.328125f}, {93.0f / 1024, 47.0f / 128}, {0.5f, 0.875f}, -a);
    place(sheet, s["bras.png"], feet + Vec2{0.0625f, 0.328125f}, {93.0f / 1024, 47.0f / 128}, {0.5f, 0.875f}, a);
}

} // namespace

Canvas makeContactSheet(int pixelsPerTile) {
    const int columns = 18, rows = 10;
    Canvas sheet(columns * pixelsPerTile, rows * pixelsPerTile, float(columns), float(rows));
    sheet.fill(hexColor(0x000000));
    Sprites s;

    // Map rows from the top (y = 9) down to y = 2. T tree, . grass, B burnt grass, b burnt tree,
    // F burning grass, G burning tree, S striped pad, P pad centre.
    const char* map[] = {
        "T.T..TTT..FFFFT.TT", "..T...T...FGGF..T.", "TT....B.b.FFGF....", "T..bBBBB....FF..T.",
        "...BbSSS......T...", "T.BBBSPS..T.....TT", "..T..SSS.T..TT....", "TT.....T...TTT...T",
    };
    int fireFrame = 0;
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < columns; ++x) {
            float y = 9.0f - r;
            char c = map[r][x];
            const char* ground = c == 'T' || c == 'G' ? "tree.png"
                                 : c == 'B'           ? "burntGrass.png"
                                 : c == 'b'           ? "burntTree.png"
                                 : c == 'S'           ? "launchPadStriped.png"
                                 : c == 'P'           ? "launchPad.png"
                                                      : "grass.png";
            tile(sheet, s[ground], float(x), y);
            if (c == 'F' || c == 'G')
                tile(sheet, s["fire" + std::to_string(fireFrame++ % 3 + 1) + ".png"], float(x), y);
        }
    // Player marks: arrows and an axe mark on grass, trees and fire; selectors.
    tile(sheet, s["arrowRight.png"], 8, 8);
    tile(sheet, s["arrowDown.png"], 9, 8);
    tile(sheet, s["arrowLeft.png"], 9, 7);
    tile(sheet, s["arrowUp.png"], 11, 9);
    tile(sheet, s["selectorAxe.png"], 0, 9);
    tile(sheet, s["selectorAxe.png"], 12, 7);
    tile(sheet, s["selector.png"], 2, 9);
    tile(sheet, s["selector.png"], 3, 9);
    tile(sheet, s["selector.png"], 13, 8);
    // Water bombers in the four directions over grass, one over the fire.
    tile(sheet, s["canadairLeft.png"], 14, 4);
    tile(sheet, s["canadairRight.png"], 15, 4);
    tile(sheet, s["canadairUp.png"], 16, 5);
    tile(sheet, s["canadairDown.png"], 17, 6);
    tile(sheet, s["canadairRight.png"], 12, 8);
    // People walking to the pad, and burning runners by the fire.
    person(sheet, s, "bonhomme.png", {1.8f, 6.7f}, 10);
    person(sheet, s, "madame.png", {2.2f, 6.8f}, -5);
    person(sheet, s, "bucheron.png", {2.6f, 6.6f}, 25);
    person(sheet, s, "bonhomme.png", {3.9f, 5.3f}, 0);
    person(sheet, s, "madame.png", {4.3f, 5.6f}, 15);
    person(sheet, s, "bucheron.png", {8.5f, 3.6f}, 40);
    person(sheet, s, "burningBonhomme1.png", {11.2f, 5.8f}, 50);
    person(sheet, s, "burningMadame2.png", {11.7f, 5.5f}, 35);
    person(sheet, s, "burningBonhomme3.png", {10.7f, 4.6f}, 60);
    // The rocket on its pad (foot 1.25 below the pad centre), with smoke behind and in front.
    const Vec2 pad = Vec2{6, 4} + origin;
    place(sheet, s["smoke.png"], pad + Vec2{-1.0f, -0.6f}, {2.2f, 2.2f}, {0.5f, 0.5f}, 0.5f, 0.9f);
    place(sheet, s["smoke.png"], pad + Vec2{1.2f, -1.0f}, {3.5f, 3.5f}, {0.5f, 0.5f}, 1.7f, 0.45f);
    place(sheet, s["rocket_1024.png"], pad - Vec2{0, 1.25f}, {3, 1195.0f / 256}, {0.5f, 0});
    place(sheet, s["smoke.png"], pad + Vec2{0.3f, -1.1f}, {1.3f, 1.3f}, {0.5f, 0.5f}, 2.5f, 1.0f);

    // Every sprite on grass (row y = 1) and on a burning tile (row y = 0).
    const char* lineup[] = {"selector.png",   "selectorAxe.png",  "arrowLeft.png",    "arrowRight.png",
                            "arrowUp.png",    "arrowDown.png",    "canadairLeft.png", "canadairRight.png",
                            "canadairUp.png", "canadairDown.png", "fire1.png",        "fire2.png",
                            "fire3.png",      "smoke.png"};
    for (int i = 0; i < columns; ++i) {
        tile(sheet, s["grass.png"], float(i), 1);
        tile(sheet, s[i % 2 ? "tree.png" : "grass.png"], float(i), 0);
        tile(sheet, s["fire" + std::to_string(i % 3 + 1) + ".png"], float(i), 0);
    }
    for (int i = 0; i < 14; ++i) {
        tile(sheet, s[lineup[i]], float(i), 1);
        tile(sheet, s[lineup[i]], float(i), 0);
    }
    const char* bodies[] = {"bonhomme.png",         "madame.png",           "bucheron.png",
                            "burningBonhomme1.png", "burningBonhomme2.png", "burningBonhomme3.png",
                            "burningMadame1.png",   "burningMadame2.png",   "burningMadame3.png"};
    for (int i = 0; i < 9; ++i) {
        float x = 13.6f + (i % 5) * 0.9f - (i < 5 ? 0 : 0.45f), y = i < 5 ? 0.75f : -0.25f;
        person(sheet, s, bodies[i], {x, y}, 20);
    }
    // The cursors at four times their size over grass, a red dot on each hot spot.
    std::vector<CursorArt> cursors = makeCursors();
    for (size_t i = 0; i < cursors.size(); ++i) {
        Vec2 corner = {14.6f + 1.1f * i, 9.9f};
        float size = 32.0f * 4 / pixelsPerTile;
        place(sheet, cursors[i].image, corner, {size, size}, {0, 1});
        Vec2 hot =
            corner + Vec2{(cursors[i].hotX + 0.5f) * 4 / pixelsPerTile, -(cursors[i].hotY + 0.5f) * 4 / pixelsPerTile};
        Canvas dot(4, 4, 1, 1);
        dot.fill(hexColor(0xFF0000));
        place(sheet, dot, hot, {3.0f / pixelsPerTile, 3.0f / pixelsPerTile}, {0.5f, 0.5f});
    }
    return sheet;
}

Canvas makeIcon() {
    // Two by two tiles at 64 pixels each: the rocket on its pad, fire closing in, a bomber overhead.
    Canvas icon(128, 128, 2, 2);
    icon.fill(hexColor(0x000000, 0));
    Sprites s;
    place(icon, s["launchPadStriped.png"], {1, 0.5f}, {2, 1}, {0.5f, 0.5f});
    place(icon, s["grass.png"], {0.5f, 1.5f}, {1, 1}, {0.5f, 0.5f});
    place(icon, s["tree.png"], {1.5f, 1.5f}, {1, 1}, {0.5f, 0.5f});
    place(icon, s["fire1.png"], {0.35f, 1.45f}, {0.9f, 0.9f}, {0.5f, 0.5f});
    place(icon, s["fire3.png"], {1.65f, 1.5f}, {0.9f, 0.9f}, {0.5f, 0.5f});
    place(icon, s["rocket_1024.png"], {1, 0.12f}, {1.1f, 1.71f}, {0.5f, 0});
    place(icon, s["canadairRight.png"], {0.45f, 0.55f}, {0.8f, 0.8f}, {0.5f, 0.5f});
    return icon;
}
