// The built-in map, the start of a new game, the game's own generator and the per-cell queries.
#include "game/Cendrak.h"

#include <cstdlib>
#include <ctime>

// The left shift is done in int, so bits pushed past the sixteenth survive until the cast drops
// them, and the right shift brings them back at the bottom: 0x8001 rotated by 1 gives 0x0003.
static uint16_t rotl16(uint16_t value, unsigned bits) { return (uint16_t)((value << bits) | (value >> (16 - bits))); }

// The result is the plain sum of the two old words (0 to 131070): callers reduce it with a modulus,
// and a walker's generator is seeded from its low and high halves.
uint32_t Cendrak::nextRandom(RandomState& state) {
    // Widened before adding so that the carry out of 16 bits is kept. A state of two zero words
    // would stay zero for good, so a seed needs at least one non-zero word.
    uint32_t result = (uint32_t)state.s0 + state.s1;
    // Taken from both old words, so it has to come before s0 is overwritten.
    uint16_t t = state.s0 ^ state.s1;
    state.s0 = rotl16(state.s0, 6) ^ t ^ (uint16_t)(t << 4);
    state.s1 = rotl16(t, 9);
    return result;
}

// Works before the first allocation and twice in a row, since delete[] accepts null. Clearing the
// pointers and the size makes the next defaultMap allocate again.
void Cendrak::releaseCellArrays() {
    delete[] tiles;
    delete[] temperatures;
    delete[] fireAnimationPhases;
    delete[] bonshommesPerCell;
    delete[] launchPadScores;
    delete[] axeScores;
    delete[] markers;
    delete[] treeHealth;
    delete[] scoreFrontiers[0];
    delete[] scoreFrontiers[1];
    tiles = nullptr;
    temperatures = nullptr;
    fireAnimationPhases = nullptr;
    bonshommesPerCell = nullptr;
    launchPadScores = nullptr;
    axeScores = nullptr;
    markers = nullptr;
    treeHealth = nullptr;
    scoreFrontiers[0] = scoreFrontiers[1] = nullptr;
    mapWidth = mapHeight = 0;
}

void Cendrak::defaultMap() {
    randomState = {1986, 0}; // the initial fires are the same in every game

    cameraEye = {-0.5f, -0.5f, 22.0f};
    cameraTarget = {-0.5f, -0.5f, 0.0f};
    cameraUp = {0.0f, 1.0f, 0.0f};

    // Allocated once for the built-in map; contents are written before they are read.
    if (mapWidth * mapHeight < mapCapacity || !tiles) {
        releaseCellArrays();
        tiles = new TileType[mapCapacity];
        temperatures = new int[mapCapacity];
        fireAnimationPhases = new float[mapCapacity];
        bonshommesPerCell = new int[mapCapacity];
        launchPadScores = new int[mapCapacity];
        axeScores = new int[mapCapacity];
        markers = new Marker[mapCapacity];
        treeHealth = new int[mapCapacity];
        // The parentheses zero both frontiers; the arrays above start with indeterminate contents.
        scoreFrontiers[0] = new vec2i[mapCapacity]();
        scoreFrontiers[1] = new vec2i[mapCapacity]();
    }
    mapWidth = 21;
    mapHeight = 10;
    const int width = (int)mapWidth, height = (int)mapHeight;

    // Grass with a border of trees, open at the top where the inhabitants arrive.
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++) {
            unsigned i = cellIndex({x, y});
            tiles[i] = Grass;
            temperatures[i] = coldTemperature;
            bonshommesPerCell[i] = 0;
            markers[i] = NoMarker;
            if (x == 0 || y == 0 || x == width - 1)
                tiles[i] = Tree;
        }

    // On the 21 x 10 map the centre is (14, 2), so the pad covers columns 13 to 15 and rows 1 to
    // 3, clear of the border and of the wood from row 5 up.
    launchPadPosition = {width / 2 + 4, 2};
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            tiles[cellIndex({launchPadPosition.x + dx, launchPadPosition.y + dy})] =
                (dx == 0 && dy == 0) ? LaunchPad : LaunchPadStriped;

    spawnPosition = {5, height - 1};

    // A wood over columns 7 to 19 and rows 5 to 9, which leaves the arrival cell in column 5 on
    // grass.
    if (width - 1 > 7)
        for (int x = 7; x <= width - 2; x++)
            for (int y = 5; y <= height - 1; y++)
                tiles[cellIndex({x, y})] = Tree;

    // Runs once all tiles are placed, so that the wood's trees get their health too.
    for (unsigned i = 0; i < mapWidth * mapHeight; i++)
        treeHealth[i] = tiles[i] == Tree ? 4 : 0;

    // Seeds only the C library's rand; the fires below draw from randomState and don't depend on
    // the clock.
    srand((unsigned)time(nullptr));

    // Up the left column, then up the right one: two draws in three light a border tree.
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            if (x == 0 || x == width - 1) {
                // The first draw is 1986 + 0, a multiple of 3, so the corner (0, 0) stays cold;
                // the second is 69490, remainder 1, and lights (0, 1).
                uint32_t r = nextRandom(randomState);
                if (r % 3 != 0)
                    temperatures[cellIndex({x, y})] = burningTemperature;
            }
}

void Cendrak::initFireTextureIndices() {
    srand((unsigned)time(nullptr));
    for (unsigned x = 0; x < mapWidth; x++)
        for (unsigned y = 0; y < mapHeight; y++) {
            rand();
            int second = rand();
            // Gives 0.0 to 2.9, below the 3 at which advancePhase wraps, so each flame starts on a
            // valid frame.
            fireAnimationPhases[y * mapWidth + x] = (float)(second % 30) / 10.0f;
        }
}

// Old voices are stopped while their handles are still known, before new ones replace them. The
// map comes before the rocket's place and the flame phases, which need its pad position, size and
// arrays.
void Cendrak::reset() {
    stopVoice(fireHandle);
    stopVoice(crowdHandle);
    stopVoice(crowdHandle2);
    stopVoice(rocketHandle);
    for (int i = 0; i < 4; i++)
        stopVoice(waterHandles[i]);
    for (int i = 0; i < 4; i++)
        stopVoice(planeHandles[i]);
    // Water and plane voices are started once here; launchCanadair and flyCanadairs then only
    // pause and resume them.
    for (int i = 0; i < 4; i++)
        waterHandles[i] = playSound(waterSound, -0.5f, true);
    for (int i = 0; i < 4; i++)
        planeHandles[i] = playSound(planeSound, -0.5f, true);
    for (int i = 0; i < 8; i++)
        stopVoice(screamHandles[i]);
    screamCooldown = 2.0f;

    defaultMap();

    rocketSprite.position.x = (float)launchPadPosition.x;
    rocketSprite.position.y = (float)launchPadPosition.y - 1.25f;
    initFireTextureIndices();

    tool = 0;
    pressedCellIndex = -1;
    draggedCellIndex = -1;
    nbSaved = 0;
    nbBurned = 0;
    roundScored = false;
    bestBeaten = false;
    axeAiming = false;
    leftButtonHeld = false;
    rightButtonHeld = false;

    nbBonshommes = 0;
    nbBucherons = 0;
    nbBucheronsLeft = maxBucherons;
    nbBurningBonshommes = 0;
    spawnCountdown = 18;
    for (Bonhomme& bonhomme : bonshommes)
        bonhomme.direction = bonhomme.previousDirection = {0, -1};
    for (Canadair& canadair : canadairs) {
        canadair.flying = false;
        canadair.water = 4;
    }
    // Puts every puff's age far past its lifetime, so drawSmokePuff skips it until it is given a
    // new birth time.
    for (SmokePuff& puff : smokePuffs)
        puff.birthTime = -10000.0f;
    rocketFlying = false;
    rocketLaunched = false;
    smokeAccumulator = 0.0f;

    unsigned burning = 0;
    for (unsigned i = 0; i < mapWidth * mapHeight; i++)
        if (temperatures[i] >= burningTemperature)
            burning++;
    fireHandle = playSound(fireSound, -1.0f, false);
    // A starting level, such as 14 burning cells of 210 giving 0.067, which updateLoopVolumes
    // later replaces with one based on the cells in view.
    setVoiceVolume(fireHandle, (float)burning / (float)(mapWidth * mapHeight));
    crowdHandle = playSound(crowdSound, -1.0f, false);
    setVoiceVolume(crowdHandle, 0.0f);
    crowdHandle2 = playSound(crowdSound2, -1.0f, false);
    setVoiceVolume(crowdHandle2, 0.0f);
}

// Depends on the current temperature as well as the tile, so open grass blocks while it burns and
// opens again once drenched.
bool Cendrak::isTileObstacle(unsigned index) const {
    return obstacleTiles[tiles[index]] || temperatures[index] > burningTemperature - 1;
}

Cendrak::TileType Cendrak::getBurntVersion(TileType tile) {
    switch (tile) {
    case Grass: return BurntGrass;
    case Tree: return BurntTree;
    // Other tiles, the launch pad and already burnt ones included, come back unchanged, so a
    // second call does no harm.
    default: return tile;
    }
}
