// Start-up and window size: every asset the game draws and plays, loaded once from fixed paths under
// data/Cendrak/ in a fixed order, and the 16:9 view and message font size that follow the window.
// A missing or damaged file never stops start-up: a texture stays empty, a shader draws nothing (its
// log goes to the console), a sound stays silent, a cursor is null (the pointer is hidden while its
// tool is chosen), a missing font draws no text.
// The GPU assets need a renderer that can draw; without one (the simulation tests run without a
// window) they are left empty and only the sounds, cursors, map and fonts' layout state are set up.
#include "engine/assets/TextBuilder.h"
#include "engine/render/Renderer.h"
#include "engine/platform/Cursor.h"
#include "engine/platform/CursorFile.h"
#include "game/Cendrak.h"
#include "game/CendrakText.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>

static const float wideAspect = 1.7777778f; // 16:9
static const char* const dataFolder = "data/Cendrak/";

static std::string dataPath(const char* name) { return std::string(dataFolder) + name; }

Cendrak::~Cendrak() {
    for (SDL_Cursor*& cursor : cursors) {
        if (cursor)
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    // The renderer outlives the game: it must not call back into a destroyed one.
    std::erase_if(Renderer::renderer.frameCallbacks,
                  [this](const Renderer::RegisteredFunction& f) { return f.userData == this; });
    releaseCellArrays();
}

bool Cendrak::init() {
    if (!TextBuilder::library)
        TextBuilder::initLibrary();

    spaceHeld = false;
    leftButtonHeld = false;
    unreadableEssentials.clear();
    // Trees block walking, burnt or not; grass and the pad do not.
    const bool obstacles[6] = {false, false, true, true, false, false};
    for (int i = 0; i < 6; i++)
        obstacleTiles[i] = obstacles[i];

    const bool graphics = Renderer::renderer.canDraw();
    if (graphics)
        loadTextures(0, 24);
    loadCursors();
    if (graphics) {
        loadTextures(24, 33);
        whitePixelTexture.smooth(false); // gauges stay crisp at their ends
        loadQuadAndSprites();
        loadShaders();
    }
    loadSounds();

    // Released rather than only forgotten, so a second init neither leaks nor keeps a stale map size.
    releaseCellArrays();
    reset();
    setCursor(cursors[tool]);
    cursorTool = tool;
    warmUpGlyphs(); // reads the face
    if (messageFont.fontUnavailable)
        unreadableEssentials += std::string(FontInfo::facePath) + "\n";

    std::vector<Renderer::RegisteredFunction>& callbacks = Renderer::renderer.frameCallbacks;
    if (std::none_of(callbacks.begin(), callbacks.end(),
                     [this](const Renderer::RegisteredFunction& f) { return f.userData == this; }))
        callbacks.push_back({Cendrak_onResizeBeforeFirstFrame, this});
    return true;
}

// Rows [first, last) of the texture table.
void Cendrak::loadTextures(unsigned first, unsigned last) {
    struct Entry {
        const char* name;
        Texture* texture;
    };
    const Entry table[33] = {
        {"blackpixel.bmp", &blackPixelTexture},
        {"whitepixel.png", &whitePixelTexture},
        {"selector.png", &selectorTexture},
        {"selectorAxe.png", &markerTextures[Axe]},
        {"arrowLeft.png", &markerTextures[ArrowLeft]},
        {"arrowRight.png", &markerTextures[ArrowRight]},
        {"arrowUp.png", &markerTextures[ArrowUp]},
        {"arrowDown.png", &markerTextures[ArrowDown]},
        {"bonhomme.png", &bonhommeTextures[0]},
        {"madame.png", &bonhommeTextures[1]},
        {"bucheron.png", &bonhommeTextures[2]},
        {"bras.png", &armTexture},
        {"canadairLeft.png", &canadairTextures[0]},
        {"canadairRight.png", &canadairTextures[1]},
        {"canadairUp.png", &canadairTextures[2]},
        {"canadairDown.png", &canadairTextures[3]},
        {"rocket_1024.png", &rocketTexture},
        {"smoke.png", &smokeTexture},
        {"grass.png", &tileTextures[Grass]},
        {"burntGrass.png", &tileTextures[BurntGrass]},
        {"tree.png", &tileTextures[Tree]},
        {"burntTree.png", &tileTextures[BurntTree]},
        {"launchPad.png", &tileTextures[LaunchPad]},
        {"launchPadStriped.png", &tileTextures[LaunchPadStriped]},
        {"fire1.png", &fireTextures[0]},
        {"fire2.png", &fireTextures[1]},
        {"fire3.png", &fireTextures[2]},
        {"burningBonhomme1.png", &burningTextures[0]},
        {"burningBonhomme2.png", &burningTextures[1]},
        {"burningBonhomme3.png", &burningTextures[2]},
        {"burningMadame1.png", &burningTextures[3]},
        {"burningMadame2.png", &burningTextures[4]},
        {"burningMadame3.png", &burningTextures[5]},
    };
    for (unsigned i = first; i < last && i < 33; i++)
        table[i].texture->load(dataPath(table[i].name).c_str());
}

// Water bomber, axe, spray: the order the files are read in, each into its tool's slot.
void Cendrak::loadCursors() {
    const struct {
        int tool;
        const char* name;
    } files[3] = {{0, "cursorCanadair.cur"}, {2, "cursorAxe.cur"}, {1, "cursorSpray.cur"}};
    for (const auto& file : files) {
        if (cursors[file.tool])
            SDL_FreeCursor(cursors[file.tool]);
        cursors[file.tool] = loadCursorFile(dataPath(file.name).c_str());
    }
}

// The unit quad (0..1 in x and y) that every sprite draws; anchors are fractions of it.
void Cendrak::loadQuadAndSprites() {
    if (quadMeshBuilder.load(dataPath("quad.mesh").c_str()))
        quadMesh.sendToGPU(quadMeshBuilder.vertices.data(), quadMeshBuilder.getVertexCount(),
                           quadMeshBuilder.indices.data(), (unsigned)quadMeshBuilder.indices.size() / 3 * 3,
                           quadMeshBuilder.layout);
    else
        unreadableEssentials += dataPath("quad.mesh") + "\n";

    tileSprite.init(0, 0, 0, &quadMesh, &tileTextures[Grass]);
    tileSprite.setAnchor(0.5f, 0.5f, 0.0f);
    // A quarter tile wide and half a tile high, feet on the position.
    bonhommeSprite.init(0, 0, 0, &quadMesh, &bonhommeTextures[0]);
    bonhommeSprite.setScale(0.25f, 0.5f, 1.0f);
    bonhommeSprite.setAnchor(0.5f, 0.0f, 0.0f);
    // 93 x 47 texels of a 1024 x 128 body image; the shoulder (7/8 up) is the rotation centre.
    armSprite.init(0, 0, 0, &quadMesh, &armTexture);
    armSprite.setScale(93.0f / 1024.0f, 47.0f / 128.0f, 1.0f);
    armSprite.setAnchor(0.5f, 0.875f, 0.0f);
    // 1280 x 720 tiles of black, far larger than any view, behind everything.
    backgroundSprite.init(-100, -100, -1, &quadMesh, &blackPixelTexture);
    backgroundSprite.setScale(1280.0f, 720.0f, 1.0f);
    // 3 tiles wide, 1195/256 tiles high, standing on its position.
    rocketSprite.init(rocketSprite.position.x, rocketSprite.position.y, rocketSprite.position.z, &quadMesh,
                      &rocketTexture);
    rocketSprite.setScale(3.0f, 1195.0f / 256.0f, 1.0f);
    rocketSprite.setAnchor(0.5f, 0.0f, 0.0f);
    smokeSprite.init(0, 0, 0, &quadMesh, &smokeTexture);
    smokeSprite.setAnchor(0.5f, 0.5f, 0.0f);
    gaugeSprite.init(0, 0, 0, &quadMesh, &whitePixelTexture);
    gaugeSprite.setAnchor(0.0f, 0.5f, 0.0f);
    iconSprite.init(0, 0, 0, &quadMesh, &whitePixelTexture);
    iconSprite.setAnchor(0.5f, 0.5f, 0.0f);
    panelSprite.init(0, 0, 0, &quadMesh, &whitePixelTexture);
}

void Cendrak::loadShaders() {
    const Shader::UniformLayout sprite[2] = {{"mvMat", -1, 16}, {"projMat", -1, 16}};
    const Shader::UniformLayout particle[3] = {{"mvMat", -1, 16}, {"projMat", -1, 16}, {"alpha", -1, 1}};
    const Shader::UniformLayout color[3] = {{"mvMat", -1, 16}, {"projMat", -1, 16}, {"color", -1, 4}};
    const Shader::UniformLayout text[2] = {{"pos", -1, 3}, {"scale", -1, 3}};
    const struct {
        const char* name;
        Shader* shader;
        const Shader::UniformLayout* uniforms;
        unsigned count;
    } programs[5] = {
        {"tiles", &tilesShader, sprite, 2},
        {"particle", &particleShader, particle, 3},
        {"basic-fixed-text", &fixedTextShader, sprite, 2},
        {"color", &colorShader, color, 3},
        {"text", &textShader, text, 2},
    };
    for (const auto& program : programs) {
        program.shader->load(dataPath(program.name));
        program.shader->setInput(Mesh::PositionUvColorNormal, program.uniforms, program.count);
        if (!program.shader->compile())
            unreadableEssentials += dataPath(program.name) + " (shader)\n";
    }
}

void Cendrak::loadSounds() {
    const struct {
        SoundSource* source;
        const char* name;
        bool looping;
    } sounds[] = {
        {&fireSound, "fire_loopable.ogg", true},
        {&crowdSound, "scream-crowd_loopable.ogg", true},
        {&crowdSound2, "scream-crowd2_loopable.ogg", true},
        {&rocketSound, "rocket.ogg", false},
        {&axeSound, "axe-chop-wood.wav", false},
        {&waterSound, "water-falling_shortloop.ogg", true},
        {&planeSound, "plane_shortloop.ogg", true},
    };
    for (const auto& sound : sounds) {
        sound.source->load(dataPath(sound.name).c_str());
        sound.source->setLooping(sound.looping);
    }
    for (int i = 0; i < 8; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "%sScream%d.ogg", i < 4 ? "male" : "female", i % 4 + 1);
        screamSounds[i].load(dataPath(name).c_str());
        screamSounds[i].setLooping(false);
    }
}

// Lays out every text the game draws once, so that the first prepareForRender of each font already
// renders all their glyphs; the layouts themselves are thrown away. The end lines are those of the
// chosen language, both forms of the saved line; a language whose plural takes other letters for
// other counts gets them through the missing-glyph path, a frame late.
void Cendrak::warmUpGlyphs() {
    std::vector<MeshBuilder> meshes;
    const unsigned capacity = 2 * TextBuilder::lineCapacity;
    unsigned codes[capacity];

    digitsFont.pixelSize = 30;
    unsigned count = textToCodes("-0123456789", codes, capacity);
    TextBuilder::TextBox digitsBox = {0, 0, &digitsFont, {1.0f, 1.0f, 1.0f}, 5};
    TextBuilder::build(codes, count, digitsBox, meshes);

    messageFont.heightDivisor = 20.0f;
    messageFont.pixelSize = (int)windowHeight / 20;
    TextBuilder::TextBox messageBox = {(int)windowWidth, 0, &messageFont, {1.0f, 1.0f, 1.0f}, 5};
    for (int line = 0; line < 4; line++) {
        if (line == 0)
            count = textToCodes("0123456789", codes, capacity);
        else if (line == 3)
            count = Cendrak_retryLine(codes, capacity);
        else
            count = Cendrak_savedLine((unsigned)line, codes, capacity);
        meshes.clear();
        TextBuilder::build(codes, count, messageBox, meshes);
    }
    // The paused picture is drawn once: its glyphs must all be there before it.
    const char* const large[] = {"Aide", "Pause"};
    for (const char* line : large) {
        count = Cendrak_line(line, codes, capacity);
        meshes.clear();
        TextBuilder::build(codes, count, messageBox, meshes);
    }
    smallFont.heightDivisor = 36.0f;
    smallFont.pixelSize = (int)windowHeight / 36;
    TextBuilder::TextBox smallBox = {(int)windowWidth, 0, &smallFont, {1.0f, 1.0f, 1.0f}, 5};
    auto warmSmall = [&](unsigned n) {
        meshes.clear();
        TextBuilder::build(codes, n, smallBox, meshes);
    };
    for (unsigned i = 0; i < Cendrak_helpLineCount(); i++)
        warmSmall(Cendrak_line(Cendrak_helpLine(i), codes, capacity));
    warmSmall(Cendrak_line("F1 : aide", codes, capacity));
    warmSmall(Cendrak_line("Échap pour reprendre · Espace : nouvelle partie", codes, capacity));
    warmSmall(Cendrak_volumeLine(100, false, codes, capacity));
    warmSmall(Cendrak_volumeLine(0, true, codes, capacity));
    warmSmall(Cendrak_scoreLine(1, 0, true, codes, capacity));
    warmSmall(Cendrak_scoreLine(2, 0, false, codes, capacity));
    warmSmall(textToCodes("0123456789", codes, capacity));
}

void Cendrak::onResize(int width, int height) {
    if (paused)
        pausedPictureChanged = true;
    Renderer::renderer.viewPort(0, 0, width, height);
    uiWorld.loadIdentityModelView();
    uiWorld.loadIdentityProjection();
    uiWorld.orthographicProjection(0.0f, 1280.0f, 0.0f, 720.0f, -2.0f, 10.0f);
    windowWidth = (float)width;
    windowHeight = (float)height;
}

// The largest 16:9 rectangle that fits the window, in pixels, and the message font at a twentieth of
// its height. A minimised window (0 x 0) keeps the last view. Runs before every frame: only a new font
// size renders every glyph the message font holds again; otherwise just the glyphs still missing.
void Cendrak::onResizeBeforeFirstFrame() {
    if (!(windowWidth > 0.0f && windowHeight > 0.0f))
        return;
    viewHeight = windowHeight;
    viewWidth = windowHeight * wideAspect;
    if (windowWidth / windowHeight < wideAspect) {
        viewHeight = windowWidth * 0.5625f;
        viewWidth = viewHeight * wideAspect;
    }

    for (FontInfo* font : {&messageFont, &smallFont}) {
        if (!(font->heightDivisor > 0.0f))
            continue;
        const int pixelSize = (int)((float)(int)viewHeight / font->heightDivisor);
        if (pixelSize != font->pixelSize) {
            font->pixelSize = pixelSize;
            font->requeueGlyphs();
        }
        if (Renderer::renderer.canDraw())
            font->prepareForRender();
    }
}

void Cendrak_onResizeBeforeFirstFrame(void* game) { static_cast<Cendrak*>(game)->onResizeBeforeFirstFrame(); }
