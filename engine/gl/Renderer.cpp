/*
 * Holds the GL device state and the mesh buffers that the game draws with. Calls that change the
 * viewport, scissor box or depth state, and the clears, first draw the pending sprite run, which
 * was gathered under the old state, then record the new values so that other code can read them
 * without asking GL. Mesh data lives in slots addressed by integer handles, and released slots
 * wait on a fixed-size stack per kind. init must run with a current context before drawing or
 * buffer calls, since it fetches the entry points and resets the recorded state; swapBuffers ends
 * a frame and starts the next opening record.
 */
#include "engine/gl/Renderer.h"

#include "engine/gl/Shader.h"
#include "engine/gl/Texture.h"
#include "engine/gl/gli.h"
#include "engine/shell/glwindow.h"

#include <SDL.h>

Renderer Renderer::renderer;
// Every window of this program, made before main or after, has an OpenGL context.
[[maybe_unused]] static const bool windowSurfaceChosen = (programWindowSurface = Renderer::windowSurface, true);

// Sampler objects are optional (OpenGL 3.3): fetched here rather than with the required entry points.
static PFNGLGENSAMPLERSPROC genSamplers = nullptr;
// Null until fetched. bindSamplerObjectOn tests it, so sampler changes do nothing on a driver
// without sampler objects.
static PFNGLBINDSAMPLERPROC bindSamplerObject = nullptr;
static PFNGLSAMPLERPARAMETERIPROC samplerParameter = nullptr;

// The extension is asked for first because SDL_GL_GetProcAddress may return a non-null pointer for
// a function the driver does not support. If one of the three is not found, init leaves both
// samplers at 0.
static bool fetchSamplerEntryPoints() {
    if (!SDL_GL_ExtensionSupported("GL_ARB_sampler_objects"))
        return false;
    genSamplers = reinterpret_cast<PFNGLGENSAMPLERSPROC>(SDL_GL_GetProcAddress("glGenSamplers"));
    bindSamplerObject = reinterpret_cast<PFNGLBINDSAMPLERPROC>(SDL_GL_GetProcAddress("glBindSampler"));
    samplerParameter = reinterpret_cast<PFNGLSAMPLERPARAMETERIPROC>(SDL_GL_GetProcAddress("glSamplerParameteri"));
    return genSamplers && bindSamplerObject && samplerParameter;
}

// Both callers pass a minifying filter without mipmaps, so these samplers read the base level
// only.
static uint32_t createSampler(GLint filter, GLint wrap, GLint minFilter) {
    GLuint sampler = 0;
    genSamplers(1, &sampler);
    samplerParameter(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    samplerParameter(sampler, GL_TEXTURE_MAG_FILTER, filter);
    samplerParameter(sampler, GL_TEXTURE_WRAP_S, wrap);
    samplerParameter(sampler, GL_TEXTURE_WRAP_T, wrap);
    return sampler;
}

// Brings GL and the recorded state into step, also when called again. Missing entry points only
// change the result: the rest of the setup still runs.
bool Renderer::init() {
    int missing = initExtensionsGL();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE); // back faces culled, counter-clockwise front faces: GL's defaults
    glClearColor(1.0f, 1.0f, 1.0f, clearAlpha);
    // Less-or-equal lets a later sprite at the same depth draw over an earlier one; GL's default,
    // GL_LESS, would reject it.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    // Stays enabled, so clears are confined to the scissor box too. fillWithSprite relies on this
    // to clear only its own box.
    glEnable(GL_SCISSOR_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (gli::glActiveTexture)
        gli::glActiveTexture(GL_TEXTURE0);
    Shader::bound = nullptr;
    SDL_GL_SetSwapInterval(1); // wait for the vertical refresh; may be refused, e.g. under Xvfb
    for (Texture*& texture : Texture::bound)
        texture = nullptr;
    Texture::unitZeroPending = -1;
    freeVertexInputCount = 0;
    freeIndexCount = 0;
    viewportSet = false;
    viewportX = viewportY = viewportWidth = viewportHeight = 0;
    scissorSet = false;
    glDepthMask(GL_TRUE);
    // writesDepth reads these two flags instead of asking GL, so they must match the calls made
    // above.
    depthTest = depthMask = true;
    // Equal left and right edges make the box empty: with the depth test on, fillWithSprite
    // refuses until a clear under a known scissor box.
    clearedDepthBox[0] = clearedDepthBox[2] = 0;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureSize = size;
    // Reset before the fetch, so that names from an earlier init are not used when sampler objects
    // are unavailable now.
    nearestSampler = levelZeroSampler = 0;
    if (fetchSamplerEntryPoints()) {
        nearestSampler = createSampler(GL_NEAREST, GL_CLAMP_TO_EDGE, GL_NEAREST);
        // The texture arrays' sampling without their mipmaps: magnified sprites read level 0 only, and
        // a software rasteriser skips the level-of-detail work.
        levelZeroSampler = createSampler(GL_LINEAR, GL_MIRRORED_REPEAT, GL_LINEAR);
    }
    sprites.clear(); // drawn in an earlier context, if at all
    batchDraw.init();
    textureArrays.init();
    resetOpening();
    for (int unit = 0; unit < 16; unit++) {
        if (nearestSampler)
            bindSamplerObject((GLuint)unit, 0); // a sampler of an earlier init may still be bound
        // Must agree with GL, because bindSamplerObjectOn skips a bind whose value equals the
        // recorded one.
        unitSamplers[unit] = 0;
    }
    return missing == 0;
}

// One shader entry point is tested for the whole set. SDL tracks the current context per thread,
// so this is false on a thread that has none.
bool Renderer::canDraw() const { return gli::glCreateShader && SDL_GL_GetCurrentContext(); }

// The flush must come first: addSprite placed and dropped sprites by the old viewport size.
void Renderer::viewPort(int x, int y, int width, int height) {
    flushSprites();
    glViewport(x, y, width, height);
    viewportSet = true;
    viewportX = x;
    viewportY = y;
    viewportWidth = width;
    viewportHeight = height;
}

// GL takes a corner and a size: (10, 20, 110, 70) becomes a box 100 wide and 50 high at (10, 20).
// x1 must not be below x0, nor y1 below y0, as GL refuses a negative size.
void Renderer::scissor(int x0, int y0, int x1, int y1) {
    flushSprites();
    glScissor(x0, y0, x1 - x0, y1 - y0);
    scissorSet = true;
    scissorBox[0] = x0, scissorBox[1] = y0, scissorBox[2] = x1, scissorBox[3] = y1;
}

// The clear fills the scissor box: the depth test passes everywhere inside it until the next draw
// that writes depth.
static void noteDepthCleared(const Renderer& renderer, int32_t* box) {
    // Before the first scissor call the extent is unknown, so zeros leave the box empty and
    // nothing counts as cleared.
    for (int i = 0; i < 4; i++)
        box[i] = renderer.scissorSet ? renderer.scissorBox[i] : 0;
}

// Pending sprites were issued before the clear, so they are drawn before it; drawn afterwards they
// would show on top.
void Renderer::clear() {
    flushSprites();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    noteDepthCleared(*this, clearedDepthBox);
    noteOpeningClear(true);
}

void Renderer::clearDepth() {
    flushSprites();
    glClear(GL_DEPTH_BUFFER_BIT);
    noteDepthCleared(*this, clearedDepthBox);
    noteOpeningClear(false);
}

// Ends the opening, so flushSprites draws the next run directly. The whole box is dropped, not
// just the part drawn on, because the area a draw covers is not tracked.
void Renderer::noteDraw() {
    opening.open = false;
    // With the depth test off GL writes no depth even when the mask is on, so either flag being
    // off keeps the box valid.
    if (writesDepth())
        clearedDepthBox[0] = clearedDepthBox[2] = 0;
}

// Setting the value it already has still ends the pending run.
void Renderer::enableDepthTest(bool enable) {
    flushSprites();
    depthTest = enable;
    if (enable)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

// The flush comes before depthMask changes because it can reach noteDraw, which must see the mask
// the run is drawn with.
void Renderer::enableDepthMask(bool enable) {
    flushSprites();
    glDepthMask(enable ? GL_TRUE : GL_FALSE);
    depthMask = enable;
}

// Runs no callbacks until viewPort has been called after init.
void Renderer::beginFrame() {
    if (!viewportSet)
        return;
    // A callback may append further callbacks: the count is read again after each call.
    for (size_t i = 0; i < frameCallbacks.size(); i++)
        frameCallbacks[i].function(frameCallbacks[i].userData);
}

void Renderer::endFrame() { textureArrays.buildChanged(); }

// The last run has to reach the back buffer before it is presented. The new record begins after
// that flush, so the run still counts towards the old frame; it begins even when there is no
// window to present to.
void Renderer::swapBuffers() {
    flushSprites();
    if (window && window->windowHandle)
        SDL_GL_SwapWindow(window->windowHandle);
    opening.begin();
}

// Bytes of vertexCount vertices of a layout; an unknown layout gets no storage and no fields.
static long long vertexBytes(unsigned vertexCount, Mesh::VertexInputDesc layout) {
    // Checked before the layout is used as an index into vertexLayoutSizes.
    if (!Mesh::isValidLayout(layout))
        return 0;
    // Four bytes per float, widened before multiplying so that large counts do not overflow 32
    // bits. Four vertices of an 8-float layout take 4 * 4 * 8 = 128 bytes.
    return (long long)vertexCount * 4 * Mesh::vertexLayoutSizes[layout];
}

static uint32_t fieldCountOf(Mesh::VertexInputDesc layout) {
    return Mesh::isValidLayout(layout) ? Mesh::vertexLayoutFieldCount[layout] : 0;
}

// A small sprite-layout mesh is kept for the batch; anything else keeps no copy.
static void keepVertices(Renderer::VertexInput& slot, unsigned vertexCount, const float* data) {
    // Cleared first, so a slot given a larger mesh, another layout or null data does not keep its
    // former vertices. An empty copy keeps the mesh out of batches.
    slot.copy.clear();
    if (data && slot.layout == Mesh::PositionUvColorNormal && vertexCount <= Renderer::batchMeshMaxVertices)
        slot.copy.assign(data, data + (size_t)vertexCount * SpriteBatch::meshFloatsPerVertex);
}

static void keepIndices(Renderer::IndexBufferHandle& slot, unsigned count, const unsigned* data) {
    slot.copy.clear();
    if (data && count <= Renderer::batchMeshMaxIndices)
        slot.copy.assign(data, data + count);
}

// Takes the most recently released slot, or appends one with a new buffer name. Slots are not
// erased on release, so a handle stays a valid index.
unsigned Renderer::createVertexInputBuffer(unsigned vertexCount, float* data, Mesh::VertexInputDesc layout) {
    unsigned handle;
    if (freeVertexInputCount > 0) {
        handle = freeVertexInputHandles[freeVertexInputCount - 1];
        popFromFreeVertexHandleStack();
        vertexInputs[handle].layout = layout;
        vertexInputs[handle].fieldCount = fieldCountOf(layout);
    } else {
        GLuint name = 0;
        gli::glGenBuffers(1, &name);
        vertexInputs.push_back({name, layout, fieldCountOf(layout), {}});
        handle = (unsigned)vertexInputs.size() - 1;
    }
    keepVertices(vertexInputs[handle], vertexCount, data);
    gli::glBindBuffer(GL_ARRAY_BUFFER, vertexInputs[handle].buffer);
    // glBufferData replaces the whole store, so the size a reused slot had before does not matter.
    gli::glBufferData(GL_ARRAY_BUFFER, vertexBytes(vertexCount, layout), data, GL_STATIC_DRAW);
    return handle;
}

// Works like createVertexInputBuffer but on its own slots and stack, so a vertex handle and an
// index handle may be the same number and mean different buffers.
unsigned Renderer::createIndexBuffer(unsigned count, unsigned* data) {
    unsigned handle;
    if (freeIndexCount > 0) {
        handle = freeIndexHandles[freeIndexCount - 1];
        popFromFreeIndexHandleStack();
        indexBuffers[handle].count = count;
    } else {
        GLuint name = 0;
        gli::glGenBuffers(1, &name);
        indexBuffers.push_back({name, count, {}});
        handle = (unsigned)indexBuffers.size() - 1;
    }
    keepIndices(indexBuffers[handle], count, data);
    gli::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[handle].buffer);
    gli::glBufferData(GL_ELEMENT_ARRAY_BUFFER, (long long)count * 4, data, GL_STATIC_DRAW);
    return handle;
}

// Sub-data upload at offset 0; false when GL reports that the data is larger than the storage.
// Errors left over from earlier calls are drained first so that they are not taken for this one's.
static bool uploadFits(unsigned target, uint32_t buffer, long long bytes, const void* data) {
    // The limit of 32 keeps the loop finite where glGetError goes on reporting an error, as it may
    // without a current context.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; i++) {
    }
    gli::glBindBuffer(target, buffer);
    gli::glBufferSubData(target, 0, bytes, data);
    // GL reports a range past the end of the storage as GL_INVALID_VALUE; data of exactly the
    // storage's size fits.
    return glGetError() != GL_INVALID_VALUE;
}

unsigned Renderer::updateVertexInputBuffer(unsigned handle, unsigned vertexCount, float* data,
                                           Mesh::VertexInputDesc layout) {
    if (handle >= vertexInputs.size())
        return createVertexInputBuffer(vertexCount, data, layout);
    // Not to be used after createVertexInputBuffer below, whose push_back can move the vector's
    // elements.
    VertexInput& slot = vertexInputs[handle];
    // Stored before keepVertices runs, which decides from slot.layout whether to keep a copy.
    slot.layout = layout;
    slot.fieldCount = fieldCountOf(layout);
    // In one layout, a buffer made for 8 vertices takes 4 in place, while 12 do not fit and lead
    // to re-creation.
    if (uploadFits(GL_ARRAY_BUFFER, slot.buffer, vertexBytes(vertexCount, layout), data)) {
        keepVertices(slot, vertexCount, data);
        return handle;
    }
    // Released on top of the free stack, so the re-created buffer normally keeps the handle.
    deleteVertexInputBuffer(handle);
    return createVertexInputBuffer(vertexCount, data, layout);
}

unsigned Renderer::updateIndexBuffer(unsigned handle, unsigned count, unsigned* data) {
    if (handle >= indexBuffers.size())
        return createIndexBuffer(count, data);
    if (uploadFits(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[handle].buffer, (long long)count * 4, data)) {
        // Changed only after the upload fits, so the count does not exceed the indices stored.
        indexBuffers[handle].count = count;
        keepIndices(indexBuffers[handle], count, data);
        return handle;
    }
    deleteIndexBuffer(handle);
    return createIndexBuffer(count, data);
}

// True when handle is already waiting on the stack: releasing it twice would hand one slot to two
// owners.
static bool onStack(const uint32_t* stack, int32_t count, unsigned handle) {
    for (int32_t i = 0; i < count; i++) {
        if (stack[i] == handle)
            return true;
    }
    return false;
}

void Renderer::deleteVertexInputBuffer(unsigned handle) {
    if (handle >= vertexInputs.size() || onStack(freeVertexInputHandles, freeVertexInputCount, handle))
        return;
    gli::glBindBuffer(GL_ARRAY_BUFFER, vertexInputs[handle].buffer);
    // Size 0 gives up the storage but leaves the name valid for the next mesh.
    gli::glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
    vertexInputs[handle].copy.clear();
    pushToFreeVertexHandleStack(handle);
}

void Renderer::deleteIndexBuffer(unsigned handle) {
    if (handle >= indexBuffers.size() || onStack(freeIndexHandles, freeIndexCount, handle))
        return;
    gli::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[handle].buffer);
    gli::glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
    indexBuffers[handle].count = 0;
    indexBuffers[handle].copy.clear();
    pushToFreeIndexHandleStack(handle);
}

// The caller owns the name: it is neither recorded nor deleted here.
unsigned Renderer::getTextureID() {
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void Renderer::bindSampler(int unit, bool nearest) { bindSamplerObjectOn(unit, nearest ? nearestSampler : 0); }

void Renderer::bindSamplerObjectOn(int unit, uint32_t sampler) {
    // unitSamplers has 16 entries, so other units are ignored. Skipping equal values requires
    // sampler binds to go through here, or the record goes stale.
    if (unit < 0 || unit >= 16 || unitSamplers[unit] == sampler || !bindSamplerObject)
        return;
    bindSamplerObject((GLuint)unit, sampler);
    unitSamplers[unit] = sampler;
}

// Does not look for duplicates; deleteVertexInputBuffer does so with onStack before pushing.
void Renderer::pushToFreeVertexHandleStack(unsigned handle) {
    if (freeVertexInputCount < freeStackCapacity)
        freeVertexInputHandles[freeVertexInputCount++] = handle;
}

// Only lowers the count, so the caller reads the top entry first. An empty stack stays empty.
void Renderer::popFromFreeVertexHandleStack() {
    if (freeVertexInputCount > 0)
        freeVertexInputCount--;
}

void Renderer::pushToFreeIndexHandleStack(unsigned handle) {
    if (freeIndexCount < freeStackCapacity)
        freeIndexHandles[freeIndexCount++] = handle;
}

void Renderer::popFromFreeIndexHandleStack() {
    if (freeIndexCount > 0)
        freeIndexCount--;
}

// The size is ignored: storage comes with the first upload. The result indexes buffers, and is
// neither a GL name nor a mesh handle.
unsigned Renderer::createBuffer(unsigned) {
    GLuint name = 0;
    gli::glGenBuffers(1, &name);
    buffers.push_back(name);
    return (unsigned)buffers.size() - 1;
}

unsigned Renderer::createVertexBuffer(unsigned size) { return createBuffer(size); }

// Null data reserves count * 4 bytes with undefined contents and keeps no copy, so the mesh cannot
// be batched until updateIndexBuffer supplies the indices.
unsigned Renderer::createIndexBuffer(unsigned count) { return createIndexBuffer(count, nullptr); }

// Takes a vertexInputs handle, not an index from createBuffer. The store is replaced, so the data
// may outgrow it.
void Renderer::sendVerticesToBuffer(unsigned handle, float* data, unsigned floatCount) {
    if (handle >= vertexInputs.size())
        return;
    gli::glBindBuffer(GL_ARRAY_BUFFER, vertexInputs[handle].buffer);
    gli::glBufferData(GL_ARRAY_BUFFER, (long long)floatCount * 4, data, GL_STATIC_DRAW);
    vertexInputs[handle].copy.clear(); // raw floats of no known layout
}

void Renderer::sendDataToBuffer(unsigned handle, float* data, unsigned floatCount) {
    sendVerticesToBuffer(handle, data, floatCount);
}

// Unlike sendVerticesToBuffer, this takes an index into buffers, as createBuffer returns it.
void Renderer::sendIndicesToBuffer(unsigned bufferIndex, unsigned* data, unsigned count) {
    if (bufferIndex >= buffers.size())
        return;
    gli::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[bufferIndex]);
    gli::glBufferData(GL_ELEMENT_ARRAY_BUFFER, (long long)count * 4, data, GL_STATIC_DRAW);
}

// The entry stays with name 0, so the other indices do not shift and a second delete returns
// early.
void Renderer::deleteBuffer(unsigned bufferIndex) {
    if (bufferIndex >= buffers.size() || buffers[bufferIndex] == 0)
        return;
    gli::glDeleteBuffers(1, &buffers[bufferIndex]);
    buffers[bufferIndex] = 0;
}
