#pragma once
// The game object: the whole game state in one plain class. Inhabitants walk down a 21 x 10 tile map
// towards a rescue rocket while fire spreads from the left and right edges; the player fights it with
// water bombers, arrows and lumberjacks.
//
// The simulation runs in fixed ticks of 0.004 s (prepare) and needs no window, renderer or sound
// device: every sound goes through the global soundEngine and is skipped while there is none.
// The implementation is split by concern: CendrakMap (map, reset, generator), CendrakFire,
// CendrakScores (distance fields), CendrakWalkers (movement), CendrakPopulation (arrivals, burns,
// rescue, lumberjacks, rocket), CendrakTools (mouse and keys), CendrakCanadairs (water bombers),
// CendrakCamera (view and pixel conversions), CendrakFrame (prepare, tick order, loop volumes) and
// CendrakSound (voice helpers). Presentation: CendrakAssets (start-up, window size), CendrakRender
// (scene), CendrakSort (drawing order), CendrakEffects (flames, smoke, rocket), CendrakOverlay
// (interface, end of game) and CendrakText (the end lines in the player's language).
// The window reaches the game only through its ClientWindowEventHandler base (onResize) and the
// renderer through the registered frame callback; it draws with what engine/render/RendererContract.h
// promises of both renderers.
// Fixed-capacity arrays with counts, no containers: records are removed by moving the last one into
// the hole.
#include "engine/assets/FontInfo.h"
#include "engine/assets/MeshBuilder.h"
#include "engine/render/GPUMesh.h"
#include "engine/render/ObjectApp.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/math/World.h"
#include "engine/math/matrixMath.h"
#include "engine/platform/KeyState.h"
#include "engine/platform/Settings.h"
#include "engine/shell/ClientWindowEventHandler.h"
#include "engine/sound/SoundEngine.h"
#include "engine/sound/SoundSource.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Cursor;

// One burning inhabitant or lumberjack running about for its last seconds.
struct BurningBonhomme {
    vec2f position;     // map units
    vec2f direction;    // not normalised, each component in [-1.0, 0.99]
    float lifetime;     // seconds left; moves while at least 1.0, stands for its last second
    int kind;           // 0 man, 1 woman, 2 lumberjack
    float speed;        // position changes by direction * speed per second
    float armSpeed;     // degrees per second
    float armAngle;     // degrees
    float armDirection; // +1 or -1
};

// One puff of rocket smoke. A slot is free once gameTime - birthTime >= 2.5 s.
struct SmokePuff {
    vec2f position;  // where it was emitted, map units
    vec2f direction; // unit length, map units per second
    float angle;     // degrees
    float birthTime; // gameTime at emission, seconds
};

// One water bomber.
struct Canadair {
    vec2i direction; // (+-1, 0) or (0, +-1) while flying
    bool flying;
    vec2i cell; // current cell; a flight starts one cell outside the map
    vec2i startCell;
    int stepCounter; // ticks since it entered cell, 0 to 27
    vec2i dropCells[4];
    uint32_t nbDropCells;
    uint32_t water;         // load in cells, 0 to 4
    uint32_t refillCounter; // ticks towards the next unit of water, 0 to 249
};

class Cendrak : public ClientWindowEventHandler {
public:
    enum TileType : int32_t { Grass, BurntGrass, Tree, BurntTree, LaunchPad, LaunchPadStriped };
    enum Marker : int32_t { Axe, ArrowLeft, ArrowRight, ArrowUp, ArrowDown, NoMarker };

    // The game's own deterministic generator: two 16-bit words, stepped by nextRandom.
    struct RandomState {
        uint16_t s0, s1;
    };

    // One walking inhabitant or lumberjack. Offsets inside a cell are in 1/255 of a cell from its
    // centre (-127 left or bottom edge, 127 right or top edge).
    struct Bonhomme {
        vec2i cell;
        vec2i direction;         // for leaving the current cell; (0, 0) stands still
        vec2i previousDirection; // with which the current cell was entered
        int8_t lateralOffset;    // lane, to the left of the direction of travel
        vec2i cellStartPosition; // entry point into the current cell
        vec2f displayPosition;   // map units, written by setDisplayPosition
        int kind;                // 0 man, 1 woman, 2 lumberjack
        int ticksPerCell;        // pace: ticks to cross a cell straight, 120 to 199
        int ticksForCell;        // ticks allotted to the current cell
        int tickCounter;         // ticks spent in the current cell
        float armSpeed;          // degrees per second, 0 for lumberjacks
        float armAngle;          // degrees, between about 60 and 150
        float armDirection;      // +1 or -1
        RandomState randomState;
    };

    // Cells shown in the window, ends exclusive (sound volumes are taken over them).
    struct VisibleRange {
        int columnStart, rowStart, columnEnd, rowEnd;
    };

    static constexpr unsigned maxBonshommes = 1024;
    static constexpr unsigned maxBucherons = 10;
    static constexpr unsigned maxBurningBonshommes = 1024;
    static constexpr unsigned maxSmokePuffs = 128;
    static constexpr unsigned mapCapacity = 210;    // cells of the built-in 21 x 10 map
    static constexpr int unreachable = 2000000;     // distance field value of cells no target can be reached from
    static constexpr int burningTemperature = 1200; // a cell burns at 1200 or more
    static constexpr int coldTemperature = -1200;   // every cell's value when the map is built
    static constexpr int wetTemperature = -2400;    // set by a water drop

    bool spaceHeld = false;
    bool leftButtonHeld = false;
    bool rightButtonHeld = false;
    SDL_Cursor* cursors[3] = {}; // per tool: water bomber, spray, axe
    uint32_t mapWidth = 0, mapHeight = 0;
    Bonhomme bonshommes[maxBonshommes] = {};
    Bonhomme bucherons[maxBucherons] = {};
    BurningBonhomme burningBonshommes[maxBurningBonshommes] = {};
    uint32_t nbBonshommes = 0, nbBucherons = 0;
    uint32_t nbBucheronsLeft = 0; // lumberjack crew still alive
    uint32_t nbBurningBonshommes = 0;
    int spawnCountdown = 0;   // ticks until the next inhabitant arrives
    float screamCooldown = 0; // seconds since the last individual scream
    Canadair canadairs[4] = {};
    bool axeAiming = false, sprayAiming = false;
    bool obstacleTiles[6] = {}; // per TileType
    World uiWorld = {};         // interface space, 1280 x 720 units over the 16:9 view
    World mapWorld = {};        // map space, set by the camera every frame
    Texture tileTextures[6];    // per TileType
    Texture fireTextures[3];    // flame frames
    Texture burningTextures[6]; // burning man frames 1 to 3, then burning woman frames 1 to 3
    Texture blackPixelTexture;
    Texture whitePixelTexture;   // nearest filtering
    Texture selectorTexture;     // outline of a cell
    Texture markerTextures[5];   // per Marker: axe mark, arrows left, right, up, down
    Texture bonhommeTextures[3]; // per kind: man, woman, lumberjack
    Texture armTexture;
    Texture canadairTextures[4]; // facing left, right, up, down
    Texture rocketTexture;
    Texture smokeTexture;
    MeshBuilder quadMeshBuilder; // the unit quad, 0..1 in x and y
    GPUMesh quadMesh;            // drawn by every sprite
    Shader tilesShader;          // textured sprite
    Shader particleShader;       // textured sprite faded by "alpha"
    Shader colorShader;          // untextured sprite in one "color"
    Shader textShader;           // text in window pixels straight to clip space
    Shader fixedTextShader;      // text placed like a sprite
    float gameTime = 0;          // seconds, grows by every frame's duration, never reset
    float frameDuration = 0;     // the current frame's clamped duration, seconds
    int tool = 0;                // 0 water bomber, 1 spray, 2 axe
    int cursorTool = -1;         // the tool whose cursor was last set: set again only on a change
    ObjectApp backgroundSprite;  // black, behind everything
    ObjectApp tileSprite;        // any one-tile image, centred on its position
    ObjectApp bonhommeSprite;
    ObjectApp armSprite;
    ObjectApp rocketSprite; // position: the rocket's foot, map units, written by the simulation
    ObjectApp smokeSprite;
    ObjectApp gaugeSprite; // interface units, anchored at its left middle
    uint32_t nbSaved = 0;
    uint32_t nbBurned = 0;       // inhabitants burned this round (lumberjacks not counted)
    bool rocketFlying = false;   // lifted off: the game is over
    bool rocketLaunched = false; // fire reached the pad: igniting or flying
    float rocketTimer = 0;       // seconds since the launch
    SmokePuff smokePuffs[maxSmokePuffs] = {};
    float smokeAccumulator = 0;                // seconds not yet turned into puffs
    float windowWidth = 0, windowHeight = 0;   // client area, pixels
    float viewWidth = 0, viewHeight = 0;       // the 16:9 view inside it, pixels
    float visibleWidth = 0, visibleHeight = 0; // map units shown across and up the window
    TileType* tiles = nullptr;
    int* temperatures = nullptr;
    float* fireAnimationPhases = nullptr; // flame frame per cell, 0 <= phase < 3
    int* bonshommesPerCell = nullptr;     // walking inhabitants per cell (lumberjacks not counted)
    Marker* markers = nullptr;
    int* treeHealth = nullptr; // chops left before the tree falls
    int* launchPadScores = nullptr;
    int* axeScores = nullptr;
    vec2i* scoreFrontiers[2] = {}; // work lists of the distance fields, a map's worth of cells each
    vec2i launchPadPosition = {};
    int pressedCellIndex = 0, hoveredCellIndex = 0, draggedCellIndex = 0; // -1 when none
    vec2i selectionStart = {}, selectionEnd = {};
    vec2i pressMousePixel = {}, mousePixel = {}; // client pixels, y upwards
    vec2i spawnPosition = {};
    vec3f cameraEye = {}, cameraTarget = {}, cameraUp = {};
    vec3f viewOffset = {}; // letterbox offset, map units
    FontInfo digitsFont;   // 30 pixels: the saved count
    FontInfo messageFont;  // a twentieth of the view's height: the end-of-game lines
    // The files the picture cannot do without (the quad mesh, a shader, the face) that init could
    // not read, a line each: the player is told at start, and the game goes on without them.
    std::string unreadableEssentials;
    // A line of text on the GPU and what it was laid out from: a line that stays the same from frame to
    // frame (the band's hint, the end lines, the card) is laid out and sent once, not at every frame.
    struct TextLineMesh {
        GPUMesh mesh;
        std::vector<unsigned> codes;
        const FontInfo* font = nullptr;
        int pixelSize = 0;
        unsigned tableChanges = 0;
        int width = -1, rule = -1;
        bool drawable = false; // the layout produced something to draw
    };
    GPUMesh savedCountTextMesh;
    TextLineMesh messageTextMesh, retryTextMesh;
    // What savedCountTextMesh was laid out for; it is laid out again only when one of these changes.
    struct SavedCountLayout {
        int64_t saved = -1;
        float boxWidth = 0;
        unsigned tableChanges = 0;
        bool drawable = false; // the layout produced something to draw
    } savedCountLayout;
    float stepRemainder = 0; // frame time not simulated by whole ticks, seconds
    SoundSource fireSound, crowdSound, crowdSound2, axeSound, waterSound, planeSound, rocketSound;
    SoundSource screamSounds[8]; // 0 to 3 male, 4 to 7 female
    SoundHandle fireHandle = 0, crowdHandle = 0, crowdHandle2 = 0, axeHandle = 0;
    SoundHandle waterHandles[4] = {}, planeHandles[4] = {};
    SoundHandle rocketHandle = 0;
    SoundHandle screamHandles[8] = {};
    RandomState randomState = {};
    uint32_t screamCounter = 0; // hashed to pick a scream

    // Keys beyond the pad's, each read once per frame; a key counts as pressed on the frame it goes down.
    bool keysHeld[(int)Key::Count] = {};
    // The help card (F1 or H). helpPaused: showing it paused the game, so hiding it resumes.
    bool helpShown = false, helpPaused = false;
    // The frame loop's pause, as the loop last told it (setPaused).
    bool paused = false;
    // Set by the game while paused: the paused picture must be drawn again (pausing, a resize, the card).
    bool pausedPictureChanged = false;
    // Set by prepare or pausedTurn: the loop is to pause or resume at the end of this turn.
    bool pauseWanted = false, resumeWanted = false;
    float volumeShownUntil = -1.0f; // gameTime until which the overlay shows the volume
    // Remembered between runs (settingsFile; empty: nothing is read or written, as in tests).
    Settings settings;
    std::string settingsFile;
    bool roundScored = false; // this round's count has been weighed against the best
    bool bestBeaten = false;  // and it beat it
    FontInfo smallFont;       // a thirty-sixth of the view's height: the band, the card, the pause
    static constexpr unsigned maxSmallLines = 24;
    TextLineMesh smallTextMeshes[maxSmallLines]; // the small lines of one frame, one mesh each
    unsigned smallTextMeshesUsed = 0;
    ObjectApp iconSprite;  // interface units, centred on its position
    ObjectApp panelSprite; // interface units, anchored at its lower-left corner

    // Frame of the burning runners' shared animation, 0 <= phase < 3; lives as long as the program.
    static inline float burningBonhommeIndex = 0;
    static constexpr float smokePuffLifetime = 2.5f; // seconds

    Cendrak();
    ~Cendrak();
    Cendrak(const Cendrak&) = delete;
    Cendrak& operator=(const Cendrak&) = delete;

    // Frame-loop contract.
    bool init();
    void onResize(int width, int height) override;
    void prepare(float seconds);
    void render();
    void onResizeBeforeFirstFrame();
    void shutdown() {}

    // Start-up (CendrakAssets.cpp). When the renderer cannot draw the GPU assets are skipped.
    void loadTextures(unsigned first, unsigned last);
    void loadCursors();
    void loadQuadAndSprites();
    void loadShaders();
    void loadSounds();
    void warmUpGlyphs();

    // Scene (CendrakRender.cpp).
    float letterbox();
    void drawTiles(const VisibleRange& range);
    static bool temperatureTint(int temperature, float* color);
    void drawTemperatures(const VisibleRange& range);
    void drawInhabitants(const VisibleRange& range);
    void drawBucherons();
    void drawBurningBonshommes();
    void drawBonhomme(vec2f position, float armAngle, Texture& body);
    static unsigned bodyKind(int kind);
    vec2f canadairPosition(const Canadair& canadair) const;
    static unsigned canadairImage(vec2i direction);
    float planeVolume(vec2f position) const;
    void drawCanadairs();

    // Drawing order (CendrakSort.cpp).
    void sortBonshommesToDisplay(vec2i min, vec2i max, unsigned& count);
    void quicksortBonshommes(unsigned lo, unsigned hi);
    unsigned partitionForBonshommesQuicksort(unsigned lo, unsigned hi, unsigned pivot);
    void quicksortBonshommesInCellByY(unsigned lo, unsigned hi);
    unsigned partitionForBonshommesQuicksortByY(unsigned lo, unsigned hi, unsigned pivot);

    // Effects (CendrakEffects.cpp).
    int advanceFirePhase(unsigned cell);
    static int advanceBurningPhase(float seconds);
    static unsigned burningFrame(int kind, int frame);
    static float smokePuffAlpha(float age);
    void drawSmokeAndRocket();
    void drawSmokePuff(const SmokePuff& puff);

    // Interface (CendrakOverlay.cpp).
    static float gaugeWidth(const Canadair& canadair);
    static unsigned previewImage(float dx, float dy, Quaternion& rotation);
    static unsigned textToCodes(const char* text, unsigned* codes, unsigned capacity);
    void drawOverlay(const VisibleRange& range, float letterboxX);
    void drawGauges();
    void drawCellImage(vec2i cell, Texture& texture);
    void drawToolPreview();
    void drawTurnedImage(vec2i cell, vec2i direction, Texture* images);
    void drawMarkers(const VisibleRange& range);
    void drawSavedCount(std::vector<MeshBuilder>& meshes);
    void drawMessageLine(std::vector<MeshBuilder>& meshes, const unsigned* codes, unsigned count, TextLineMesh& line,
                         float letterboxX, float y);
    void drawEndOfGame(std::vector<MeshBuilder>& meshes, float letterboxX);
    void drawSmallLine(std::vector<MeshBuilder>& meshes, const unsigned* codes, unsigned count, float x, float y,
                       float width, int rule);
    void drawTextLine(std::vector<MeshBuilder>& meshes, FontInfo& font, TextLineMesh& line, const unsigned* codes,
                      unsigned count, float x, float y, float width, int rule);
    void fillInterfaceRect(float x, float y, float width, float height, const float* color);
    void drawIcon(Texture& texture, float x, float y, float size);
    vec2f pixelToInterface(vec2i pixel) const;
    vec2f interfaceToWindow(vec2f point) const;

    // The band above the map: the three tools, the help hint and the volume (CendrakToolBand.cpp).
    static constexpr float toolIconSize = 64.0f; // interface units
    static float toolIconCentreX(int tool);
    static int toolAtInterfacePoint(vec2f point);
    Texture& toolIcon(int tool);
    void drawToolBand(std::vector<MeshBuilder>& meshes);
    void chooseToolByClick(vec2i pixel);

    // The help card and the paused picture (CendrakHelp.cpp, CendrakPause.cpp).
    void drawHelpCard(std::vector<MeshBuilder>& meshes);
    void drawPausedPicture(std::vector<MeshBuilder>& meshes);
    void showHelp(bool shown);
    // Frame-loop contract while paused: told of the pause, reads the keys of a paused turn.
    void setPaused(bool pausedNow);
    void pausedTurn();

    // Keys beyond the pad's (CendrakKeys.cpp).
    bool keyPressed(Key key);
    void handleKeys();
    void stepVolume(int percent);
    void toggleMute();
    void applySound();

    // Remembered settings (CendrakSettings.cpp).
    void useSettings(const std::string& path);
    void saveSettingsNow();
    void rememberFullScreen(bool fullscreen);
    void scoreRound();

    // Map and reset (CendrakMap.cpp).
    static uint32_t nextRandom(RandomState& state);
    void defaultMap();
    void reset();
    bool isTileObstacle(unsigned cellIndex) const;
    static TileType getBurntVersion(TileType tile);
    void initFireTextureIndices();
    void releaseCellArrays();

    // Fire (CendrakFire.cpp).
    bool raiseTemperature(int cellIndex, int x, int y, int amount);
    void spreadFire();
    void launchRocket();

    // Distance fields (CendrakScores.cpp).
    void setMapScores(int* field, vec2i* targets, unsigned count);
    void setMapScores(int* field, vec2i target);
    void setMapScoresForMarker(int* field, Marker marker);
    void finishSetMapScores(int* field, unsigned count);

    // Walkers (CendrakWalkers.cpp).
    void chooseDirection(Bonhomme& bonhomme, int* field);
    void advance(Bonhomme& bonhomme, int* field, bool countInCells);
    void moveToNextCell(Bonhomme& bonhomme, int* field, bool countInCells);
    vec2i computeNextCellStartPosition(vec2i start, vec2i previousDirection, vec2i direction, int8_t& lateral) const;
    void revertCellStartPosition(Bonhomme& bonhomme);
    Quaternion computeRotation(vec2i previousDirection, vec2i direction) const;
    vec3f computeRotationCenter(vec2i previousDirection, vec2i direction) const;
    void setDisplayPosition(Bonhomme& bonhomme);
    // Swings an arm between 60 and 150 degrees.
    static void swingArm(float& angle, float& direction, float speed, float seconds);
    void swingArms(float seconds);

    // Population and rescue (CendrakPopulation.cpp).
    void addBonhomme();
    void addBucherons(unsigned count);
    void burnBonhomme(Bonhomme& bonhomme);
    void saveBonhomme(Bonhomme& bonhomme);
    void stepArrivals();
    void stepBonshommes();
    void stepBucherons();
    void updateBurningBonshommes(float seconds);
    void updateRocket(float seconds);
    void emitSmokePuff(vec2f position);

    // Frame (CendrakFrame.cpp).
    void simulateTick();
    void updateLoopVolumes(const VisibleRange& range);

    // Camera (CendrakCamera.cpp).
    void updateCamera(float seconds);
    void setInterfaceProjection();
    vec2i pixelPositionToTile(vec2i pixel) const;
    vec2i tileCenterToPixelPosition(vec2i cell) const;
    VisibleRange computeVisibleRange() const;

    // Player tools (CendrakTools.cpp) and water bombers (CendrakCanadairs.cpp).
    void selectTool();
    bool handleRetry();
    vec2i mouseCell(vec2i pixel) const;
    void handleLeftButton(vec2i cell, vec2i pixel);
    void releaseLeftButton(vec2i cell, vec2i pixel);
    vec2i releaseDirection(vec2i cell, vec2i pixel) const;
    static vec2i previewDirection(vec2i direction);
    // singleCellWay: the course of a one-cell line, (+-1, 0) or (0, +-1); a longer line follows itself.
    void launchCanadair(vec2i singleCellWay);
    void flyCanadairs();
    void fadeWaterVoice(unsigned canadair);

    // Voices: every call is skipped while there is no sound engine (CendrakSound.cpp).
    SoundHandle playSound(SoundSource& source, float volume, bool paused);
    void stopVoice(SoundHandle handle);
    void setVoiceVolume(SoundHandle handle, float volume);
    float getVoiceVolume(SoundHandle handle);
    void setVoicePause(SoundHandle handle, bool paused);
    bool getVoicePause(SoundHandle handle);
    void seekVoice(SoundHandle handle, double seconds);

    // Removes the records at the ascending indices, last first, each by moving the last record in use
    // into its slot.
    template <class Record>
    static void removeRecords(Record* records, uint32_t& count, const unsigned* indices, unsigned nbIndices) {
        for (unsigned k = nbIndices; k-- > 0;) {
            count--;
            records[indices[k]] = records[count];
        }
    }

    unsigned cellIndex(vec2i cell) const { return (unsigned)cell.y * mapWidth + (unsigned)cell.x; }
    bool isOnMap(vec2i cell) const {
        return cell.x >= 0 && cell.y >= 0 && cell.x < (int)mapWidth && cell.y < (int)mapHeight;
    }
};

// The help card's lines (game's own French), for the glyph warm-up.
unsigned Cendrak_helpLineCount();
const char* Cendrak_helpLine(unsigned index);

// The renderer's frame callback (user data: the game): the 16:9 view follows the window.
void Cendrak_onResizeBeforeFirstFrame(void* game);
