#pragma once
// The Direct3D renderer on a real window (lavapipe under Xvfb) with the Vulkan validation layer on:
// every test starts the renderer as the program does, and ends with no new validation message and
// the renderer shut down, so that the next test starts from construction again.
#include "engine/dx12/Renderer.h"
#include "engine/dx12/Shader.h"
#include "engine/dx12/Texture.h"
#include "engine/d3d12_on_vulkan/VulkanValidation.h"
#include "engine/shell/glwindow.h"
#include "tests/support/D3D12Readback.h"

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
        return read(renderer.renderTargets[shown].Get(), D3D12_RESOURCE_STATE_PRESENT);
    }

    // Level 0 of a texture or back buffer, in the given state before and after, as RGBA (an R8 texture
    // fills the first byte of each pixel).
    Picture read(ID3D12Resource* source, D3D12_RESOURCE_STATES state) {
        D3D12Pixels pixels = readD3D12Pixels(renderer.device.Get(), renderer.commandQueue.Get(), source, state);
        Picture picture;
        picture.width = pixels.width;
        picture.height = pixels.height;
        picture.bytes.assign(size_t(picture.width) * picture.height * 4, 0);
        for (size_t i = 0; i < size_t(picture.width) * picture.height; ++i)
            std::copy_n(&pixels.bytes[i * pixels.bytesPerPixel], pixels.bytesPerPixel, &picture.bytes[i * 4]);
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
