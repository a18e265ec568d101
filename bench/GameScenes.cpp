/*
 * Puts a game into a fixed state by resetting it, then writing its arrays directly. The crowd
 * scene starts from the populated map, then lays heat, launch state and smoke over it. Positions
 * and smoke follow from loop indices, with no random draw here.
 */
#include "bench/GameScenes.h"

#include <vector>

namespace GameScenes {

void populate(Cendrak& game, unsigned count) {
    game.reset();
    game.setMapScores(game.launchPadScores, game.launchPadPosition);
    std::vector<vec2i> open;
    for (int y = 0; y < (int)game.mapHeight; y++)
        for (int x = 0; x < (int)game.mapWidth; x++) {
            unsigned i = game.cellIndex({x, y});
            if (!game.isTileObstacle(i) && game.launchPadScores[i] > 0 &&
                game.launchPadScores[i] != Cendrak::unreachable)
                open.push_back({x, y});
        }
    // Past the last open cell the index wraps, so walkers share cells; with no open cell nobody is
    // added and the modulo never sees zero.
    for (unsigned k = 0; k < count && !open.empty(); k++) {
        game.addBonhomme();
        Cendrak::Bonhomme& b = game.bonshommes[game.nbBonshommes - 1];
        // The per-cell count follows the walker: taken off before b.cell is overwritten, added
        // back after.
        game.bonshommesPerCell[game.cellIndex(b.cell)]--;
        b.cell = open[k % open.size()];
        b.displayPosition = {(float)b.cell.x, (float)b.cell.y + 0.5f};
        b.tickCounter = (int)(k % (unsigned)b.ticksPerCell);
        game.bonshommesPerCell[game.cellIndex(b.cell)]++;
    }
}

void burnWholeMap(Cendrak& game) {
    game.reset();
    for (unsigned i = 0; i < game.mapWidth * game.mapHeight; i++)
        game.temperatures[i] = Cendrak::burningTemperature;
}

void crowdInFire(Cendrak& game) {
    populate(game, Cendrak::maxBonshommes);
    for (unsigned i = 0; i < game.mapWidth * game.mapHeight; i++) {
        const bool tree = game.tiles[i] == Cendrak::Tree || game.tiles[i] == Cendrak::BurntTree;
        game.temperatures[i] = tree ? Cendrak::burningTemperature : 600;
    }
    // Launched but still on the pad: smoke is drawn, nobody is saved or heads for the pad any more.
    game.rocketLaunched = true;
    game.rocketTimer = 0;
    game.smokeAccumulator = 0;
    // Puffs born evenly over their 2.5 s of life, around the rocket's foot as it emits them.
    for (unsigned k = 0; k < Cendrak::maxSmokePuffs; k++) {
        SmokePuff& puff = game.smokePuffs[k];
        // Puff 0 is born now, later indices earlier: of 128, puff 64 is 1.25 s old.
        puff.birthTime = game.gameTime - 2.5f * (float)k / (float)Cendrak::maxSmokePuffs;
        puff.position = {game.rocketSprite.position.x, game.rocketSprite.position.y};
        const float angle = 0.7f * (float)k;
        // The angle's fraction spreads x from -0.3 up to 0.3: k = 3 gives 2.1, hence -0.24.
        puff.direction = {0.6f * (angle - (float)(int)angle) - 0.3f, -1.0f};
        puff.angle = (float)(k * 37 % 359);
    }
}

} // namespace GameScenes
