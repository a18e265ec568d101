/*
 * Reads a game's state without changing it and returns text for the first broken rule it meets, or
 * an empty string. Three passes run in turn, over the counts, the cells and the burning runners,
 * and a pass that reports ends the check. The order matters: the later passes use the map size and
 * the counts as loop bounds and indexes, so these must first have been held against their
 * capacities.
 */
#include "tests/soak/GameInvariants.h"

#include <sstream>
#include <vector>

namespace {

std::string describe(const char* what, unsigned index, vec2i cell) {
    std::ostringstream out;
    out << what << " " << index << " at cell (" << cell.x << ", " << cell.y << ")";
    return out.str();
}

bool isTree(Cendrak::TileType tile) { return tile == Cendrak::Tree || tile == Cendrak::BurntTree; }

// The number of lumberjacks out is bounded in two steps: by nbBucheronsLeft, itself at most
// maxBucherons. brokenCells relies on this when it walks bucherons.
std::string brokenCounts(const Cendrak& game) {
    std::ostringstream out;
    if (game.mapWidth * game.mapHeight > Cendrak::mapCapacity)
        out << "map of " << game.mapWidth << " x " << game.mapHeight << " cells";
    else if (game.nbBonshommes > Cendrak::maxBonshommes)
        out << game.nbBonshommes << " inhabitants";
    else if (game.nbBucheronsLeft > Cendrak::maxBucherons)
        out << "a crew of " << game.nbBucheronsLeft << " lumberjacks";
    else if (game.nbBucherons > game.nbBucheronsLeft)
        out << game.nbBucherons << " lumberjacks out of a crew of " << game.nbBucheronsLeft;
    else if (game.nbBurningBonshommes > Cendrak::maxBurningBonshommes)
        out << game.nbBurningBonshommes << " burning runners";
    // The loop condition stops at the first report, so two messages never run together.
    for (unsigned i = 0; i < 4 && out.str().empty(); i++) {
        const Canadair& c = game.canadairs[i];
        // A bomber leaves only with the water for its whole line and spends it cell by cell.
        if (c.water > 4 || c.nbDropCells > c.water)
            out << "water bomber " << i << " holds " << c.water << " with " << c.nbDropCells << " cells to drench";
    }
    return out.str();
}

std::string brokenCells(const Cendrak& game) {
    const unsigned cells = game.mapWidth * game.mapHeight;
    // Recounted from the inhabitants' own positions, to set against the tallies in
    // bonshommesPerCell.
    std::vector<int> standing(cells, 0);
    for (unsigned i = 0; i < game.nbBonshommes; i++) {
        const vec2i cell = game.bonshommes[i].cell;
        // Must come before cellIndex: a cell off the map has no entry of its own in tiles or
        // standing.
        if (!game.isOnMap(cell))
            return describe("inhabitant", i, cell) + ", off the map";
        if (isTree(game.tiles[game.cellIndex(cell)]))
            return describe("inhabitant", i, cell) + ", in a tree";
        standing[game.cellIndex(cell)]++;
    }
    for (unsigned i = 0; i < game.nbBucherons; i++) {
        const vec2i cell = game.bucherons[i].cell;
        if (!game.isOnMap(cell))
            return describe("lumberjack", i, cell) + ", off the map";
        const unsigned index = game.cellIndex(cell);
        // Unlike an inhabitant, a lumberjack may stand in a tree, provided its cell carries the
        // Axe marker.
        if (isTree(game.tiles[index]) && game.markers[index] != Cendrak::Axe)
            return describe("lumberjack", i, cell) + ", in a tree nobody marked";
    }
    for (unsigned i = 0; i < cells; i++) {
        // Row by row: on a map 20 wide, index 45 is column 45 % 20 = 5, row 45 / 20 = 2.
        const vec2i cell = {(int)(i % game.mapWidth), (int)(i / game.mapWidth)};
        std::ostringstream out;
        if (game.bonshommesPerCell[i] != standing[i])
            out << "cell (" << cell.x << ", " << cell.y << ") counts " << game.bonshommesPerCell[i] << " inhabitants, "
                << standing[i] << " stand there";
        else if (game.temperatures[i] < Cendrak::wetTemperature || game.temperatures[i] > hottestTemperature)
            out << "cell (" << cell.x << ", " << cell.y << ") at temperature " << game.temperatures[i];
        if (!out.str().empty())
            return out.str();
    }
    return "";
}

std::string brokenRunners(const Cendrak& game) {
    const float width = (float)game.mapWidth, height = (float)game.mapHeight;
    for (unsigned i = 0; i < game.nbBurningBonshommes; i++) {
        const vec2f p = game.burningBonshommes[i].position;
        // The bounce tests the position shifted by half a cell: the map spans [-0.5, size - 0.5).
        const float x = p.x + 0.5f, y = p.y + 0.5f;
        // Negating the accepted range also reports a NaN position, since comparisons with NaN are
        // false. On a map 20 wide, 19.55 shifts to 20.05 and passes, while 19.6 shifts to 20.1 and
        // exceeds 20.062.
        if (!(x >= -runnerMargin && x <= width + runnerMargin && y >= -runnerMargin && y <= height + runnerMargin)) {
            std::ostringstream out;
            out << "burning runner " << i << " at (" << p.x << ", " << p.y << "), off the map";
            return out.str();
        }
    }
    return "";
}

} // namespace

std::string brokenInvariant(const Cendrak& game) {
    std::string broken = brokenCounts(game);
    if (broken.empty())
        broken = brokenCells(game);
    if (broken.empty())
        broken = brokenRunners(game);
    return broken;
}
