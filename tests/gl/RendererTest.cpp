/*
 * Checks how the shared Renderer manages its buffers and its frame state against what GL itself
 * reports. Buffers are named by handles, which index the renderer's slots; a deleted slot goes on
 * a free stack and the next creation takes it from there, together with its GL buffer name.
 * Updates write in place when the data fits, and otherwise enlarge the storage under the same
 * handle. The frame tests cover the callbacks run by beginFrame, which wait until a viewport was
 * set after init, and the viewport, scissor and pipeline state.
 */
#include "tests/gl/GLTestContext.h"

#include <set>

using BufferTest = GLTest;

// Fills 11 floats per vertex with consecutive values, so each float differs from its neighbours
// and a misplaced copy shows up. The start value tells two data sets apart: 4 vertices from 0 give
// 0 to 43.
static std::vector<float> layout0Vertices(unsigned vertexCount, float firstValue) {
    std::vector<float> data(vertexCount * 11);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = firstValue + (float)i;
    return data;
}

TEST_F(BufferTest, DeletedVertexInputIsRecycledWithItsBufferName) {
    Renderer& r = Renderer::renderer;
    std::vector<float> data = layout0Vertices(4, 0);
    unsigned handle = r.createVertexInputBuffer(4, data.data(), Mesh::PositionUvColorNormal);
    unsigned name = r.vertexInputs[handle].buffer;
    r.deleteVertexInputBuffer(handle);
    // Deletion empties the GL buffer but keeps its name, which is what lets the next creation
    // reuse both slot and name.
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, name), 0) << "a released slot keeps no storage";

    // A skinned vertex takes 19 slots: the 11 of the plain layout, 4 joints and 4 weights. The
    // different layout shows that a recycled slot takes over nothing from its former use.
    std::vector<float> skin(3 * 19, 1.0f);
    unsigned again = r.createVertexInputBuffer(3, skin.data(), Mesh::PositionUvColorNormalSkin);
    EXPECT_EQ(again, handle);
    EXPECT_EQ(r.vertexInputs[again].buffer, name);
    EXPECT_EQ(r.vertexInputs[again].layout, Mesh::PositionUvColorNormalSkin);
    // Position, texture coordinates, colour, normal, joints and weights.
    EXPECT_EQ(r.vertexInputs[again].fieldCount, 6u);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, name), 3 * 19 * 4);
}

TEST_F(BufferTest, DeletedIndexBufferIsRecycledWithItsBufferName) {
    Renderer& r = Renderer::renderer;
    unsigned indices[6] = {0, 1, 2, 2, 1, 3};
    unsigned handle = r.createIndexBuffer(6, indices);
    unsigned name = r.indexBuffers[handle].buffer;
    r.deleteIndexBuffer(handle);
    unsigned again = r.createIndexBuffer(3, indices);
    EXPECT_EQ(again, handle);
    EXPECT_EQ(r.indexBuffers[again].buffer, name);
    EXPECT_EQ(r.indexBuffers[again].count, 3u);
    // Three indices of 4 bytes: the recycled buffer is sized for the new data, not for the six
    // indices it held before.
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, name), 12);
}

TEST_F(BufferTest, ReleasedHandlesComeBackLastInFirstOut) {
    Renderer& r = Renderer::renderer;
    std::vector<float> data = layout0Vertices(1, 0);
    unsigned a = r.createVertexInputBuffer(1, data.data(), Mesh::PositionUvColorNormal);
    unsigned b = r.createVertexInputBuffer(1, data.data(), Mesh::PositionUvColorNormal);
    size_t slots = r.vertexInputs.size();
    // Released as a, then b, so b lies on top of the stack and must be handed out first.
    r.deleteVertexInputBuffer(a);
    r.deleteVertexInputBuffer(b);
    EXPECT_EQ(r.createVertexInputBuffer(1, data.data(), Mesh::PositionUvColorNormal), b);
    EXPECT_EQ(r.createVertexInputBuffer(1, data.data(), Mesh::PositionUvColorNormal), a);
    EXPECT_EQ(r.vertexInputs.size(), slots) << "no new slot while released ones wait";
}

TEST_F(BufferTest, UpdateThatOutgrowsTheBufferKeepsTheHandleWithTheNewSize) {
    Renderer& r = Renderer::renderer;
    std::vector<float> small = layout0Vertices(2, 0);
    unsigned handle = r.createVertexInputBuffer(2, small.data(), Mesh::PositionUvColorNormal);
    std::vector<float> large = layout0Vertices(5, 100);
    // The buffer holds 2 x 44 = 88 bytes and the update needs 220. The new values start at 100, so
    // old contents left in place would fail the comparison below.
    unsigned updated = r.updateVertexInputBuffer(handle, 5, large.data(), Mesh::PositionUvColorNormal);
    EXPECT_EQ(updated, handle);
    GLuint name = r.vertexInputs[updated].buffer;
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, name), 5 * 11 * 4);
    EXPECT_EQ(bufferContents<float>(GL_ARRAY_BUFFER, name, large.size()), large);
}

TEST_F(BufferTest, SmallerUpdateKeepsStorageAndTheRestOfTheOldData) {
    Renderer& r = Renderer::renderer;
    std::vector<float> old = layout0Vertices(3, 0);
    unsigned handle = r.createVertexInputBuffer(3, old.data(), Mesh::PositionUvColorNormal);
    GLuint name = r.vertexInputs[handle].buffer;
    std::vector<float> fresh = layout0Vertices(1, 500);
    // One vertex covers the first 11 floats; floats 11 to 32 must still be the old ones, because
    // an update that fits does not allocate again.
    EXPECT_EQ(r.updateVertexInputBuffer(handle, 1, fresh.data(), Mesh::PositionUvColorNormal), handle);
    EXPECT_EQ(r.vertexInputs[handle].buffer, name);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, name), 3 * 11 * 4);
    std::vector<float> expected = old;
    std::copy(fresh.begin(), fresh.end(), expected.begin());
    EXPECT_EQ(bufferContents<float>(GL_ARRAY_BUFFER, name, expected.size()), expected);
}

TEST_F(BufferTest, UpdateRecordsTheNewLayout) {
    Renderer& r = Renderer::renderer;
    std::vector<float> data(4 * 11, 0.5f);
    unsigned handle = r.createVertexInputBuffer(4, data.data(), Mesh::PositionUvColorNormal);
    // 8 vertices of 5 slots fit in the 4 x 11 slots already there.
    r.updateVertexInputBuffer(handle, 8, data.data(), Mesh::PositionUv);
    EXPECT_EQ(r.vertexInputs[handle].layout, Mesh::PositionUv);
    EXPECT_EQ(r.vertexInputs[handle].fieldCount, 2u);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, r.vertexInputs[handle].buffer), 4 * 11 * 4);
}

TEST_F(BufferTest, IndexUpdateSetsTheCountOnlyWhenItFits) {
    Renderer& r = Renderer::renderer;
    unsigned six[6] = {0, 1, 2, 3, 4, 5};
    unsigned handle = r.createIndexBuffer(6, six);
    GLuint name = r.indexBuffers[handle].buffer;
    // Three indices fit into the 24 bytes there, so the storage stays and just the count drops. A
    // draw relies on that count to leave out the old indices behind it.
    EXPECT_EQ(r.updateIndexBuffer(handle, 3, six), handle);
    EXPECT_EQ(r.indexBuffers[handle].count, 3u);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, name), 24);
    unsigned nine[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    // Nine indices need 36 bytes and do not fit in 24, so the storage grows. The values run
    // downwards to differ from the first six.
    EXPECT_EQ(r.updateIndexBuffer(handle, 9, nine), handle);
    EXPECT_EQ(r.indexBuffers[handle].count, 9u);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, r.indexBuffers[handle].buffer), 36);
    EXPECT_EQ(bufferContents<unsigned>(GL_ELEMENT_ARRAY_BUFFER, name, 9), std::vector<unsigned>(nine, nine + 9));
}

TEST_F(BufferTest, AnEarlierGLErrorIsNotTakenForAnOverflowingUpdate) {
    Renderer& r = Renderer::renderer;
    std::vector<float> data = layout0Vertices(2, 0);
    unsigned handle = r.createVertexInputBuffer(2, data.data(), Mesh::PositionUvColorNormal);
    unsigned other = r.createVertexInputBuffer(1, data.data(), Mesh::PositionUvColorNormal);
    r.deleteVertexInputBuffer(other); // a re-creation would take this slot
    glViewport(0, 0, -1, -1);         // leaves GL_INVALID_VALUE pending
    // One vertex fits in a buffer made for two, so this has to be a write in place despite the
    // pending error. The size of 88 bytes and the free slot still waiting show that nothing was
    // created anew.
    EXPECT_EQ(r.updateVertexInputBuffer(handle, 1, data.data(), Mesh::PositionUvColorNormal), handle);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, r.vertexInputs[handle].buffer), 2 * 11 * 4);
    EXPECT_EQ(r.freeVertexInputCount, 1);
}

TEST_F(BufferTest, UnknownHandlesWriteNothing) {
    Renderer& r = Renderer::renderer;
    size_t slots = r.vertexInputs.size();
    size_t indexSlots = r.indexBuffers.size();
    // Both handles lie far beyond the slots in use. Pushing them on a free stack would later hand
    // out slots that do not exist, so the counts must stay 0.
    r.deleteVertexInputBuffer(1u << 30);
    r.deleteIndexBuffer((unsigned)-1);
    EXPECT_EQ(r.freeVertexInputCount, 0);
    EXPECT_EQ(r.freeIndexCount, 0);
    // An update of a handle that was never made gives the data a buffer of its own.
    std::vector<float> data = layout0Vertices(2, 7);
    // The returned handle is the one to keep: it differs from the argument when a new slot had to
    // be made.
    unsigned handle = r.updateVertexInputBuffer(77777, 2, data.data(), Mesh::PositionUvColorNormal);
    ASSERT_LT(handle, r.vertexInputs.size());
    EXPECT_EQ(r.vertexInputs.size(), slots + 1);
    EXPECT_EQ(bufferContents<float>(GL_ARRAY_BUFFER, r.vertexInputs[handle].buffer, data.size()), data);
    unsigned indices[3] = {0, 1, 2};
    unsigned index = r.updateIndexBuffer(123456, 3, indices);
    ASSERT_LT(index, r.indexBuffers.size());
    EXPECT_EQ(r.indexBuffers.size(), indexSlots + 1);
}

TEST_F(BufferTest, ReleasingTwiceDoesNotHandOneSlotToTwoOwners) {
    Renderer& r = Renderer::renderer;
    std::vector<float> data = layout0Vertices(1, 0);
    unsigned handle = r.createVertexInputBuffer(1, data.data(), Mesh::PositionUvColorNormal);
    r.deleteVertexInputBuffer(handle);
    // The second release must not push the handle again. With two entries on the stack, both
    // creations below would get the same slot and overwrite each other's data.
    r.deleteVertexInputBuffer(handle);
    unsigned first = r.createVertexInputBuffer(1, data.data(), Mesh::PositionUvColorNormal);
    unsigned second = r.createVertexInputBuffer(1, data.data(), Mesh::PositionUvColorNormal);
    EXPECT_EQ(first, handle);
    EXPECT_NE(second, first);
}

TEST_F(BufferTest, FreeStackOverflowDropsTheExtraHandlesSafely) {
    Renderer& r = Renderer::renderer;
    // Ten more than the free stack holds, so that the last ten releases find it full.
    const int total = Renderer::freeStackCapacity + 10;
    std::vector<float> data = layout0Vertices(1, 0);
    std::vector<unsigned> handles;
    for (int i = 0; i < total; i++)
        handles.push_back(r.createVertexInputBuffer(1, data.data(), Mesh::PositionUvColorNormal));
    for (unsigned handle : handles)
        r.deleteVertexInputBuffer(handle);
    EXPECT_EQ(r.freeVertexInputCount, Renderer::freeStackCapacity);
    // The stack gives back as many slots as it holds and the other ten creations need new ones. A
    // set drops duplicates, so its size equals the total just when no slot was given out twice.
    std::set<unsigned> given;
    for (int i = 0; i < total; i++)
        given.insert(r.createVertexInputBuffer(1, data.data(), Mesh::PositionUvColorNormal));
    EXPECT_EQ(given.size(), (size_t)total) << "every creation got a slot of its own";
    EXPECT_EQ(r.freeVertexInputCount, 0);
    r.popFromFreeVertexHandleStack(); // on an empty stack: nothing happens
    r.popFromFreeIndexHandleStack();
    EXPECT_EQ(r.freeVertexInputCount, 0);
    EXPECT_EQ(r.freeIndexCount, 0);
}

TEST_F(BufferTest, DrawAfterASmallerIndexUpdateUsesTheNewCount) {
    Renderer& r = Renderer::renderer;
    auto shader = makeShader("color", colorVertexShader, colorFragmentShader, {{"mvMat", -1, 16}});
    std::vector<float> vertices;
    std::vector<unsigned> indices;
    // The red rectangle comes first, so its six indices are the first half of the twelve and the
    // blue one's are the second half.
    addRectangle(vertices, indices, 10, 10, 40, 40, 1, 0, 0);
    addRectangle(vertices, indices, 60, 10, 90, 40, 0, 0, 1);
    unsigned vertexInput = r.createVertexInputBuffer(8, vertices.data(), Mesh::PositionUvColorNormal);
    unsigned indexBuffer = r.createIndexBuffer(12, indices.data());
    float projection[16];
    pixelProjection(projection, windowWidth, windowHeight);

    shader->bind();
    shader->sendMatrix4x4("mvMat", projection);
    r.clear();
    shader->drawIndexed((int)indexBuffer, (int)vertexInput);
    EXPECT_EQ(pixel(25, 25), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(75, 25), (Rgb{0, 0, 255}));

    // Shrinks the count from 12 to 6 while the blue rectangle's indices stay in the buffer behind
    // it.
    EXPECT_EQ(r.updateIndexBuffer(indexBuffer, 6, indices.data()), indexBuffer);
    // Without this clear the blue pixels of the first draw would still be there and the last check
    // would fail.
    r.clear();
    shader->drawIndexed((int)indexBuffer, (int)vertexInput);
    EXPECT_EQ(pixel(25, 25), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(75, 25), (Rgb{255, 255, 255})) << "the second rectangle's indices are not drawn";
}

using FrameTest = GLTest;

// Receives the calls in order. The callbacks are plain functions, so the log reaches them through
// the user pointer and has to outlive the frames that run them.
struct CallLog {
    std::vector<int> calls;
};

static void recordOne(void* user) { static_cast<CallLog*>(user)->calls.push_back(1); }
static void recordTwo(void* user) { static_cast<CallLog*>(user)->calls.push_back(2); }
// Grows the callback list while beginFrame is going through it, so that loop has to cope with
// entries added on the way. The flag keeps later calls from adding another one.
static void appendRecordTwo(void* user) {
    static_cast<CallLog*>(user)->calls.push_back(3);
    // Registered from inside a callback: still runs in this frame, once.
    static bool appended = false;
    if (!appended) {
        appended = true;
        Renderer::renderer.frameCallbacks.push_back({recordTwo, user});
    }
}

TEST_F(FrameTest, CallbacksRunOnlyOnceAViewportWasSetAfterInit) {
    Renderer& r = Renderer::renderer;
    CallLog log;
    // Drops the viewport state set up before the test, so the two frames below must leave the
    // callbacks waiting.
    r.init();
    r.frameCallbacks.push_back({recordOne, &log});
    r.frameCallbacks.push_back({recordTwo, &log});
    r.beginFrame();
    r.beginFrame();
    EXPECT_TRUE(log.calls.empty());

    r.viewPort(0, 0, windowWidth, windowHeight);
    r.beginFrame();
    EXPECT_EQ(log.calls, (std::vector<int>{1, 2}));
    r.beginFrame();
    EXPECT_EQ(log.calls, (std::vector<int>{1, 2, 1, 2})) << "and at every frame afterwards";

    // The callbacks stay registered through init; they are held back again until the next viewPort
    // call.
    r.init();
    r.beginFrame();
    EXPECT_EQ(log.calls.size(), 4u) << "init clears the viewport flag";
}

TEST_F(FrameTest, ACallbackAddedDuringTheFrameRunsInThatFrame) {
    Renderer& r = Renderer::renderer;
    CallLog log;
    r.frameCallbacks.push_back({appendRecordTwo, &log});
    r.beginFrame();
    // The added callback goes to the end of the list, so its 2 follows the 3 of the one that added
    // it.
    EXPECT_EQ(log.calls, (std::vector<int>{3, 2}));
}

TEST_F(FrameTest, ViewPortSetsExactlyTheGivenBox) {
    // Unlike scissor, viewPort takes a position and a size, and passes them on unchanged.
    Renderer::renderer.viewPort(3, 4, 50, 60);
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{3, 4, 50, 60}));
}

// GL wants a corner and a size, so the second corner is turned into a difference: 300 - 100 = 200
// wide and 250 - 50 = 200 high. The first case starts at 0, where corner and size are the same
// numbers and a mix-up would not show.
TEST_F(FrameTest, ScissorTakesTwoCorners) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<GLint> box;
    };
    const Case cases[] = {
        {0, 0, 1280, 720, {0, 0, 1280, 720}},
        {100, 50, 300, 250, {100, 50, 200, 200}},
    };
    for (const Case& c : cases) {
        Renderer::renderer.scissor(c.x0, c.y0, c.x1, c.y1);
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(std::vector<GLint>(box, box + 4), c.box) << c.x0 << "," << c.y0;
    }
}

TEST_F(FrameTest, ScissorLimitsClearing) {
    Renderer& r = Renderer::renderer;
    glClearColor(0, 0, 0, 1);
    r.clear();
    glClearColor(1, 1, 1, 1);
    // The second corner is exclusive: columns 10 to 29 and rows 20 to 39 are cleared. The pixels
    // checked below lie on both sides of these edges.
    r.scissor(10, 20, 30, 40);
    r.clear();
    EXPECT_EQ(pixel(10, 20), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixel(29, 39), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixel(30, 39), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(29, 40), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(9, 20), (Rgb{0, 0, 0}));
}

TEST_F(FrameTest, InitSetsThePipelineState) {
    Renderer& r = Renderer::renderer;
    // Sets some state to other values first, so that the checks below prove init's own work and
    // not what an earlier init left behind.
    glDisable(GL_BLEND);
    glDepthFunc(GL_ALWAYS);
    gli::glActiveTexture(GL_TEXTURE3);
    r.init();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint value = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_EQ(std::vector<float>(clearColor, clearColor + 4), (std::vector<float>{1, 1, 1, 1}));
    // init stores the driver's limit, so both values must agree.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    EXPECT_EQ(r.maxTextureSize, value);
    EXPECT_GE(r.maxTextureSize, 1024);
}
