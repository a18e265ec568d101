// The interface over the map: the four water bomber gauges (1280 x 720 interface space), the cell
// under the mouse or the preview of the tool in use, the markers on the map, the saved count written
// on the rocket and, once the rocket has flown off, the two end-of-game lines centred in the 16:9 view.
// Text is laid out in pixels: the saved count when it changes, the end lines every frame. The end
// lines are drawn in window pixels straight to clip space, so they stay sharp at any window size.
#include "engine/assets/TextBuilder.h"
#include "engine/render/ObjectApp.h"
#include "game/Cendrak.h"
#include "game/CendrakText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

static const float gaugeLeft = 100.0f, gaugeTop = 700.0f, gaugeSpacing = 25.0f, gaugeHeight = 20.0f;
static const float gaugeUnitWidth = 50.0f; // interface units per cell of water
static const float refillStepsPerUnit = 250.0f;
static const float directionThreshold = 0.9f; // beyond it a preview uses the straight left/right/down image
static const float endOfGameHeight = 20.0f;   // the game is over once the rocket's foot is above this y

float Cendrak::gaugeWidth(const Canadair& canadair) {
    return ((float)canadair.water + (float)canadair.refillCounter / refillStepsPerUnit) * gaugeUnitWidth;
}

// Image for a direction in pixels or cells: 0 left, 1 right, 2 up, 3 down, the order of the water
// bomber images (arrows are the same plus one). Up is turned towards the direction unless it points
// nearly straight up. A zero direction faces up, unturned.
unsigned Cendrak::previewImage(float dx, float dy, Quaternion& rotation) {
    rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f))
        return 2;
    const float nx = dx / length, ny = dy / length;
    if (nx < -directionThreshold)
        return 0;
    if (nx > directionThreshold)
        return 1;
    if (ny < -directionThreshold)
        return 3;
    if (ny <= directionThreshold)
        rotation = Quaternion::fromTo({0.0f, 1.0f, 0.0f}, {nx, ny, 0.0f});
    return 2;
}

unsigned Cendrak::textToCodes(const char* text, unsigned* codes, unsigned capacity) {
    unsigned count = 0;
    for (; text[count] && count < capacity; count++)
        codes[count] = (unsigned char)text[count];
    return count;
}

void Cendrak::drawOverlay(const VisibleRange& range, float letterboxX) {
    drawGauges();
    drawToolPreview();
    drawMarkers(range);
    std::vector<MeshBuilder> meshes;
    drawSavedCount(meshes);
    smallTextMeshesUsed = 0;
    drawToolBand(meshes);
    if (rocketSprite.position.y > endOfGameHeight)
        drawEndOfGame(meshes, letterboxX);
    if (paused)
        drawPausedPicture(meshes);
    else if (helpShown)
        drawHelpCard(meshes);
}

// Dark blue while the bomber flies, light blue while it waits and refills; a full one is 200 units.
void Cendrak::drawGauges() {
    colorShader.bind();
    colorShader.sendMatrix4x4("projMat", uiWorld.getProjMat());
    for (unsigned i = 0; i < 4; i++) {
        float flying[4] = {42 / 255.0f, 82 / 255.0f, 137 / 255.0f, 1.0f};
        float waiting[4] = {79 / 255.0f, 152 / 255.0f, 255 / 255.0f, 1.0f};
        colorShader.sendVector4D("color", canadairs[i].flying ? flying : waiting);
        gaugeSprite.setScale(gaugeWidth(canadairs[i]), gaugeHeight, 1.0f);
        gaugeSprite.position = {gaugeLeft, gaugeTop - gaugeSpacing * (float)i, 2.0f};
        gaugeSprite.render(uiWorld.getMVMat());
    }
}

void Cendrak::drawCellImage(vec2i cell, Texture& texture) {
    tileSprite.position = {(float)cell.x, (float)cell.y, 0.0f};
    tileSprite.texture = &texture;
    tileSprite.render(mapWorld.getMVMat());
}

// The tiles shader still holds the map projection. Without a press the hovered cell is outlined;
// during one, the tool shows what the release would do.
void Cendrak::drawToolPreview() {
    tilesShader.bind();
    if (pressedCellIndex == -1) {
        if (hoveredCellIndex >= 0)
            drawCellImage({hoveredCellIndex % (int)mapWidth, hoveredCellIndex / (int)mapWidth}, selectorTexture);
        return;
    }
    if (tool == 0) {
        const int x0 = std::min(selectionStart.x, selectionEnd.x), x1 = std::max(selectionStart.x, selectionEnd.x);
        const int y0 = std::min(selectionStart.y, selectionEnd.y), y1 = std::max(selectionStart.y, selectionEnd.y);
        for (int x = x0; x <= x1; x++)
            for (int y = y0; y <= y1; y++)
                drawCellImage({x, y}, selectorTexture);
        // A single cell aims from its centre towards the mouse, as the launch does from the press.
        vec2i direction = {selectionEnd.x - selectionStart.x, selectionEnd.y - selectionStart.y};
        if (direction.x == 0 && direction.y == 0) {
            const vec2i centre = tileCenterToPixelPosition(selectionEnd);
            direction = {mousePixel.x - centre.x, mousePixel.y - centre.y};
        }
        drawTurnedImage(selectionEnd, direction, canadairTextures);
    } else if (tool == 2) {
        if (axeAiming)
            drawCellImage(selectionStart, markerTextures[Axe]);
    } else if (tool == 1) {
        if (sprayAiming) {
            const vec2i centre = tileCenterToPixelPosition(selectionStart);
            drawTurnedImage(selectionStart, {mousePixel.x - centre.x, mousePixel.y - centre.y},
                            &markerTextures[ArrowLeft]);
        }
    }
}

// images: left, right, up, down.
void Cendrak::drawTurnedImage(vec2i cell, vec2i direction, Texture* images) {
    Quaternion rotation;
    const unsigned image = previewImage((float)direction.x, (float)direction.y, rotation);
    tileSprite.rotation = rotation;
    drawCellImage(cell, images[image]);
    tileSprite.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
}

void Cendrak::drawMarkers(const VisibleRange& range) {
    for (int x = range.columnStart; x < range.columnEnd; x++)
        for (int y = range.rowStart; y < range.rowEnd; y++) {
            const unsigned marker = (unsigned)markers[cellIndex({x, y})];
            if (marker < NoMarker)
                drawCellImage({x, y}, markerTextures[marker]);
        }
}

// Sends the first page's mesh of a layout; false when the layout produced nothing to draw.
static bool sendFirstMesh(std::vector<MeshBuilder>& meshes, GPUMesh& mesh) {
    if (meshes.empty() || meshes[0].indices.size() < 3)
        return false;
    MeshBuilder& text = meshes[0];
    mesh.sendToGPU(text.vertices.data(), text.getVertexCount(), text.indices.data(),
                   (unsigned)text.indices.size() / 3 * 3, text.layout);
    return true;
}

static Texture* firstAtlasPage(FontInfo& font) { return font.pages.empty() ? nullptr : &font.pages[0]; }

// Black figures in the 30-pixel digits font, one pixel for 1/64 tile, starting half a tile left of
// the rocket's axis, 2.95 tiles above its foot.
void Cendrak::drawSavedCount(std::vector<MeshBuilder>& meshes) {
    digitsFont.prepareForRender();
    const SavedCountLayout wanted = {(int64_t)nbSaved, windowWidth, digitsFont.tableChanges, false};
    SavedCountLayout& laidOut = savedCountLayout;
    if (wanted.saved != laidOut.saved || wanted.boxWidth != laidOut.boxWidth ||
        wanted.tableChanges != laidOut.tableChanges) {
        char text[16];
        unsigned codes[16];
        std::snprintf(text, sizeof text, "%d", (int)nbSaved);
        const unsigned count = textToCodes(text, codes, 16);
        TextBuilder::TextBox box = {(int)windowWidth, 0, &digitsFont, {0.0f, 0.0f, 0.0f}, 5};
        TextBuilder::build(codes, count, box, meshes);
        laidOut = wanted;
        laidOut.drawable = sendFirstMesh(meshes, savedCountTextMesh);
    }
    if (!laidOut.drawable)
        return;

    fixedTextShader.bind();
    fixedTextShader.sendMatrix4x4("projMat", mapWorld.getProjMat());
    const vec3f& rocket = rocketSprite.position;
    ObjectApp label(rocket.x - 0.5f, rocket.y + 2.95f, rocket.z, &savedCountTextMesh, firstAtlasPage(digitsFont));
    label.setScale(1.0f / 64.0f, 1.0f / 64.0f, 0.0f);
    label.render(mapWorld.getMVMat());
}

// Lays out one white line centred over the view's width and draws it with the layout's origin at the
// view's left edge and window row y (pixels from the bottom), one layout pixel per window pixel. The
// box's top is two font sizes up, so the baseline lies one font size above y.
void Cendrak::drawMessageLine(std::vector<MeshBuilder>& meshes, const unsigned* codes, unsigned count,
                              TextLineMesh& line, float letterboxX, float y) {
    drawTextLine(meshes, messageFont, line, codes, count, letterboxX, y, viewWidth, 4);
}

// One white line of font in a box width pixels wide whose left edge is at window pixel x, with the
// rule's alignment (4 centred, 0 from the left); y as for drawMessageLine.
void Cendrak::drawTextLine(std::vector<MeshBuilder>& meshes, FontInfo& font, TextLineMesh& line, const unsigned* codes,
                           unsigned count, float x, float y, float width, int rule) {
    font.prepareForRender();
    const bool laidOut = line.font == &font && line.pixelSize == font.pixelSize &&
                         line.tableChanges == font.tableChanges && line.width == (int)width && line.rule == rule &&
                         std::equal(codes, codes + count, line.codes.begin(), line.codes.end());
    if (!laidOut) {
        line.codes.assign(codes, codes + count);
        line.font = &font;
        line.pixelSize = font.pixelSize;
        line.tableChanges = font.tableChanges; // before the build: glyphs it asks for change the table
        line.width = (int)width;
        line.rule = rule;
        meshes.clear();
        TextBuilder::TextBox box = {(int)width, 2 * font.pixelSize, &font, {1.0f, 1.0f, 1.0f}, rule};
        TextBuilder::build(codes, count, box, meshes);
        line.drawable = sendFirstMesh(meshes, line.mesh);
    }
    if (!line.drawable)
        return;

    Shader* previous = Shader::bound;
    const vec3f position = {2.0f * x / windowWidth - 1.0f, 2.0f * y / windowHeight - 1.0f, 0.0f};
    ObjectApp sprite(position.x, position.y, position.z, &line.mesh, firstAtlasPage(font));
    textShader.bind();
    textShader.sendVector3D("pos", position);
    textShader.sendVector3D("scale", {2.0f / windowWidth, 2.0f / windowHeight, 0.0f});
    sprite.render(uiWorld.getMVMat());
    if (previous)
        previous->bind();
}

// A line in the small font, each on a mesh of its own: a mesh is sent at most once a frame, as the
// renderer may still read the last one. Lines beyond the pool are not drawn. x, y and width in interface units.
void Cendrak::drawSmallLine(std::vector<MeshBuilder>& meshes, const unsigned* codes, unsigned count, float x, float y,
                            float width, int rule) {
    if (smallTextMeshesUsed >= maxSmallLines)
        return;
    const vec2f at = interfaceToWindow({x, y});
    const vec2f end = interfaceToWindow({x + width, y});
    drawTextLine(meshes, smallFont, smallTextMeshes[smallTextMeshesUsed++], codes, count, at.x, at.y, end.x - at.x,
                 rule);
}

// Interface units (1280 x 720 over the 16:9 view) to window pixels from the bottom left, and back.
vec2f Cendrak::interfaceToWindow(vec2f point) const {
    const float offsetX = std::floor((windowWidth - viewWidth) / 2.0f),
                offsetY = std::floor((windowHeight - viewHeight) / 2.0f);
    return {offsetX + point.x * viewWidth / 1280.0f, offsetY + point.y * viewHeight / 720.0f};
}

vec2f Cendrak::pixelToInterface(vec2i pixel) const {
    if (!(viewWidth > 0.0f && viewHeight > 0.0f))
        return {-1.0f, -1.0f};
    const float offsetX = std::floor((windowWidth - viewWidth) / 2.0f),
                offsetY = std::floor((windowHeight - viewHeight) / 2.0f);
    return {((float)pixel.x - offsetX) * 1280.0f / viewWidth, ((float)pixel.y - offsetY) * 720.0f / viewHeight};
}

// A flat rectangle in interface units, lower-left corner at (x, y), colour with alpha.
void Cendrak::fillInterfaceRect(float x, float y, float width, float height, const float* color) {
    colorShader.bind();
    colorShader.sendMatrix4x4("projMat", uiWorld.getProjMat());
    float rgba[4] = {color[0], color[1], color[2], color[3]};
    colorShader.sendVector4D("color", rgba);
    panelSprite.position = {x, y, 2.0f};
    panelSprite.setScale(width, height, 1.0f);
    panelSprite.render(uiWorld.getMVMat());
}

// A square image of size interface units centred on (x, y).
void Cendrak::drawIcon(Texture& texture, float x, float y, float size) {
    tilesShader.bind();
    tilesShader.sendMatrix4x4("projMat", uiWorld.getProjMat());
    iconSprite.texture = &texture;
    iconSprite.position = {x, y, 2.0f};
    iconSprite.setScale(size, size, 1.0f);
    iconSprite.render(uiWorld.getMVMat());
}

// "Vous avez sauvé N personnes" over "Appuyez sur Espace pour réessayer", one font size apart, in the
// player's language (CendrakText).
void Cendrak::drawEndOfGame(std::vector<MeshBuilder>& meshes, float letterboxX) {
    unsigned codes[2 * TextBuilder::lineCapacity];
    unsigned count = Cendrak_savedLine(nbSaved, codes, 2 * TextBuilder::lineCapacity);
    drawMessageLine(meshes, codes, count, messageTextMesh, letterboxX, windowHeight / 2.0f);

    count = Cendrak_retryLine(codes, 2 * TextBuilder::lineCapacity);
    drawMessageLine(meshes, codes, count, retryTextMesh, letterboxX,
                    windowHeight / 2.0f - (float)messageFont.pixelSize);

    // Smaller, one line further down: the round against the best.
    const unsigned best = (unsigned)std::max(settings.bestSaved, (int)nbSaved);
    count = Cendrak_scoreLine(nbBurned, best, bestBeaten, codes, 2 * TextBuilder::lineCapacity);
    const vec2f below = pixelToInterface({0, (int)(windowHeight / 2.0f - 2.2f * (float)messageFont.pixelSize)});
    drawSmallLine(meshes, codes, count, 0.0f, below.y, 1280.0f, 4);
}
