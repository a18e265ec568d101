#pragma once
// The Direct3D renderer on a real window (lavapipe under Xvfb) with the Vulkan validation layer on:
// every test starts the renderer as the program does, and ends with no new validation message and
// the renderer shut down, so that the next test starts from construction again.
#include "engine/dx12/Renderer.h"
#include "engine/dx12/Shader.h"
#include "engine/dx12/Texture.h"
#include "engine/platform/d3d12/VulkanValidation.h"
#include "engine/shell/glwindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

// Turns validation on before the first Vulkan object of the process is made.
inline const bool dx12ValidationRequested = [] {
    setenv("CENDRAK_VULKAN_VALIDATION", "1", 0);
    return true;
}();

struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

// RGBA pixels of a picture, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;
    Pixel at(int x, int y) const {
        const uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// A 2D point of a quad in clip space and its 11-float vertex (position, uv, colour, normal).
struct QuadMesh {
    unsigned vertexHandle = 0, indexHandle = 0;
};

class Dx12Test : public ::testing::Test {
public:
    Renderer& renderer = Renderer::renderer;
    GLWindow window;
    int width = 320, height = 180;
    uint32_t messagesBefore = 0;

    void SetUp() override {
        messagesBefore = vulkanValidationMessageCount();
        ASSERT_TRUE(window.create(width, height, 32, GLWindow::Windowed));
        renderer.window = &window;
        renderer.viewPort(0, 0, width, height);
        ASSERT_TRUE(renderer.init());
        ASSERT_TRUE(vulkanValidationEnabled()) << "install vulkan-validationlayers";
    }

    void TearDown() override {
        renderer.shutdown();
        window.destroy();
        if (window.windowHandle)
            SDL_DestroyWindow(window.windowHandle);
        window.windowHandle = nullptr;
        EXPECT_EQ(vulkanValidationMessageCount(), messagesBefore) << "the validation layer reported problems";
    }

    // What the entry point does between the renderer's init and the first frame: submit the start-up
    // list and uploads with one present, then the size message of the window.
    void finishStartUp() {
        renderer.endFrame();
        renderer.viewPort(0, 0, width, height);
    }

    // One frame as the frame loop runs it; returns what it presented.
    Picture frame(const std::function<void()>& draw) {
        renderer.beginFrame();
        renderer.clear();
        draw();
        uint32_t shown = renderer.frameIndex;
        renderer.endFrame();
        renderer.swapBuffers();
        return read(renderer.renderTargets[shown], D3D12_RESOURCE_STATE_PRESENT);
    }

    // Level 0 of a 4-byte-per-pixel texture or back buffer, in the given state before and after.
    Picture read(ID3D12Resource* source, D3D12_RESOURCE_STATES state) {
        Picture picture;
        ID3D12Device* device = renderer.device;
        D3D12_RESOURCE_DESC desc = source->GetDesc();
        picture.width = int(desc.Width);
        picture.height = int(desc.Height);
        uint32_t bytesPerPixel = desc.Format == DXGI_FORMAT_R8_UNORM ? 1 : 4;
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint;
        UINT64 total = 0;
        device->GetCopyableFootprints(&desc, 0, 1, 0, &footprint, nullptr, nullptr, &total);
        D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_READBACK, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                      D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
        D3D12_RESOURCE_DESC bufferDesc = {D3D12_RESOURCE_DIMENSION_BUFFER, 0, total, 1, 1, 1, DXGI_FORMAT_UNKNOWN,
                                          {1, 0}, D3D12_TEXTURE_LAYOUT_ROW_MAJOR, D3D12_RESOURCE_FLAG_NONE};
        ID3D12Resource* readback = nullptr;
        device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &bufferDesc, D3D12_RESOURCE_STATE_COPY_DEST,
                                        nullptr, IID_PPV_ARGS(&readback));
        ID3D12CommandAllocator* allocator = nullptr;
        ID3D12GraphicsCommandList* list = nullptr;
        device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&allocator));
        device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, nullptr, IID_PPV_ARGS(&list));
        D3D12_RESOURCE_BARRIER toCopy = transitionBarrier(source, state, D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toCopy);
        D3D12_TEXTURE_COPY_LOCATION to = {};
        to.pResource = readback;
        to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        to.PlacedFootprint = footprint;
        D3D12_TEXTURE_COPY_LOCATION from = {};
        from.pResource = source;
        from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        from.SubresourceIndex = 0;
        list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        D3D12_RESOURCE_BARRIER back = transitionBarrier(source, D3D12_RESOURCE_STATE_COPY_SOURCE, state);
        list->ResourceBarrier(1, &back);
        list->Close();
        ID3D12CommandList* lists[] = {list};
        renderer.commandQueue->ExecuteCommandLists(1, lists);
        ID3D12Fence* done = nullptr;
        device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&done));
        renderer.commandQueue->Signal(done, 1);
        done->SetEventOnCompletion(1, nullptr); // a null event blocks until the value is reached

        picture.bytes.assign(size_t(picture.width) * picture.height * 4, 0);
        uint8_t* mapped = nullptr;
        readback->Map(0, nullptr, reinterpret_cast<void**>(&mapped));
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* in = mapped + size_t(y) * footprint.Footprint.RowPitch + size_t(x) * bytesPerPixel;
                uint8_t* out = &picture.bytes[(size_t(y) * picture.width + x) * 4];
                if (bytesPerPixel == 1)
                    out[0] = in[0];
                else
                    std::copy(in, in + 4, out);
            }
        D3D12_RANGE nothing = {0, 0};
        readback->Unmap(0, &nothing);
        for (IUnknown* object : std::vector<IUnknown*>{done, list, allocator, readback})
            object->Release();
        return picture;
    }

    // A quad from (x0, y0) to (x1, y1) in clip space at depth z, counter-clockwise, of one colour.
    QuadMesh quad(float x0, float y0, float x1, float y1, float z = 0.0f, vec3f color = {1, 1, 1}) {
        float v[4][11] = {{x0, y0, z, 0, 0, color.x, color.y, color.z, 0, 0, 1},
                          {x1, y0, z, 1, 0, color.x, color.y, color.z, 0, 0, 1},
                          {x1, y1, z, 1, 1, color.x, color.y, color.z, 0, 0, 1},
                          {x0, y1, z, 0, 1, color.x, color.y, color.z, 0, 0, 1}};
        unsigned indices[6] = {0, 1, 2, 0, 2, 3};
        QuadMesh mesh;
        mesh.vertexHandle = renderer.createVertexInputBuffer(4, &v[0][0], Mesh::PositionUvColorNormal);
        mesh.indexHandle = renderer.createIndexBuffer(6, indices);
        return mesh;
    }

    // One of the game's shaders, from the build's data folder.
    static void loadGameShader(Shader& shader, const char* name, std::vector<Shader::UniformLayout> uniforms) {
        ASSERT_TRUE(shader.load(std::string("data/Cendrak/") + name));
        shader.setInput(Mesh::PositionUvColorNormal, uniforms.data(), unsigned(uniforms.size()));
        ASSERT_TRUE(shader.compile());
    }
};

inline float identityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
