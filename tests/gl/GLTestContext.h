#pragma once
// A real OpenGL context for the renderer tests: one hidden-then-shown GLWindow per test program
// (Mesa llvmpipe under Xvfb), the renderer initialised on it before every test, and helpers to build
// shaders from source text and read pixels back from the back buffer.
// Test shaders use GLSL 1.20, which both the 3.0 context and the 2.1 fallback accept; only the one
// with an integer attribute needs 1.30.
#include "engine/batching/ShaderDigest.h"
#include "engine/batching/SpriteRunTable.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/Shader.h"
#include "engine/gl/gli.h"
#include "engine/shell/glwindow.h"
#include "tests/support/ProgramWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class GLTest : public ::testing::Test {
public:
    static constexpr int windowWidth = 128;
    static constexpr int windowHeight = 96;

    static void SetUpTestSuite() {
        window = programWindow(windowWidth, windowHeight);
        ASSERT_NE(window, nullptr) << "no OpenGL window; run under xvfb-run";
        Renderer::renderer.window = window;
    }

protected:
    void SetUp() override {
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->glContext);
        Renderer::renderer.init();
        Renderer::renderer.frameCallbacks.clear();
        Renderer::renderer.viewPort(0, 0, windowWidth, windowHeight);
        Renderer::renderer.scissor(0, 0, windowWidth, windowHeight);
        directory =
            std::filesystem::temp_directory_path() / ("cendrak-gl-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
        runTable.entries.clear();
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }

    std::string writeFile(const std::string& name, const std::string& text) {
        std::string path = (directory / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A shader loaded from two files written here, with the layout-0 inputs and the given uniforms.
    std::unique_ptr<Shader> makeShader(const std::string& name, const std::string& vertex, const std::string& fragment,
                                       std::vector<Shader::UniformLayout> uniforms,
                                       Mesh::VertexInputDesc layout = Mesh::PositionUvColorNormal) {
        writeFile(name + ".vert", vertex);
        writeFile(name + ".frag", fragment);
        auto shader = std::make_unique<Shader>();
        shader->load((directory / name).string());
        shader->setInput(layout, uniforms.data(), (unsigned)uniforms.size());
        shader->compile();
        return shader;
    }

    // Lists the program in the sprite-run table of this test's folder, made for these sources, with
    // the renderer's stand-ins beside it: the renderer may then draw it in runs.
    void allowRuns(const std::string& name, SpriteRunEntry::Kind kind, const std::string& vertex,
                   const std::string& fragment) {
        const char* standIn = kind == SpriteRunEntry::Colour ? "sprite-run-flat" : "sprite-run-textured";
        runTable.entries.push_back({name, kind, standIn, programDigest(vertex, fragment), 0});
        writeFile(SpriteRunTable::fileName, runTable.write());
        for (const char* program : {"sprite-run-textured", "sprite-run-flat"})
            for (const char* suffix : {".vert", ".frag"})
                std::filesystem::copy_file(standInFolder / (std::string(program) + suffix),
                                           directory / (std::string(program) + suffix),
                                           std::filesystem::copy_options::overwrite_existing);
    }

    // makeShader for a program that allowRuns lists.
    std::unique_ptr<Shader> makeSpriteShader(const std::string& name, SpriteRunEntry::Kind kind,
                                             const std::string& vertex, const std::string& fragment,
                                             std::vector<Shader::UniformLayout> uniforms) {
        allowRuns(name, kind, vertex, fragment);
        return makeShader(name, vertex, fragment, std::move(uniforms));
    }

    static Rgb pixel(int x, int y) {
        unsigned char rgba[4] = {};
        Renderer::renderer.flushSprites(); // batched sprites are drawn only now
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    // Size in bytes of a GL buffer's storage (GL 1.5 query the renderer itself does not need).
    static GLint bufferSize(GLenum target, GLuint buffer) {
        auto getParameter =
            reinterpret_cast<PFNGLGETBUFFERPARAMETERIVPROC>(SDL_GL_GetProcAddress("glGetBufferParameteriv"));
        GLint size = -1;
        gli::glBindBuffer(target, buffer);
        getParameter(target, GL_BUFFER_SIZE, &size);
        return size;
    }

    template <typename T> static std::vector<T> bufferContents(GLenum target, GLuint buffer, size_t count) {
        auto getSubData = reinterpret_cast<PFNGLGETBUFFERSUBDATAPROC>(SDL_GL_GetProcAddress("glGetBufferSubData"));
        std::vector<T> out(count);
        gli::glBindBuffer(target, buffer);
        getSubData(target, 0, (GLsizeiptr)(count * sizeof(T)), out.data());
        return out;
    }

    static inline GLWindow* window = nullptr;
    std::filesystem::path directory;
    SpriteRunTable runTable; // this test's, in directory
    static inline const std::filesystem::path standInFolder =
        std::filesystem::path(CENDRAK_SOURCE_DIR) / "data/shaders";
};

// Vertex shader of the tests: pixel-space positions through "mvMat", colour and uv passed on.
inline const char* colorVertexShader = R"(#version 120
attribute vec3 inVertex;
attribute vec2 inTexCoord;
attribute vec3 inColor;
attribute vec3 inNormal;
uniform mat4 mvMat;
varying vec3 color;
varying vec2 uv;
void main() {
    color = inColor;
    uv = inTexCoord;
    // Every input stays active; the offset is far below one depth step.
    vec3 keep = vec3(0.0, 0.0, 1e-7 * (inTexCoord.x + inNormal.x));
    gl_Position = mvMat * vec4(inVertex + keep, 1.0);
}
)";

inline const char* colorFragmentShader = R"(#version 120
varying vec3 color;
void main() { gl_FragColor = vec4(color, 1.0); }
)";

// Layout-0 vertices of an axis-aligned rectangle (x0, y0)..(x1, y1) at z 0 in one colour, uv 0..1,
// appended with its two counter-clockwise triangles.
inline void addRectangle(std::vector<float>& vertices, std::vector<unsigned>& indices, float x0, float y0, float x1,
                         float y1, float r, float g, float b) {
    unsigned first = (unsigned)(vertices.size() / 11);
    const float corners[4][4] = {{x0, y0, 0, 0}, {x0, y1, 0, 1}, {x1, y0, 1, 0}, {x1, y1, 1, 1}};
    for (const auto& c : corners) {
        float vertex[11] = {c[0], c[1], 0, c[2], c[3], r, g, b, 0, 0, 1};
        vertices.insert(vertices.end(), vertex, vertex + 11);
    }
    for (unsigned i : {0u, 2u, 1u, 1u, 2u, 3u})
        indices.push_back(first + i);
}

// Orthographic projection onto the window with one unit per pixel; the window's lower-left pixel
// corner is at (left, bottom).
inline void pixelProjection(float* m, float width, float height, float left = 0, float bottom = 0) {
    for (int i = 0; i < 16; i++)
        m[i] = 0;
    m[0] = 2 / width;
    m[5] = 2 / height;
    m[10] = -1;
    m[12] = -1 - 2 * left / width;
    m[13] = -1 - 2 * bottom / height;
    m[15] = 1;
}
