#pragma once
// The OpenGL program's device layer, one instance: Renderer::renderer.
// Fetches the entry points beyond OpenGL 1.1, sets the fixed pipeline state once, keeps every vertex
// and index buffer behind a small integer handle (the slot's index), runs the per-frame callbacks and
// presents through the SDL window. Released slots keep their GL buffer name with empty storage and are
// handed out again last-in first-out, so a mesh rebuilt every frame keeps its handle and buffer name.
// Buffer names are never deleted. Vertex-array objects are not used (the default one serves).
// Sprites of the game's sprite programs are gathered into runs (sprites, drawn by batchDraw from the
// textureArrays): a run is drawn when a sprite of another program or texture array comes, before any
// other draw, before every change of viewport, scissor, depth state or clear, and at the swap.
// Code that reads the frame back calls flushSprites first. A sprite of one opaque colour that covers
// the whole box it may draw in becomes a clear of that box (fillWithSprite). A frame that opens as the
// last ones did gets its opening copied from a kept picture (opening, OpeningRecord.h).
#include "engine/assets/Mesh.h"
#include "engine/gl/BatchDraw.h"
#include "engine/batching/SpriteTrim.h"
#include "engine/gl/TextureArrays.h"
#include "engine/batching/OpeningRecord.h"
#include "engine/render/RendererContract.h"
#include "engine/batching/SpriteBatch.h"

#include <cstdint>
#include <vector>

class GLWindow;
class Shader;
class Texture;

class Renderer {
public:
    struct RegisteredFunction {
        void (*function)(void*);
        void* userData;
    };
    struct VertexInput {
        uint32_t buffer; // GL buffer name
        Mesh::VertexInputDesc layout;
        uint32_t fieldCount;     // Mesh::vertexLayoutFieldCount[layout]
        std::vector<float> copy; // the vertices of a small sprite-layout mesh, for the batch; else empty
    };
    struct IndexBufferHandle {
        uint32_t buffer;            // GL buffer name
        uint32_t count;             // 32-bit indices
        std::vector<uint32_t> copy; // the indices of a small mesh, for the batch; else empty
    };
    // Meshes up to this size are kept in CPU memory too and may join a batch (a sprite is a quad).
    static constexpr unsigned batchMeshMaxVertices = 16;
    static constexpr unsigned batchMeshMaxIndices = 48;
    // Released handles waiting for reuse, per kind. A release beyond this is not recycled: its slot
    // keeps its (emptied) buffer for good. The program stays far below.
    static constexpr int freeStackCapacity = 1024;
    // The conventions that differ from the Direct3D program's (RendererContract.h).
    static constexpr float clearAlpha = 1;
    static constexpr bool depthMaskSwitchesDepthTest = false;
    static constexpr bool frameCallbacksEveryFrame = true;
    static constexpr const char* apiName = "OpenGL";
    static constexpr WindowSurface windowSurface = WindowSurface::OpenGLContext;

    std::vector<uint32_t> buffers;                  // plain buffers of createBuffer and friends
    std::vector<RegisteredFunction> frameCallbacks; // run in order by beginFrame; appended to directly
    bool viewportSet = false;
    int32_t viewportX = 0; // in pixels, as last set
    int32_t viewportY = 0;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    bool scissorSet = false;    // GL's first box is the window's, unknown here
    int32_t scissorBox[4] = {}; // x0, y0, x1, y1 as last set
    bool depthTest = true;      // as last set
    bool depthMask = true;
    // Where no draw has written depth since a clear to 1 (the farthest), in pixels like scissorBox:
    // there the depth test lets every fragment through. Empty (x0 >= x1) when nothing is known.
    int32_t clearedDepthBox[4] = {};
    std::vector<VertexInput> vertexInputs;
    std::vector<IndexBufferHandle> indexBuffers;
    uint32_t freeVertexInputHandles[freeStackCapacity] = {};
    int32_t freeVertexInputCount = 0;
    uint32_t freeIndexHandles[freeStackCapacity] = {};
    int32_t freeIndexCount = 0;
    GLWindow* window = nullptr;
    int32_t maxTextureSize = 0; // in pixels, read from the driver by init
    // Sampler object with nearest filtering for textures of one colour (Texture::samplesOneColour);
    // 0 where the driver lacks sampler objects (before OpenGL 3.3), and those textures filter as set.
    uint32_t nearestSampler = 0;
    uint32_t levelZeroSampler = 0;  // linear, mirrored repeat, no mipmaps: for runs of magnified sprites
    uint32_t unitSamplers[16] = {}; // sampler object bound on each texture unit, 0: the texture's own
    SpriteBatch sprites;            // the pending run
    BatchDraw batchDraw;
    TextureArrays textureArrays;
    OpeningRecord opening;
    struct OpeningPicture {
        uint32_t framebuffer = 0, texture = 0; // GL names, 0 until the first copy
        int32_t width = 0, height = 0;         // of the texture's storage
    } openingPicture;

    static Renderer renderer;

    // Needs the window's context to be current. Returns false when entry points are missing.
    bool init();
    // Whether anything can be drawn: a current context and the shader entry points. Without them the
    // game skips its GPU assets and the program ends as when its window cannot be made.
    bool canDraw() const;
    void viewPort(int x, int y, int width, int height);
    // Box with corners (x0, y0) and (x1, y1), in window pixels from the lower-left corner.
    void scissor(int x0, int y0, int x1, int y1);
    void clear();
    void clearDepth();
    void enableDepthTest(bool enable);
    void enableDepthMask(bool enable);
    void beginFrame();
    // Ends a recording: the program's loading or a frame. Texture arrays whose images changed are
    // built here rather than in the next frame's first run that samples them.
    void endFrame();
    void swapBuffers();
    // Adds a draw of the bound sprite program to the pending run (drawing the run first when the
    // sprite cannot join it); false when the sprite cannot be batched and must be drawn as usual.
    bool addSprite(const Shader& shader, int indexBufferHandle, int vertexInputHandle);
    // Clears the colour of the box the bound sprite program's draw would cover, instead of the draw,
    // when that paints one opaque colour over all of it; false when it does not (or cannot be told).
    // The draw's depth is left to the caller: drawn with colour writes off when writesDepth().
    bool fillWithSprite(const Shader& shader, int indexBufferHandle, int vertexInputHandle);
    bool writesDepth() const { return depthTest && depthMask; }
    // Every draw calls this: a draw that writes depth ends what clearedDepthBox knows.
    void noteDraw();
    // Draws the pending run and restores the bound shader's program and vertex arrays.
    void flushSprites();

    // The frame's opening (OpeningRecord.h): recorded from the swap (or init) until the first draw
    // other than a clear or a fill; the first run drawn then may come from the kept picture.
    void resetOpening();
    void noteOpeningClear(bool colour);
    bool copyOpening(bool keep, int32_t width, int32_t height);
    void drawOpeningRun();

    unsigned createVertexInputBuffer(unsigned vertexCount, float* data, Mesh::VertexInputDesc layout);
    // Overwrites from the start; when the data outgrows the buffer it is re-created, possibly under
    // another handle (the returned one). Storage never shrinks. An unknown handle gets a new buffer.
    unsigned updateVertexInputBuffer(unsigned handle, unsigned vertexCount, float* data, Mesh::VertexInputDesc layout);
    void deleteVertexInputBuffer(unsigned handle);
    unsigned createIndexBuffer(unsigned count, unsigned* data);
    unsigned updateIndexBuffer(unsigned handle, unsigned count, unsigned* data);
    void deleteIndexBuffer(unsigned handle);
    unsigned getTextureID();
    // Samples the texture on unit through nearestSampler (nearest true) or its own parameters.
    void bindSampler(int unit, bool nearest);
    void bindSamplerObjectOn(int unit, uint32_t sampler); // 0: the texture's own parameters

    void pushToFreeVertexHandleStack(unsigned handle);
    void popFromFreeVertexHandleStack();
    void pushToFreeIndexHandleStack(unsigned handle);
    void popFromFreeIndexHandleStack();

    // Plain buffers and whole-store uploads; the game does not use them.
    unsigned createBuffer(unsigned size);
    unsigned createVertexBuffer(unsigned size);
    unsigned createIndexBuffer(unsigned count);
    void sendVerticesToBuffer(unsigned handle, float* data, unsigned floatCount);
    void sendDataToBuffer(unsigned handle, float* data, unsigned floatCount);
    void sendIndicesToBuffer(unsigned bufferIndex, unsigned* data, unsigned count);
    void deleteBuffer(unsigned bufferIndex);
    unsigned getUniformID() { return 0; }
};
static_assert(RendererContract<Renderer>);
