// The band above the map, in interface units: the three tools side by side with the chosen one lit
// (a click on one chooses it), the "F1 : aide" hint at the right, and for a moment after a change the
// master volume. The band is the view's top 110 units, above the map's last row.
#include "engine/assets/TextBuilder.h"
#include "engine/platform/Cursor.h"
#include "engine/shell/InputManager.h"
#include "game/Cendrak.h"
#include "game/CendrakText.h"

#include <cmath>

static const float toolCentreY = 665.0f;
static const float firstToolX = 560.0f, toolSpacing = 80.0f;
static const float toolFrame = 72.0f; // the square behind each tool
static const float textRowY = 645.0f;

float Cendrak::toolIconCentreX(int tool) { return firstToolX + toolSpacing * (float)tool; }

// The tool whose square holds the point, or -1.
int Cendrak::toolAtInterfacePoint(vec2f point) {
    if (std::fabs(point.y - toolCentreY) > toolFrame / 2.0f)
        return -1;
    for (int tool = 0; tool < 3; tool++)
        if (std::fabs(point.x - toolIconCentreX(tool)) <= toolFrame / 2.0f)
            return tool;
    return -1;
}

// The images the map shows for each tool: the plane, an arrow, the axe mark.
Texture& Cendrak::toolIcon(int tool) {
    if (tool == 0)
        return canadairTextures[2];
    if (tool == 1)
        return markerTextures[ArrowUp];
    return markerTextures[Axe];
}

void Cendrak::drawToolBand(std::vector<MeshBuilder>& meshes) {
    const float chosen[4] = {1.0f, 1.0f, 1.0f, 0.6f}, other[4] = {0.0f, 0.0f, 0.0f, 0.35f};
    for (int i = 0; i < 3; i++) {
        const float x = toolIconCentreX(i);
        fillInterfaceRect(x - toolFrame / 2.0f, toolCentreY - toolFrame / 2.0f, toolFrame, toolFrame,
                          i == tool ? chosen : other);
        drawIcon(toolIcon(i), x, toolCentreY, toolIconSize);
    }

    unsigned codes[TextBuilder::lineCapacity];
    unsigned count = Cendrak_line("F1 : aide", codes, TextBuilder::lineCapacity);
    drawSmallLine(meshes, codes, count, 1040.0f, textRowY, 230.0f, 3);
    if (gameTime < volumeShownUntil) {
        count = Cendrak_volumeLine(settings.volumePercent, settings.muted, codes, TextBuilder::lineCapacity);
        drawSmallLine(meshes, codes, count, 790.0f, textRowY, 260.0f, 2);
    }
}

// A press on a tool's square chooses it; the press is off the map, so it does nothing else.
void Cendrak::chooseToolByClick(vec2i pixel) {
    if (!inputManager.mouseLeft() || leftButtonHeld)
        return;
    const int clicked = toolAtInterfacePoint(pixelToInterface(pixel));
    if (clicked < 0 || clicked == tool)
        return;
    tool = clicked;
    setCursor(cursors[tool]);
    cursorTool = tool;
}
