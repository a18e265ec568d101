// A laid-out text drawn through its atlas into a real framebuffer (llvmpipe), read back and compared
// with the atlas itself. The picture is kept as text-render.png in the build folder for a person to see.
#include "tests/gl/ImageFiles.h"
#include "tests/text/TextTestSupport.h"

#include <algorithm>

namespace {

// Draws one centred line of text into an offscreen texture and checks the result pixel by pixel
// against the atlas it was sampled from. SetUp attaches the texture to a framebuffer and clears it
// to black; the test then lays out the text, draws its mesh and reads the red channel back. The
// quads, matched to their atlas cells, give the expected value of each pixel they cover. Frame and
// atlas are both handled bottom row first, so no flip is needed except for the PNG.
constexpr int frameWidth = 640;
constexpr int frameHeight = 160;

const char* atlasFragmentShader = R"(#version 120
uniform sampler2D atlas;
varying vec3 color;
varying vec2 uv;
void main() { gl_FragColor = vec4(color * texture2D(atlas, uv).r, 1.0); }
)";

// The frame as a grey PNG; rows holds the bottom row first, as OpenGL reads them.
bool writeGreyPng(const std::string& path, const std::vector<unsigned char>& rows, int width, int height) {
    // PNG rows run from the top, so output row 0 comes from input row height - 1: row 159 for a
    // 160-high frame.
    std::vector<uint8_t> topDown(rows.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + (size_t)(height - 1 - y) * width, width, topDown.data() + (size_t)y * width);
    return writePNG(path, width, height, 1, topDown);
}

class TextRenderTest : public TextTest {
protected:
    // A framebuffer of 0 tells TearDown that SetUp skipped before creating anything, as gtest
    // calls TearDown even then.
    GLuint framebuffer = 0, colour = 0;

    void SetUp() override {
        TextTest::SetUp();
        if (!gli::glGenFramebuffers || !gli::glBindFramebuffer)
            GTEST_SKIP() << "no framebuffer objects in this context";
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        // The null pointer only reserves storage with undefined contents; the glClear below gives
        // the pixels their first values.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frameWidth, frameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gli::glGenFramebuffers(1, &framebuffer);
        gli::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gli::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        ASSERT_EQ(gli::glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
        glViewport(0, 0, frameWidth, frameHeight);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        // Without blending the last quad drawn replaces what lies under it, so a pixel under a
        // single quad holds exactly its own texel.
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override {
        if (framebuffer) {
            gli::glBindFramebuffer(GL_FRAMEBUFFER, 0);
            auto deleteFramebuffers =
                reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteFramebuffers"));
            if (deleteFramebuffers)
                deleteFramebuffers(1, &framebuffer);
            glDeleteTextures(1, &colour);
        }
        TextTest::TearDown();
    }

    // The red channel of the framebuffer, bottom row first.
    std::vector<unsigned char> readBack() {
        std::vector<unsigned char> rgba((size_t)frameWidth * frameHeight * 4);
        // This setting outlasts the call, and the test's later glGetTexImage relies on it: atlas
        // rows of one byte per texel must arrive without padding.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<unsigned char> red((size_t)frameWidth * frameHeight);
        for (size_t i = 0; i < red.size(); ++i)
            red[i] = rgba[4 * i];
        return red;
    }
};

TEST_F(TextRenderTest, ACentredLineShowsExactlyTheAtlasCells) {
    REQUIRE_FACE();
    const std::u32string text = U"Vous avez sauv\u00e9 0 personnes";
    FontInfo font;
    prepare(font, 36, text);
    // Only meshes[0] is drawn, with pages[0] bound, so the whole text has to fit on one page.
    ASSERT_EQ(font.pageCount, 1u);
    std::vector<MeshBuilder> meshes = layOut(font, text, frameWidth, 4, 120);
    std::vector<std::u32string> lines = laidOutLines(meshes, font);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(narrow(lines[0]), narrow(text));

    auto shader = makeShader("atlas", colorVertexShader, atlasFragmentShader, {{"mvMat", -1, 16}});
    Renderer& r = Renderer::renderer;
    MeshBuilder& mesh = meshes[0];
    unsigned vertexInput = r.createVertexInputBuffer(mesh.getVertexCount(), mesh.vertices.data(), mesh.layout);
    unsigned indexBuffer = r.createIndexBuffer((unsigned)mesh.indices.size(), mesh.indices.data());
    float projection[16];
    pixelProjection(projection, frameWidth, frameHeight);
    shader->bind();
    shader->sendMatrix4x4("mvMat", projection);
    font.pages[0].bind(0);
    shader->drawIndexed((int)indexBuffer, (int)vertexInput);
    std::vector<unsigned char> frame = readBack();
    // Written before the comparison, so that the picture exists even when an assertion below ends
    // the test.
    EXPECT_TRUE(writeGreyPng(std::string(CENDRAK_BINARY_DIR) + "/text-render.png", frame, frameWidth, frameHeight));

    // Every pixel inside exactly one quad is the atlas texel it maps to; every other pixel is dark.
    std::vector<unsigned char> atlas((size_t)font.pages[0].width * font.pages[0].height);
    glBindTexture(GL_TEXTURE_2D, (GLuint)font.pages[0].id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.data());
    // Counts the quads over each pixel. Where cells overlap, the visible value depends on drawing
    // order, so only pixels with a count of 1 are compared.
    std::vector<int> covering(frame.size(), 0);
    std::vector<int> expected(frame.size(), 0);
    int left = frameWidth, right = 0;
    for (const PlacedGlyph& g : placedGlyphs(meshes, font)) {
        // Code 0 marks a quad that matched no atlas cell, which would leave no valid index for the
        // lookups below.
        ASSERT_NE(g.code, 0u);
        unsigned i = (unsigned)font.findGlyph(g.code);
        for (int y = (int)g.y0; y < (int)g.y1; ++y)
            for (int x = (int)g.x0; x < (int)g.x1; ++x) {
                ASSERT_TRUE(x >= 0 && x < frameWidth && y >= 0 && y < frameHeight) << "quad outside the frame";
                size_t k = (size_t)y * frameWidth + x;
                ++covering[k];
                // Moves the pixel's offset within the quad to the cell's place in the atlas. For a
                // cell at (40, 98) on a 256-wide page, the pixel 5 right and 3 up reads texel (98
                // + 3) * 256 + 45 = 25901.
                int texel = (font.glyphPositions[i].y + y - (int)g.y0) * font.pages[0].width +
                            font.glyphPositions[i].x + x - (int)g.x0;
                expected[k] = atlas[(size_t)texel];
            }
        left = std::min(left, (int)g.x0);
        right = std::max(right, (int)g.x1);
    }
    int compared = 0, inked = 0;
    for (size_t k = 0; k < frame.size(); ++k) {
        if (covering[k] == 0) {
            ASSERT_EQ(frame[k], 0) << "ink outside every quad at " << k % frameWidth << ", " << k / frameWidth;
        } else if (covering[k] == 1) {
            // The tolerance of 1 allows for rounding when the shader's float becomes 8 bits again.
            ASSERT_NEAR(frame[k], expected[k], 1) << "at " << k % frameWidth << ", " << k / frameWidth;
            ++compared;
            inked += frame[k] > 127 ? 1 : 0;
        }
    }
    // These two minimums keep the test from passing on nothing: a blank atlas would match a blank
    // frame.
    EXPECT_GT(compared, 5000);
    EXPECT_GT(inked, 1500) << "the glyphs are drawn, not blank cells";
    // right is one past the last covered column, so frameWidth - right is the free space on that
    // side: 540 leaves 100, to match a left of 100.
    EXPECT_NEAR(left, frameWidth - right, 4) << "centred";
}

} // namespace
