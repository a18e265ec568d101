/*
 * Draws a textured quad through ObjectApp and GPUModel, reads window pixels back and compares them
 * with world boxes worked out by hand. The fixture builds one shader, quad, pair of pictures and
 * projection per test and leaves the window cleared to white, so a pixel that is no longer white
 * was drawn. Tests that check a second box clear the window again first. The matrix helpers at the
 * end are checked by arithmetic alone, with plain TEST and no GL fixture.
 */
#include "engine/render/GPUMesh.h"
#include "engine/render/ObjectApp.h"
#include "engine/gl/Texture.h"
#include "tests/gl/GLTestContext.h"
#include "tests/gl/ImageFiles.h"

#include <cmath>

static const char* textureFragmentShader = R"(#version 120
uniform sampler2D sprite;
varying vec2 uv;
void main() { gl_FragColor = texture2D(sprite, uv); }
)";

static const Rgb white = {255, 255, 255};
static const Rgb red = {255, 0, 0};
static const Rgb green = {0, 255, 0};
static const Rgb blue = {0, 0, 255};
static const Rgb yellow = {255, 255, 0};

// World x of the window's left edge: sprites may reach left of x = 0 and stay visible.
static constexpr float worldLeft = -16;

// Sprites on the unit quad (0, 0)..(1, 1) with a 2 x 2 picture of four colours, drawn through a
// projection of one world unit per pixel.
class SpriteTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        shader = makeShader("sprite", colorVertexShader, textureFragmentShader,
                            {{"modelMat", -1, 16}, {"inverseModelMat", -1, 9}, {"mvMat", -1, 16}});
        std::vector<float> vertices;
        std::vector<unsigned> indices;
        addRectangle(vertices, indices, 0, 0, 1, 1, 1, 1, 1);
        quad.sendToGPU(vertices.data(), 4, indices.data(), 6, Mesh::PositionUvColorNormal);
        // Top row red, green; bottom row blue, yellow.
        std::string path = (directory / "quadrants.png").string();
        // A failed ASSERT ends SetUp, and gtest then skips the test body, so no test draws with a
        // missing picture.
        ASSERT_TRUE(writePNG(path, 2, 2, 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255}));
        quadrants.load(path.c_str());
        // Nearest filtering keeps each pixel at one of the four pure colours; linear filtering
        // would blend them near the middle of the sprite.
        quadrants.smooth(false);
        std::string redPath = (directory / "red.png").string();
        ASSERT_TRUE(writePNG(redPath, 1, 1, 3, {255, 0, 0}));
        plainRed.load(redPath.c_str());
        pixelProjection(viewProjection, windowWidth, windowHeight, worldLeft, 0);
        shader->bind();
        Renderer::renderer.clear();
    }

    void TearDown() override {
        // Released by hand because a member would otherwise live until the fixture is destroyed,
        // which is after the base TearDown.
        shader.reset();
        GLTest::TearDown();
    }

    // Maps a world point to a window pixel: x = -6 is column 10, since the left edge stands at
    // -16. The cast truncates towards zero, so points left of worldLeft or below y = 0 have no
    // valid pixel.
    static Rgb at(float worldX, float worldY) { return pixel((int)(worldX - worldLeft), (int)worldY); }

    // The pixels just inside a world box are drawn and those just outside are not.
    static void expectBox(float x0, float y0, float x1, float y1) {
        // The upper bounds are exclusive: for x from -6 to 26, columns -6 and 25 must be drawn and
        // -7 and 26 must be white. Each edge is probed only at its middle.
        float midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
        EXPECT_NE(at(x0, midY), white) << "left edge " << x0;
        EXPECT_EQ(at(x0 - 1, midY), white) << "left of " << x0;
        EXPECT_NE(at(x1 - 1, midY), white) << "right edge " << x1;
        EXPECT_EQ(at(x1, midY), white) << "right of " << x1;
        EXPECT_NE(at(midX, y0), white) << "bottom edge " << y0;
        EXPECT_EQ(at(midX, y0 - 1), white) << "below " << y0;
        EXPECT_NE(at(midX, y1 - 1), white) << "top edge " << y1;
        EXPECT_EQ(at(midX, y1), white) << "above " << y1;
    }

    std::unique_ptr<Shader> shader;
    GPUMesh quad;
    Texture quadrants;
    Texture plainRed;
    float viewProjection[16];
};

static Quaternion zRotation(float degrees) {
    // A quaternion holds half the angle, hence 360 rather than 180: 90 degrees gives about (0, 0,
    // 0.707, 0.707), with w last.
    float half = degrees * 3.14159265f / 360;
    return {0, 0, std::sin(half), std::cos(half)};
}

TEST_F(SpriteTest, SpriteCoversTheBoxOfItsPositionScaleRotationAndAnchor) {
    struct Case {
        const char* what;
        vec3f position, scale;
        float degrees;
        vec3f anchor;
        float x0, y0, x1, y1; // expected world box
    };
    // The third case works out as follows: the quad scaled to 32 x 16 turns into x -16..0, y
    // 0..32, and moving it by (60, 40) gives 44..60 by 40..72. With the anchor in the middle the
    // turned box is x -8..8, y -16..16, hence 52..68 by 24..56.
    const Case cases[] = {
        {"centred", {10, 20, 0}, {32, 32, 1}, 0, {0.5f, 0.5f, 0}, -6, 4, 26, 36},
        {"standing on its position", {40, 10, 0}, {16, 16, 1}, 0, {0.5f, 0, 0}, 32, 10, 48, 26},
        {"scaled before it is turned", {60, 40, 0}, {32, 16, 1}, 90, {0, 0, 0}, 44, 40, 60, 72},
        {"turned about its anchor", {60, 40, 0}, {32, 16, 1}, 90, {0.5f, 0.5f, 0}, 52, 24, 68, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, pixels of the previous case could lie where this one expects white.
        Renderer::renderer.clear();
        ObjectApp sprite(c.position.x, c.position.y, c.position.z, &quad, &quadrants);
        sprite.setScale(c.scale.x, c.scale.y, c.scale.z);
        sprite.setAnchor(c.anchor.x, c.anchor.y, c.anchor.z);
        sprite.rotation = zRotation(c.degrees);
        sprite.render(viewProjection);
        expectBox(c.x0, c.y0, c.x1, c.y1);
    }
}

TEST_F(SpriteTest, ThePictureIsUprightOnTheSprite) {
    ObjectApp sprite(10, 20, 0, &quad, &quadrants);
    sprite.setScale(32, 32, 1);
    sprite.setAnchor(0.5f, 0.5f, 0);
    sprite.render(viewProjection);
    // The sprite covers -6..26 by 4..36 around (10, 20), so the four probes fall one in each
    // quarter. The lower ones must show the picture's bottom row.
    EXPECT_EQ(at(-2, 8), blue);
    EXPECT_EQ(at(22, 8), yellow);
    EXPECT_EQ(at(-2, 32), red);
    EXPECT_EQ(at(22, 32), green);
    EXPECT_EQ(Texture::bound[0], &quadrants);
}

TEST_F(SpriteTest, InitKeepsScaleRotationAndAnchor) {
    ObjectApp sprite;
    EXPECT_EQ(sprite.mesh, nullptr);
    sprite.setScale(32, 32, 1);
    sprite.setAnchor(0.5f, 0.5f, 0);
    sprite.rotation = zRotation(90);
    sprite.init(10, 20, 0, &quad, &quadrants);
    EXPECT_EQ(sprite.getObject3D(), &quad);
    EXPECT_EQ(sprite.texture, &quadrants);
    sprite.render(viewProjection);
    expectBox(-6, 4, 26, 36);
}

TEST_F(SpriteTest, PreviousTextureVariantsLeaveTheBoundTextureInPlace) {
    plainRed.bind(0);
    ObjectApp sprite(10, 20, 0, &quad, &quadrants);
    sprite.setScale(32, 32, 1);
    sprite.renderWithPreviousTexture(viewProjection);
    // The sprite covers 10..42 by 20..52. Its own picture would be blue here and green at the
    // second point, so red at both proves that plainRed was sampled.
    EXPECT_EQ(at(12, 22), red);
    EXPECT_EQ(at(40, 50), red);
    EXPECT_EQ(Texture::bound[0], &plainRed);

    // The repeat draw reuses the buffers of the last full draw with the new matrices.
    ObjectApp second(60, 20, 0, &quad, &quadrants);
    // This sprite covers 60..68 by 20..28; white at x = 70 shows that its own matrices were used,
    // not the larger scale of the first one.
    second.setScale(8, 8, 1);
    second.renderWithPreviousTextureAndPreviousModel(viewProjection);
    EXPECT_EQ(at(64, 24), red);
    EXPECT_EQ(at(70, 24), white);
}

TEST_F(SpriteTest, ModelDrawsATransformOrAnMvpMatrix) {
    GPUModel model(&quad, &quadrants);
    EXPECT_EQ(model.getGPUMesh(), &quad);
    Transform transform = {{20, 30, 0}, {10, 12, 1}, zRotation(0)};
    model.render(transform, viewProjection);
    expectBox(20, 30, 30, 42);

    // mvp only: the identity model, so the quad spans one world unit scaled by the mvp itself.
    Renderer::renderer.clear();
    float scaled[16];
    identity(scaled);
    // Matrices are column-major: elements 0 and 5 scale x and y, 12 and 13 translate. The quad's
    // 0..1 becomes 70..90 in x and 5..25 in y.
    scaled[0] = 20;
    scaled[5] = 20;
    scaled[12] = 70;
    scaled[13] = 5;
    float mvp[16];
    mulMat(viewProjection, scaled, mvp);
    model.render(mvp);
    expectBox(70, 5, 90, 25);
}

TEST_F(SpriteTest, DrawingWithoutMeshOrTextureDoesNothing) {
    ObjectApp empty;
    empty.render(viewProjection);
    GPUModel none;
    none.render(viewProjection);
    ObjectApp untextured(10, 10, 0, &quad, nullptr);
    untextured.setScale(5, 5, 1);
    untextured.render(viewProjection);
    EXPECT_EQ(at(0, 0), white);
}

static constexpr float quarterTurn = 3.14159265f / 2; // radians

// The matrix helpers multiply the given matrix from the right.
TEST(ModelMatrixFunctions, MultiplyFromTheRight) {
    // Applies a column-major matrix to a point with w = 1, which is why the translation in
    // elements 12 to 14 is added in full.
    auto apply = [](const float* m, vec3f p) {
        return vec3f{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                     m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    };
    struct Case {
        const char* what;
        void (*transform)(float* m);
        vec3f point, expected;
    };
    // Multiplying from the right applies the new transform first and the old translation last:
    // rotZ takes (1, 0, 0) to (0, 1, 0), then to (5, 1, 0). From the left it would give (0, 6, 0).
    const Case cases[] = {
        {"translateMat",
         [](float* m) {
             GPUModel::translateMat({1, 2, 3}, m);
         },
         {0, 0, 0},
         {6, 2, 3}},
        {"rotX", [](float* m) { GPUModel::rotX(quarterTurn, m); }, {0, 1, 0}, {5, 0, 1}},
        {"rotY", [](float* m) { GPUModel::rotY(quarterTurn, m); }, {0, 0, 1}, {6, 0, 0}},
        {"rotZ", [](float* m) { GPUModel::rotZ(quarterTurn, m); }, {1, 0, 0}, {5, 1, 0}},
        {"rotation", [](float* m) { GPUModel::rotation(quarterTurn, 0, 0, 1, m); }, {1, 0, 0}, {5, 1, 0}},
        {"rotationDegres", [](float* m) { GPUModel::rotationDegres(90, 0, 0, 1, m); }, {1, 0, 0}, {5, 1, 0}},
    };
    for (const Case& c : cases) {
        float m[16];
        identity(m);
        m[12] = 5; // start from a translation by (5, 0, 0)
        c.transform(m);
        vec3f got = apply(m, c.point);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5) << c.what;
        EXPECT_NEAR(got.y, c.expected.y, 1e-5) << c.what;
        EXPECT_NEAR(got.z, c.expected.z, 1e-5) << c.what;
    }
}
