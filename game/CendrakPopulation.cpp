// Who is on the map and what becomes of them: arrivals at the top edge, rescue on the pad centre,
// burning runners, the lumberjack crew and its chopping, and the rocket that ends the game.
// Cosmetic randomness (kinds, arm speeds, runners, smoke) comes from the runtime rand; every choice
// that shapes the game comes from the game's own generator.
#include "game/Cendrak.h"

#include <cmath>
#include <cstdlib>

static bool sameCell(vec2i a, vec2i b) { return a.x == b.x && a.y == b.y; }

// A new walker's generator is seeded from one draw of the game's: the low and high halves of the sum.
static Cendrak::RandomState seedFrom(uint32_t r) { return {(uint16_t)(r % 65536), (uint16_t)(r / 65536)}; }

void Cendrak::stepArrivals() {
    spawnCountdown--;
    if (spawnCountdown == 0) {
        spawnCountdown = 18; // one arrival every 0.072 s of game time
        addBonhomme();
    }
}

void Cendrak::addBonhomme() {
    if (nbBonshommes > maxBonshommes - 1)
        return;
    Bonhomme& b = bonshommes[nbBonshommes];
    b.randomState = seedFrom(nextRandom(randomState));
    const int lane = (int)(nextRandom(b.randomState) % 255) - 127;
    b.lateralOffset = (int8_t)lane;
    b.cellStartPosition = {lane, 127}; // entering from the top edge, walking down
    b.cell = spawnPosition;
    b.displayPosition = {(float)b.cell.x + (float)lane / 255.0f, (float)b.cell.y + 127.0f / 255.0f};
    b.kind = rand() & 1;
    b.armSpeed = (float)(rand() % 30 + 500);
    b.ticksPerCell = (int)(nextRandom(b.randomState) % 80) + 120;
    b.ticksForCell = b.ticksPerCell;
    b.tickCounter = 0;
    b.armAngle = 60.0f;
    b.armDirection = 1.0f;
    b.direction = b.previousDirection = {0, -1};
    bonshommesPerCell[cellIndex(b.cell)]++;
    nbBonshommes++;
}

void Cendrak::addBucherons(unsigned count) {
    for (unsigned added = 0; added < count && nbBucherons < nbBucheronsLeft && nbBucherons < maxBucherons; added++) {
        Bonhomme& b = bucherons[nbBucherons];
        b.randomState = seedFrom(nextRandom(randomState));
        const int edge = (int)(nextRandom(b.randomState) % 255) - 127;
        b.cellStartPosition = {127, edge}; // entering from the right edge, walking left
        b.lateralOffset = (int8_t)-edge;
        b.cell = {launchPadPosition.x - 1, launchPadPosition.y};
        b.displayPosition = {(float)b.cell.x + 127.0f / 255.0f, (float)b.cell.y + (float)edge / 255.0f};
        b.kind = 2;
        b.armSpeed = 0.0f;
        b.ticksPerCell = b.ticksForCell = (int)(nextRandom(b.randomState) % 80) + 120;
        b.tickCounter = 0;
        b.armAngle = 60.0f;
        b.armDirection = 1.0f;
        b.direction = b.previousDirection = {-1, 0};
        nbBucherons++;
    }
}

void Cendrak::burnBonhomme(Bonhomme& b) {
    // With every runner slot taken the walker still burns and leaves, only without a runner.
    if (nbBurningBonshommes < maxBurningBonshommes) {
        BurningBonhomme& runner = burningBonshommes[nbBurningBonshommes];
        runner.position = b.displayPosition;
        const int r1 = rand(), r2 = rand();
        runner.direction = {(float)(r2 % 200 - 100) / 100.0f, (float)(r1 % 200 - 100) / 100.0f};
        runner.lifetime = (float)(rand() % 150) / 150.0f + 4.0f;
        runner.kind = b.kind;
        runner.speed = (float)b.ticksForCell * 0.004f;
        runner.armSpeed = 1.5f * b.armSpeed;
        runner.armAngle = b.armAngle;
        runner.armDirection = b.armDirection;
        nbBurningBonshommes++;
    }
    bonshommesPerCell[cellIndex(b.cell)]--;

    // At most one individual scream per second; the crowd loop carries the rest.
    if (screamCooldown >= 1.0f) {
        screamCooldown = 0.0f;
        const unsigned base = b.kind == 1 ? 4 : 0;
        uint32_t v = ++screamCounter;
        v ^= v << 10;
        v ^= v >> 9;
        const unsigned k = base + (v & 3);
        stopVoice(screamHandles[k]);
        screamHandles[k] = playSound(screamSounds[k], 0.8f, false);
    }
}

void Cendrak::saveBonhomme(Bonhomme& b) {
    nbSaved++;
    bonshommesPerCell[cellIndex(b.cell)]--;
}

void Cendrak::stepBonshommes() {
    unsigned removals[maxBonshommes];
    unsigned nbRemovals = 0;
    for (unsigned i = 0; i < nbBonshommes; i++) {
        Bonhomme& b = bonshommes[i];
        advance(b, launchPadScores, true);
        if (temperatures[cellIndex(b.cell)] > burningTemperature - 1) {
            burnBonhomme(b);
            nbBurned++;
            removals[nbRemovals++] = i;
        } else if (sameCell(b.cell, launchPadPosition) && !rocketLaunched) {
            saveBonhomme(b);
            removals[nbRemovals++] = i;
        }
    }
    removeRecords(bonshommes, nbBonshommes, removals, nbRemovals);
}

void Cendrak::stepBucherons() {
    unsigned removals[maxBucherons];
    unsigned nbRemovals = 0;
    for (unsigned i = 0; i < nbBucherons; i++) {
        Bonhomme& b = bucherons[i];
        const vec2i old = b.cell;
        b.tickCounter++;
        if (b.tickCounter >= b.ticksForCell)
            moveToNextCell(b, axeScores, false);
        const bool moved = !sameCell(b.cell, old);
        const unsigned here = cellIndex(b.cell);

        if (moved && axeScores[here] == 0) {
            b.ticksForCell = 200; // arrived at a target: the first chop
        } else if (!moved && axeScores[here] == 0) {
            // A chop lasts 199 ticks, with the axe heard half-way.
            if (b.tickCounter == 100 || b.tickCounter == 0) {
                axeHandle = playSound(axeSound, -1.0f, false);
                setVoiceVolume(axeHandle, 1.5f);
            }
            if (b.tickCounter > 198) {
                treeHealth[here]--;
                if (treeHealth[here] > 0) {
                    b.ticksForCell = 200;
                    b.tickCounter = 0;
                } else {
                    // The tree falls; lumberjacks still to move this tick already see the new field.
                    tiles[here] = Grass;
                    markers[here] = NoMarker;
                    setMapScoresForMarker(axeScores, Axe);
                    chooseDirection(b, axeScores);
                    b.tickCounter = 0;
                    b.ticksForCell = b.ticksPerCell;
                }
            }
        }

        if (temperatures[here] > burningTemperature - 1) {
            burnBonhomme(b);
            bonshommesPerCell[here]++; // lumberjacks are not counted in the cells
            nbBucheronsLeft--;         // the crew is one smaller for the rest of the game
            removals[nbRemovals++] = i;
        } else if (sameCell(b.cell, launchPadPosition) && axeScores[here] == 0 && !rocketLaunched) {
            // Home, but only on the way back: while a tree is marked the axe field leads away from the
            // pad, and a lumberjack crossing it on the way out walks on. May be sent out again.
            removals[nbRemovals++] = i;
        }
    }
    removeRecords(bucherons, nbBucherons, removals, nbRemovals);

    // A corner allotted no ticks would stall the chopping logic: start the cell afresh.
    for (unsigned i = 0; i < nbBucherons; i++) {
        Bonhomme& b = bucherons[i];
        if (b.ticksForCell == 0) {
            chooseDirection(b, axeScores);
            b.tickCounter = 0;
            b.ticksForCell = b.ticksPerCell;
        }
    }
}

void Cendrak::updateBurningBonshommes(float seconds) {
    unsigned removals[maxBurningBonshommes];
    unsigned nbRemovals = 0;
    for (unsigned i = 0; i < nbBurningBonshommes; i++) {
        BurningBonhomme& r = burningBonshommes[i];
        if (r.lifetime < 1.0f) {
            r.armAngle = 150.0f; // arms up for the last second, standing
        } else {
            r.position.x += r.direction.x * r.speed * seconds;
            r.position.y += r.direction.y * r.speed * seconds;
            // Turned around only while heading further out: after a long frame out and a short one
            // back a runner is still outside, and turning it again would walk it off the map.
            const float x = r.position.x + 0.5f, y = r.position.y + 0.5f;
            if ((x < 0.0f && r.direction.x < 0.0f) || (x >= (float)mapWidth && r.direction.x > 0.0f) ||
                (y < 0.0f && r.direction.y < 0.0f) || (y >= (float)mapHeight && r.direction.y > 0.0f))
                r.direction = {-r.direction.x, -r.direction.y};
            swingArm(r.armAngle, r.armDirection, r.armSpeed, seconds);
        }
        r.lifetime -= seconds;
        if (r.lifetime <= 0.0f)
            removals[nbRemovals++] = i;
    }
    removeRecords(burningBonshommes, nbBurningBonshommes, removals, nbRemovals);
}

// Igniting: four seconds of smoke on the pad. Flying: smoke from the nozzle and a climb of 5 tiles
// per second, for ever. One puff per 0.05 s in both phases.
void Cendrak::updateRocket(float seconds) {
    vec3f& rocket = rocketSprite.position;
    if (rocketLaunched && !rocketFlying) {
        smokeAccumulator += seconds;
        rocketTimer += seconds;
        while (smokeAccumulator > 0.05f) {
            emitSmokePuff({rocket.x, rocket.y});
            smokeAccumulator -= 0.05f;
        }
        if (rocketTimer >= 4.0f)
            rocketFlying = true;
    } else if (rocketFlying) {
        smokeAccumulator += seconds;
        while (smokeAccumulator > 0.05f) {
            emitSmokePuff({rocket.x, rocket.y + 0.5f});
            smokeAccumulator -= 0.05f;
        }
        rocket.y += 5.0f * seconds;
    }
}

void Cendrak::emitSmokePuff(vec2f position) {
    for (SmokePuff& puff : smokePuffs) {
        if (gameTime - puff.birthTime < 2.5f)
            continue;
        puff.birthTime = gameTime;
        puff.position = position;
        // Downwards and somewhat to the right on average.
        const float x = (float)(rand() % 200) / 100.0f - 0.5f;
        const float y = -((float)(rand() % 200) / 100.0f);
        const float length = std::sqrt(x * x + y * y);
        puff.direction = length > 0.0f ? vec2f{x / length, y / length} : vec2f{0.0f, -1.0f};
        puff.angle = (float)(rand() % 359);
        return;
    }
}
