// One frame of the picture: a top-down tile map through the orthographic map camera, letterboxed to
// 16:9 inside the window, with the interface over it in a 1280 x 720 space. Everything is drawn in
// painter's order (no depth test) with one shared unit quad and a handful of reused sprites whose
// texture, position, scale and rotation change between draws; nothing is allocated here.
// The passes in order: background, tiles with their flames, heat tints, inhabitants back to front,
// lumberjacks, burning runners, water bombers, smoke and rocket (CendrakEffects), interface
// (CendrakOverlay).
#include "engine/render/Renderer.h"
#include "game/Cendrak.h"

#include <cmath>

static const float wideAspect = 1.7777778f; // 16:9
static const float viewTilesWide = 21.0f;
static const float viewTilesHigh = 11.8125f; // 21 x 9/16
static const float halfDegreesToRadians = 0.017453292f / 2.0f;

void Cendrak::render() {
    Renderer& renderer = Renderer::renderer;
    renderer.scissor(0, 0, (int)windowWidth, (int)windowHeight);

    // The black background covers the whole window, letterbox bars included. Sending this frame's
    // map projection first keeps the very first frame from showing the white clear colour.
    tilesShader.bind();
    renderer.clear();
    tilesShader.sendMatrix4x4("projMat", mapWorld.getProjMat());
    backgroundSprite.render(mapWorld.getMVMat());
    renderer.enableDepthMask(false);
    renderer.enableDepthTest(false);

    const float letterboxX = letterbox();
    tilesShader.sendMatrix4x4("projMat", mapWorld.getProjMat());

    const VisibleRange range = computeVisibleRange();
    if (range.columnStart < range.columnEnd) {
        drawTiles(range);
        colorShader.bind();
        colorShader.sendMatrix4x4("projMat", mapWorld.getProjMat());
        drawTemperatures(range);
    } else {
        colorShader.bind();
        colorShader.sendMatrix4x4("projMat", mapWorld.getProjMat());
    }

    tilesShader.bind();
    tilesShader.sendMatrix4x4("projMat", mapWorld.getProjMat());
    drawInhabitants(range);
    drawBucherons();
    drawBurningBonshommes();

    tilesShader.bind();
    drawCanadairs();

    particleShader.bind();
    particleShader.sendMatrix4x4("projMat", mapWorld.getProjMat());
    drawSmokeAndRocket();

    drawOverlay(range, letterboxX);
}

// Clips drawing to the centred 16:9 view; returns its left edge in window pixels (0 unless the window
// is wider than 16:9). Offsets are whole pixels, halved towards zero.
float Cendrak::letterbox() {
    const int width = (int)windowWidth, height = (int)windowHeight;
    const int offsetY = (height - (int)viewHeight) / 2;
    const int offsetX = windowWidth / windowHeight > wideAspect ? (width - (int)viewWidth) / 2 : 0;
    Renderer::renderer.scissor(offsetX, offsetY, (int)(viewWidth + (float)offsetX), (int)(viewHeight + (float)offsetY));
    return (float)offsetX;
}

// Column by column, each from the top row down; a burning cell gets its flame over the tile. A tile
// type outside the six known ones draws nothing, so the cell stays black.
void Cendrak::drawTiles(const VisibleRange& range) {
    float* modelView = mapWorld.getMVMat();
    for (int x = range.columnStart; x < range.columnEnd; x++) {
        for (int y = range.rowEnd - 1; y >= range.rowStart; y--) {
            const unsigned cell = cellIndex({x, y});
            const unsigned type = (unsigned)tiles[cell];
            if (type > LaunchPadStriped)
                continue;
            tileSprite.position = {(float)x, (float)y, 0.0f};
            tileSprite.texture = &tileTextures[type];
            tileSprite.render(modelView);
            if (temperatures[cell] >= burningTemperature) {
                tileSprite.texture = &fireTextures[advanceFirePhase(cell)];
                tileSprite.render(modelView);
            }
        }
    }
}

// A heating cell reddens as it nears ignition (opaque at 1199); a cell cooled below the cold start
// value by water turns blue, a third opaque at the -2400 a drop sets. Anything else is left alone.
bool Cendrak::temperatureTint(int temperature, float* color) {
    if (temperature >= 1 && temperature < burningTemperature) {
        color[0] = 1.0f, color[1] = 0.0f, color[2] = 0.0f;
        color[3] = (float)temperature / 1200.0f;
        return true;
    }
    if (temperature >= wetTemperature && temperature < coldTemperature) {
        color[0] = 0.0f, color[1] = 0.0f, color[2] = 1.0f;
        color[3] = (float)(temperature + 1200) / -3600.0f;
        return true;
    }
    return false;
}

void Cendrak::drawTemperatures(const VisibleRange& range) {
    float* modelView = mapWorld.getMVMat();
    for (int x = range.columnStart; x < range.columnEnd; x++) {
        for (int y = range.rowStart; y < range.rowEnd; y++) {
            float color[4];
            if (!temperatureTint(temperatures[cellIndex({x, y})], color))
                continue;
            colorShader.sendVector4D("color", color);
            tileSprite.position = {(float)x, (float)y, 0.0f};
            tileSprite.render(modelView);
        }
    }
}

// The visible inhabitants come sorted by descending cell index, so each row is one run of the array;
// its length is the row's per-cell counts over the visible columns. Each run is sorted by the drawn y
// of the previous frame and drawn in that order.
void Cendrak::drawInhabitants(const VisibleRange& range) {
    unsigned visible = 0;
    sortBonshommesToDisplay({range.columnStart, range.rowStart}, {range.columnEnd, range.rowEnd}, visible);
    unsigned start = 0;
    for (int row = range.rowEnd - 1; row >= range.rowStart; row--) {
        unsigned end = start;
        for (int x = range.columnStart; x < range.columnEnd; x++)
            end += (unsigned)bonshommesPerCell[cellIndex({x, row})];
        // Counts that disagree with the array must not reach past the sorted entries.
        if (end > visible)
            end = visible;
        if (end == 0 || end == start)
            continue;
        quicksortBonshommesInCellByY(start, end - 1);
        for (unsigned i = start; i < end; i++) {
            setDisplayPosition(bonshommes[i]);
            drawBonhomme(bonshommes[i].displayPosition, bonshommes[i].armAngle,
                         bonhommeTextures[bodyKind(bonshommes[i].kind)]);
        }
        start = end;
    }
}

void Cendrak::drawBucherons() {
    for (unsigned i = 0; i < nbBucherons; i++) {
        setDisplayPosition(bucherons[i]);
        drawBonhomme(bucherons[i].displayPosition, bucherons[i].armAngle,
                     bonhommeTextures[bodyKind(bucherons[i].kind)]);
    }
}

void Cendrak::drawBurningBonshommes() {
    const int frame = advanceBurningPhase(frameDuration);
    for (unsigned i = 0; i < nbBurningBonshommes; i++) {
        const BurningBonhomme& b = burningBonshommes[i];
        drawBonhomme(b.position, b.armAngle, burningTextures[burningFrame(b.kind, frame)]);
    }
}

// A body a quarter tile wide and half a tile high with its feet on position, then two arms hanging
// from the shoulders, swung symmetrically outwards by a positive angle (degrees).
void Cendrak::drawBonhomme(vec2f position, float armAngle, Texture& body) {
    float* modelView = mapWorld.getMVMat();
    bonhommeSprite.texture = &body;
    bonhommeSprite.position = {position.x, position.y, 0.0f};
    bonhommeSprite.render(modelView);

    const float h = armAngle * halfDegreesToRadians;
    const float s = std::sin(h), c = std::cos(h);
    const float shoulderX = 0.0625f, shoulderY = 0.328125f; // 1/16 and 21/64 tile from the feet
    armSprite.rotation = {0.0f, 0.0f, -s, c};
    armSprite.position = {position.x - shoulderX, position.y + shoulderY, 0.0f};
    armSprite.render(modelView);
    armSprite.rotation = {0.0f, 0.0f, s, c};
    armSprite.position = {position.x + shoulderX, position.y + shoulderY, 0.0f};
    armSprite.render(modelView);
}

// Body image of an inhabitant kind: man, woman or lumberjack; an unknown kind looks like a man.
unsigned Cendrak::bodyKind(int kind) { return kind >= 0 && kind < 3 ? (unsigned)kind : 0u; }

// Where water bomber i is drawn: 28 steps per tile, plus a little for the tick time left over.
vec2f Cendrak::canadairPosition(const Canadair& canadair) const {
    const float progress = (float)canadair.stepCounter / 28.0f + 0.112f * stepRemainder;
    return {(float)canadair.cell.x + progress * (float)canadair.direction.x,
            (float)canadair.cell.y + progress * (float)canadair.direction.y};
}

// Image of a flight direction: up, left, right, else down.
unsigned Cendrak::canadairImage(vec2i direction) {
    if (direction.y == 1)
        return 2;
    if (direction.x == -1)
        return 0;
    if (direction.x == 1)
        return 1;
    return 3;
}

// The engine of a bomber near the view centre is loud, one far away faint: 12.047149 is the distance
// from the centre of the 21 x 11.8125 view to its corner, in tiles.
float Cendrak::planeVolume(vec2f position) const {
    const float dx = position.x - (cameraTarget.x + viewTilesWide / 2.0f);
    const float dy = position.y - (cameraTarget.y + viewTilesHigh / 2.0f);
    const float distance = std::sqrt(dx * dx + dy * dy);
    float volume = (12.047149f / distance) / 5.0f;
    if (!(volume >= 0.05f))
        volume = 0.05f;
    if (volume > 0.7f)
        volume = 0.7f;
    return volume;
}

void Cendrak::drawCanadairs() {
    float* modelView = mapWorld.getMVMat();
    for (unsigned i = 0; i < 4; i++) {
        const Canadair& canadair = canadairs[i];
        if (!canadair.flying)
            continue;
        const vec2f position = canadairPosition(canadair);
        tileSprite.position = {position.x, position.y, 0.0f};
        tileSprite.texture = &canadairTextures[canadairImage(canadair.direction)];
        tileSprite.render(modelView);
        setVoiceVolume(planeHandles[i], planeVolume(position));
    }
}
