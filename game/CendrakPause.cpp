// The pause you can see. The frame loop owns the pause (Escape, or F1 through pauseWanted); while it
// lasts the game does not run, and the loop draws the paused picture only when the game says it
// changed: on pausing, after a resize, when the help card comes or goes. The picture is the game as
// it stood, dimmed, with "Pause" and how to go on, or the help card.
// Space while paused starts a new game and resumes; F1 or H toggles the card, and hiding a card that
// paused the game resumes it.
#include "engine/assets/TextBuilder.h"
#include "game/Cendrak.h"
#include "game/CendrakText.h"

void Cendrak::setPaused(bool pausedNow) {
    if (pausedNow == paused)
        return;
    paused = pausedNow;
    if (paused)
        pausedPictureChanged = true;
}

void Cendrak::showHelp(bool shown) {
    if (shown == helpShown)
        return;
    helpShown = shown;
    helpPaused = shown && !paused;
    pausedPictureChanged = true;
}

// One turn of the loop while paused, after its events: the keys, then the view for a new picture.
void Cendrak::pausedTurn() {
    const bool space = isKeyDown(Key::Space);
    if (space && !spaceHeld) {
        spaceHeld = true; // the same press does not start another game once the loop runs again
        showHelp(false);
        reset();
        resumeWanted = true;
        return;
    }
    spaceHeld = space;
    const bool f1 = keyPressed(Key::F1), h = keyPressed(Key::H);
    if (f1 || h) {
        if (!helpShown) {
            showHelp(true);
        } else {
            const bool resume = helpPaused;
            showHelp(false);
            resumeWanted = resume;
        }
    }
    // A resize reached onResize only: the views follow the window before the picture is drawn.
    if (pausedPictureChanged && !resumeWanted)
        updateCamera(0.0f);
}

void Cendrak::drawPausedPicture(std::vector<MeshBuilder>& meshes) {
    const float dim[4] = {0.0f, 0.0f, 0.0f, 0.55f};
    fillInterfaceRect(-1280.0f, -720.0f, 3840.0f, 2160.0f, dim);
    if (helpShown) {
        drawHelpCard(meshes);
        return;
    }
    unsigned codes[TextBuilder::lineCapacity];
    unsigned count = Cendrak_line("Pause", codes, TextBuilder::lineCapacity);
    if (smallTextMeshesUsed < maxSmallLines) {
        const vec2f left = interfaceToWindow({0.0f, 380.0f}), right = interfaceToWindow({1280.0f, 0.0f});
        drawTextLine(meshes, messageFont, smallTextMeshes[smallTextMeshesUsed++], codes, count, left.x, left.y,
                     right.x - left.x, 4);
    }
    count = Cendrak_line("Échap pour reprendre · Espace : nouvelle partie", codes, TextBuilder::lineCapacity);
    drawSmallLine(meshes, codes, count, 0.0f, 320.0f, 1280.0f, 4);
}
