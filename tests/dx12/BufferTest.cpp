// Vertex and index buffers behind handles: views, in-place updates of the same size, new buffers of
// exactly the new size otherwise, and handle reuse.
#include "tests/dx12/Dx12Fixture.h"

namespace {

using BufferTest = Dx12Test;

// Eleven floats are one PositionUvColorNormal vertex, 44 bytes. Narrower layouts may read from the
// same data.
std::vector<float> vertices(unsigned count) { return std::vector<float>(size_t(count) * 11, 0.25f); }

// Four vertices of 44 bytes must give a view of 176 bytes, and a nonzero address shows that a
// buffer stands behind it.
TEST_F(BufferTest, VertexViewOfFourLayoutZeroVertices) {
    std::vector<float> v = vertices(4);
    unsigned handle = renderer.createVertexInputBuffer(4, v.data(), Mesh::PositionUvColorNormal);
    const D3D12_VERTEX_BUFFER_VIEW& view = renderer.vertexViews[handle];
    EXPECT_EQ(view.SizeInBytes, 176u);
    EXPECT_EQ(view.StrideInBytes, 44u);
    EXPECT_NE(view.BufferLocation, 0u);
}

TEST_F(BufferTest, StrideFollowsTheLayout) {
    // Strides in bytes. The two skinned layouts are 32 bytes wider than their unskinned forms: 44
    // becomes 76 and 32 becomes 64.
    const std::pair<Mesh::VertexInputDesc, unsigned> layouts[] = {
        {Mesh::PositionUvColorNormal, 44}, {Mesh::PositionUvNormal, 32},          {Mesh::PositionUv, 20},
        {Mesh::PositionOnly, 12},          {Mesh::PositionUvColorNormalSkin, 76}, {Mesh::PositionUvNormalSkin, 64}};
    // The widest layout takes 76 / 4 = 19 floats a vertex, so this array covers three vertices of
    // every layout in the table.
    std::vector<float> v(3 * 19, 0.0f);
    for (auto [layout, stride] : layouts) {
        unsigned handle = renderer.createVertexInputBuffer(3, v.data(), layout);
        EXPECT_EQ(renderer.vertexViews[handle].StrideInBytes, stride) << layout;
        EXPECT_EQ(renderer.vertexViews[handle].SizeInBytes, 3 * stride) << layout;
    }
}

// A handle must survive each update, whether or not the buffer behind it is replaced.
TEST_F(BufferTest, SameSizeUpdatesInPlaceOtherSizesReplaceTheBuffer) {
    std::vector<float> v = vertices(4);
    unsigned handle = renderer.createVertexInputBuffer(4, v.data(), Mesh::PositionUvColorNormal);
    // A plain pointer kept for comparison; it holds no reference to the resource.
    ID3D12Resource* first = renderer.vertexResources[handle].Get();
    EXPECT_EQ(renderer.updateVertexInputBuffer(handle, 4, v.data(), Mesh::PositionUvColorNormal), handle);
    EXPECT_EQ(renderer.vertexResources[handle].Get(), first);

    // Three vertices take 3 * 44 = 132 bytes, so the view must shrink from 176 and not keep the
    // old size.
    EXPECT_EQ(renderer.updateVertexInputBuffer(handle, 3, v.data(), Mesh::PositionUvColorNormal), handle);
    EXPECT_EQ(renderer.vertexViews[handle].SizeInBytes, 132u) << "smaller: exactly the new size";
    // Six vertices need 66 floats, more than the 44 in v, hence a second array.
    std::vector<float> more = vertices(6);
    EXPECT_EQ(renderer.updateVertexInputBuffer(handle, 6, more.data(), Mesh::PositionUvColorNormal), handle);
    EXPECT_EQ(renderer.vertexViews[handle].SizeInBytes, 264u);

    unsigned indices[6] = {0, 1, 2, 0, 2, 3};
    unsigned index = renderer.createIndexBuffer(6, indices);
    EXPECT_EQ(renderer.indexViews[index].SizeInBytes, 24u);
    EXPECT_EQ(renderer.indexViews[index].Format, DXGI_FORMAT_R32_UINT);
    // The first three indices are 12 bytes. The view has to shrink with them, since its size
    // stands for the number of indices drawn.
    EXPECT_EQ(renderer.updateIndexBuffer(index, 3, indices), index);
    EXPECT_EQ(renderer.indexViews[index].SizeInBytes, 12u) << "a draw takes 3 indices now";
}

// Freed handles come back in reverse order: a then b are released, so b is handed out first. Index
// handles are reused separately from vertex handles.
TEST_F(BufferTest, ReleasedHandlesAreTakenAgainLastFirst) {
    std::vector<float> v = vertices(4);
    unsigned indices[3] = {0, 1, 2};
    unsigned a = renderer.createVertexInputBuffer(4, v.data(), Mesh::PositionUvColorNormal);
    unsigned b = renderer.createVertexInputBuffer(4, v.data(), Mesh::PositionUvColorNormal);
    unsigned ia = renderer.createIndexBuffer(3, indices);
    renderer.deleteVertexInputBuffer(a);
    renderer.deleteVertexInputBuffer(b);
    renderer.deleteIndexBuffer(ia);
    EXPECT_EQ(renderer.createVertexInputBuffer(2, v.data(), Mesh::PositionUvColorNormal), b);
    EXPECT_EQ(renderer.createVertexInputBuffer(2, v.data(), Mesh::PositionUvColorNormal), a);
    EXPECT_EQ(renderer.createIndexBuffer(3, indices), ia);
    // The reused handle must show its new contents, 2 * 44 = 88 bytes, and not the 176 of its
    // former buffer.
    EXPECT_EQ(renderer.vertexViews[a].SizeInBytes, 88u);
}

TEST_F(BufferTest, FreeStackTakesAtMostItsCapacityAndOnlyKnownHandles) {
    std::vector<float> v = vertices(1);
    std::vector<unsigned> handles;
    // The <= makes one buffer more than the stack can hold. They are created before the first
    // release, so no handle is reused and the releases overflow the stack by one.
    for (int i = 0; i <= Renderer::freeStackCapacity; ++i)
        handles.push_back(renderer.createVertexInputBuffer(1, v.data(), Mesh::PositionUvColorNormal));
    for (unsigned handle : handles)
        renderer.deleteVertexInputBuffer(handle);
    EXPECT_EQ(renderer.freeVertexInputCount, Renderer::freeStackCapacity) << "the last release is dropped";
    // Empties the stack. While it is full a push would be dropped for lack of room, which would
    // hide whether the handle itself was refused.
    renderer.freeVertexInputCount = 0;
    renderer.pushToFreeVertexHandleStack(100000);
    // This test has created no index buffer, so even handle 0 is unknown here and must not be
    // counted.
    renderer.pushToFreeIndexHandleStack(0);
    EXPECT_EQ(renderer.freeVertexInputCount, 0);
    EXPECT_EQ(renderer.freeIndexCount, 0);
}

// A mesh without vertices or indices still gets handles, and drawing with them must get through.
TEST_F(BufferTest, EmptyMeshHasAnEmptyViewAndDrawsNothing) {
    unsigned vertexHandle = renderer.createVertexInputBuffer(0, nullptr, Mesh::PositionUvColorNormal);
    unsigned indexHandle = renderer.createIndexBuffer(0, nullptr);
    EXPECT_EQ(renderer.vertexViews[vertexHandle].SizeInBytes, 0u);
    // The stride comes from the layout, so it is set even though the view is empty.
    EXPECT_EQ(renderer.vertexViews[vertexHandle].StrideInBytes, 44u);
    Shader shader;
    loadGameShader(shader, "color", {{"mvMat", 0, 16}, {"projMat", 0, 16}, {"color", 0, 4}});
    finishStartUp();
    // Nothing is compared after the draws; the check is that two frames in a row complete with
    // empty buffers.
    for (int i = 0; i < 2; ++i)
        frame([&] {
            shader.bind();
            shader.drawIndexed(int(indexHandle), int(vertexHandle));
        });
}

} // namespace
