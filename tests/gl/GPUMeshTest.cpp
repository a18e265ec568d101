/*
 * Checks that a GPUMesh takes a vertex input and an index buffer from the shared Renderer, updates
 * them in place on a later send and gives them back on removal or destruction. Vertices arrive
 * through sendToGPU or from a mesh file; the tests then compare the mesh's handles, the renderer's
 * slots and free stacks, and the GL buffer contents. The render tests bind a shader first and read
 * its uniforms back, since render works on the shader bound at that moment. A handle of -1 means
 * the mesh holds nothing.
 */
#include "engine/assets/MeshBuilder.h"
#include "engine/render/GPUMesh.h"
#include "tests/gl/GLTestContext.h"

using GPUMeshTest = GLTest;

// Four vertices of 11 floats each, 44 in total: position 3, texture coordinates 2, colour 3,
// normal 3. The indices that addRectangle makes are dropped; the tests pass quadIndices instead.
static std::vector<float> quadVertices() {
    std::vector<float> vertices;
    std::vector<unsigned> indices;
    addRectangle(vertices, indices, 0, 0, 1, 1, 1, 1, 1);
    return vertices;
}

static unsigned quadIndices[6] = {0, 2, 1, 1, 2, 3};

TEST_F(GPUMeshTest, RemovingAMeshNeverSentDoesNothing) {
    GPUMesh mesh;
    mesh.removeFromGPU();
    EXPECT_EQ(mesh.vertexInput, -1);
    EXPECT_EQ(mesh.indexBuffer, -1);
    EXPECT_EQ(Renderer::renderer.freeVertexInputCount, 0);
    EXPECT_EQ(Renderer::renderer.freeIndexCount, 0);
}

TEST_F(GPUMeshTest, SendingAgainAfterRemovalRecyclesTheHandles) {
    std::vector<float> vertices = quadVertices();
    GPUMesh mesh;
    mesh.sendToGPU(vertices.data(), 4, quadIndices, 6, Mesh::PositionUvColorNormal);
    int vertexInput = mesh.vertexInput;
    int indexBuffer = mesh.indexBuffer;
    ASSERT_GE(vertexInput, 0);
    ASSERT_GE(indexBuffer, 0);
    mesh.removeFromGPU();
    EXPECT_EQ(mesh.vertexInput, -1);
    EXPECT_EQ(mesh.indexBuffer, -1);
    // The free stacks hand back what was released last, so after one release of each kind the same
    // two numbers must return.
    mesh.sendToGPU(vertices.data(), 4, quadIndices, 6, Mesh::PositionUvColorNormal);
    EXPECT_EQ(mesh.vertexInput, vertexInput);
    EXPECT_EQ(mesh.indexBuffer, indexBuffer);
}

TEST_F(GPUMeshTest, ASecondSendUpdatesInPlaceAndGrowsWhenNeeded) {
    Renderer& r = Renderer::renderer;
    std::vector<float> vertices = quadVertices();
    GPUMesh mesh;
    // Two vertices take 2 x 44 = 88 bytes and the second send needs 176, so the storage has to
    // grow while the handle stays.
    mesh.sendToGPU(vertices.data(), 2, quadIndices, 3, Mesh::PositionUvColorNormal);
    int vertexInput = mesh.vertexInput;
    size_t slots = r.vertexInputs.size();
    mesh.sendToGPU(vertices.data(), 4, quadIndices, 6, Mesh::PositionUvColorNormal);
    EXPECT_EQ(mesh.vertexInput, vertexInput);
    EXPECT_EQ(r.vertexInputs.size(), slots) << "updated, not created anew";
    EXPECT_EQ(r.indexBuffers[mesh.indexBuffer].count, 6u);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, r.vertexInputs[vertexInput].buffer), 4 * 11 * 4);
}

TEST_F(GPUMeshTest, DestructionReleasesBothHandles) {
    std::vector<float> vertices = quadVertices();
    int vertexInput, indexBuffer;
    {
        // The inner scope ends the mesh's life before the free stacks are read.
        GPUMesh mesh;
        mesh.sendToGPU(vertices.data(), 4, quadIndices, 6, Mesh::PositionUvColorNormal);
        vertexInput = mesh.vertexInput;
        indexBuffer = mesh.indexBuffer;
    }
    Renderer& r = Renderer::renderer;
    ASSERT_EQ(r.freeVertexInputCount, 1);
    ASSERT_EQ(r.freeIndexCount, 1);
    EXPECT_EQ((int)r.freeVertexInputHandles[0], vertexInput);
    EXPECT_EQ((int)r.freeIndexHandles[0], indexBuffer);
}

TEST_F(GPUMeshTest, LoadSendsWholeTrianglesOfTheFile) {
    MeshBuilder builder;
    builder.quad();
    builder.indices.push_back(0); // a stray seventh index
    std::string path = (directory / "quad.mesh").string();
    ASSERT_TRUE(builder.saveToMESH(path.c_str()));
    GPUMesh mesh;
    ASSERT_TRUE(mesh.load(path.c_str()));
    Renderer& r = Renderer::renderer;
    ASSERT_GE(mesh.indexBuffer, 0);
    // Seven indices hold 7 / 3 = 2 whole triangles, so 6 are sent and the stray one is left out.
    EXPECT_EQ(r.indexBuffers[mesh.indexBuffer].count, 6u);
    GLuint buffer = r.vertexInputs[mesh.vertexInput].buffer;
    EXPECT_EQ(bufferContents<float>(GL_ARRAY_BUFFER, buffer, 44), builder.vertices);

    GPUMesh offset;
    ASSERT_TRUE(offset.loadOffseted(path.c_str(), vec3f{10, 20, 30}));
    GLuint offsetBuffer = r.vertexInputs[offset.vertexInput].buffer;
    std::vector<float> moved = bufferContents<float>(GL_ARRAY_BUFFER, offsetBuffer, 44);
    // Vertex 3 starts at float 33, and its first three floats are the position that the offset is
    // added to.
    EXPECT_EQ(moved[11 * 3 + 0], builder.vertices[11 * 3 + 0] + 10);
    EXPECT_EQ(moved[11 * 3 + 1], builder.vertices[11 * 3 + 1] + 20);
    EXPECT_EQ(moved[11 * 3 + 2], builder.vertices[11 * 3 + 2] + 30);
}

TEST_F(GPUMeshTest, AFileThatCannotBeReadLeavesTheMeshAsItWas) {
    std::vector<float> vertices = quadVertices();
    GPUMesh mesh;
    EXPECT_FALSE(mesh.load((directory / "absent.mesh").string().c_str()));
    EXPECT_EQ(mesh.vertexInput, -1);
    mesh.sendToGPU(vertices.data(), 4, quadIndices, 6, Mesh::PositionUvColorNormal);
    int indexBuffer = mesh.indexBuffer;
    // The length 6 is needed because the bytes contain zeros: built from the pointer alone, the
    // string would end after its first byte.
    std::string bad = writeFile("bad.mesh", std::string("\x09\x00\x01\x00\x00\x00", 6));
    EXPECT_FALSE(mesh.load(bad.c_str()));
    EXPECT_EQ(mesh.indexBuffer, indexBuffer);
    EXPECT_EQ(Renderer::renderer.indexBuffers[indexBuffer].count, 6u);
}

// Uses all three matrices in its outputs, because a linker may drop an unused uniform and there
// would be nothing to read back.
static const char* matrixVertexShader = R"(#version 120
attribute vec3 inVertex;
uniform mat4 modelMat;
uniform mat3 inverseModelMat;
uniform mat4 mvMat;
varying vec3 color;
void main() {
    color = inverseModelMat * vec3(1.0) + modelMat[3].xyz;
    gl_Position = mvMat * vec4(inVertex, 1.0);
}
)";

TEST_F(GPUMeshTest, RenderSendsModelItsInverseAndTheFullProduct) {
    auto shader = makeShader("matrices", matrixVertexShader, colorFragmentShader,
                             {{"modelMat", -1, 16}, {"inverseModelMat", -1, 9}, {"mvMat", -1, 16}});
    std::vector<float> vertices = quadVertices();
    GPUMesh mesh;
    mesh.sendToGPU(vertices.data(), 4, quadIndices, 6, Mesh::PositionUvColorNormal);
    auto getUniform = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(SDL_GL_GetProcAddress("glGetUniformfv"));
    auto read = [&](const char* name, int count) {
        float values[16] = {};
        getUniform(shader->programId(), shader->findUniformLocation(name), values);
        return std::vector<float>(values, values + count);
    };
    shader->bind();

    // Matrices are stored column by column: the move sits in floats 12 to 14, and the inverse
    // covers the upper 3 x 3. Scales 2, 4 and 0.5 invert to 0.5, 0.25 and 2. With a z scale of 0
    // there is no inverse, so the 3 x 3 part itself is expected.
    struct Case {
        const char* what;
        std::vector<float> model;
        std::vector<float> inverse;
    };
    const Case cases[] = {
        {"scaled and moved", {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 7, 8, 9, 1}, {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 2}},
        {"singular: sent as it is", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 0}},
    };
    float mvp[16];
    pixelProjection(mvp, windowWidth, windowHeight);
    for (const Case& c : cases) {
        std::vector<float> model = c.model;
        mesh.render(model.data(), mvp);
        EXPECT_EQ(read("modelMat", 16), c.model) << c.what;
        EXPECT_EQ(read("inverseModelMat", 9), c.inverse) << c.what;
        // mvMat is the second argument unchanged: render does not multiply the model into it, so
        // the caller passes the finished product.
        EXPECT_EQ(read("mvMat", 16), std::vector<float>(mvp, mvp + 16)) << c.what;
    }
    // Without a model, the identity is sent for both it and its inverse, replacing what the last
    // case left in the program.
    mesh.render(mvp);
    EXPECT_EQ(read("inverseModelMat", 9), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    float identityModel[16];
    identity(identityModel);
    EXPECT_EQ(read("modelMat", 16), std::vector<float>(identityModel, identityModel + 16));
}

TEST_F(GPUMeshTest, RenderWithoutABoundShaderDrawsNothing) {
    std::vector<float> vertices = quadVertices();
    GPUMesh mesh;
    mesh.sendToGPU(vertices.data(), 4, quadIndices, 6, Mesh::PositionUvColorNormal);
    float mvp[16];
    identity(mvp);
    ASSERT_EQ(Shader::bound, nullptr);
    // Nothing is read back here: the test passes when both calls return with no shader to draw
    // with.
    mesh.render(mvp);
    mesh.renderWithPreviousModel(mvp);
}
