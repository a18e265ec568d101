/*
 * Runs Shader against a live OpenGL context and checks its log output, stage and program ids,
 * input and uniform tables, locations, uniform values and drawn pixels. makeShader takes both
 * sources and the declared uniforms and returns a shader that has been through compile. After
 * that, bind looks up locations and enables vertex arrays, and sends and draws follow. Buffers
 * come from the global Renderer::renderer and are passed to draws as handles. Shader::bound, the
 * GL error flag and the buffer bindings outlive single calls, so the order of calls matters.
 */
#include "tests/gl/GLTestContext.h"

#include <cstring>

using ShaderTest = GLTest;

static const char* brokenSource = "#version 120\nvoid main() { this is not glsl }\n";
// Compiles, but reads a varying that the vertex shader does not write: linking fails.
static const char* unlinkableFragment = R"(#version 120
varying vec3 missing;
void main() { gl_FragColor = vec4(missing, 1.0); }
)";

// A missing source file is reported but does not make load fail: it returns true with both files
// absent, and the failure surfaces in compile.
TEST_F(ShaderTest, LoadReportsEachMissingFileAndGoesOn) {
    std::string base = (directory / "absent").string();
    Shader shader;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(shader.load(base));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Could not load shader: " + base + ".vert\nCould not load shader: " + base + ".frag\n");
    EXPECT_NE(shader.programId(), 0u);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(shader.compile()) << "neither stage compiled";
    std::string out = ::testing::internal::GetCapturedStdout();
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test.
    // The driver's log follows the vertex message, so the fragment message is searched for
    // anywhere.
    EXPECT_EQ(out.rfind("Could not compile the vertex shader " + base + ".vert:\n", 0), 0u) << out;
    EXPECT_NE(out.find("Could not compile the fragment shader " + base + ".frag:\n"), std::string::npos) << out;
    glGetError(); // attaching a deleted (0) shader is an error GL records
}

// A stage that fails to compile is expected to have its id set back to 0 while the other keeps its
// shader. A link failure alone removes neither.
TEST_F(ShaderTest, CompileFailuresAreLoggedAndTheStageDeleted) {
    struct Case {
        const char* vertex;
        const char* fragment;
        std::string header; // expected start of standard output, naming the file; empty: nothing printed
        bool vertexKept, fragmentKept;
        // Checked only for rows whose shaders both compile; the loop leaves earlier for the
        // others.
        bool linked;
    };
    // A program without a vertex stage may still link (the legacy context fills it in).
    const std::string stage = (directory / "stage").string();
    const Case cases[] = {
        {brokenSource, colorFragmentShader, "Could not compile the vertex shader " + stage + ".vert:\n", false, true,
         false},
        {colorVertexShader, brokenSource, "Could not compile the fragment shader " + stage + ".frag:\n", true, false,
         false},
        {colorVertexShader, unlinkableFragment, "programme non linke\n", true, true, false},
        {colorVertexShader, colorFragmentShader, "", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        ::testing::internal::CaptureStdout();
        auto shader = makeShader("stage", c.vertex, c.fragment, {});
        std::string out = ::testing::internal::GetCapturedStdout();
        glGetError();
        EXPECT_EQ(shader->ids->vertexShader != 0, c.vertexKept);
        EXPECT_EQ(shader->ids->fragmentShader != 0, c.fragmentKept);
        GLint linked = 0;
        gli::glGetProgramiv(shader->programId(), GL_LINK_STATUS, &linked);
        // The driver's text after a compile message varies, so these rows compare only the start
        // and a minimum length. The rest must match the whole output, which is empty for the good
        // pair.
        if (c.header.rfind("Could not", 0) == 0) {
            EXPECT_EQ(out.rfind(c.header, 0), 0u) << out;
            EXPECT_GT(out.size(), c.header.size() + 1) << "the driver's log follows";
            continue;
        }
        EXPECT_EQ(out, c.header);
        EXPECT_EQ(linked != 0, c.linked);
    }
}

// Needs no load or compile: the table depends on the layout alone. Only the two layouts with uv,
// colour and normal get entries; the others leave inputCount at 0.
TEST_F(ShaderTest, SetInputInstallsTheTableOfTheLayout) {
    struct Input {
        std::string name;
        int size, type, offset;
        bool operator==(const Input&) const = default;
    };
    // Offsets are in bytes, with 4 bytes a component: 3 floats of position put inTexCoord at 12, 2
    // more put inColor at 20, 3 more put inNormal at 32. The vertex ends at 44 bytes, or 11
    // floats.
    const std::vector<Input> base = {
        {"inVertex", 3, 0, 0}, {"inTexCoord", 2, 0, 12}, {"inColor", 3, 0, 20}, {"inNormal", 3, 0, 32}};
    // The skinned layout appends to those 44 bytes: four joints from 44 to 60, then four weights
    // from 60 to 76. Type 1 marks the joints as integers, type 0 is float.
    std::vector<Input> skin = base;
    skin.push_back({"inJoints", 4, 1, 44});
    skin.push_back({"inWeights", 4, 0, 60});
    const std::pair<Mesh::VertexInputDesc, std::vector<Input>> cases[] = {
        {Mesh::PositionUvColorNormal, base},
        {Mesh::PositionUvColorNormalSkin, skin},
        {Mesh::PositionUvNormal, {}},
        {Mesh::PositionUv, {}},
        {Mesh::PositionOnly, {}},
        {Mesh::PositionUvNormalSkin, {}},
    };
    for (const auto& [layout, expected] : cases) {
        Shader shader;
        shader.setInput(layout, nullptr, 0);
        std::vector<Input> got;
        for (uint32_t i = 0; i < shader.inputCount; i++) {
            const Shader::InputLayout& in = shader.inputs[i];
            got.push_back({in.name, in.size, in.type, in.offset});
        }
        EXPECT_TRUE(got == expected) << "layout " << layout;
    }
}

// The caller's list may go away after setInput. Renaming an entry before clearing the list exposes
// a shader that still points into it, since the new name would show up in its table.
TEST_F(ShaderTest, SetInputKeepsItsOwnCopyOfTheUniforms) {
    std::vector<Shader::UniformLayout> list = {{"mvMat", -1, 16}, {"alpha", -1, 1}};
    Shader shader;
    shader.setInput(Mesh::PositionUvColorNormal, list.data(), 2);
    list[0].name = "changed";
    list.clear();
    ASSERT_EQ(shader.uniformCount, 2u);
    EXPECT_EQ(shader.uniforms[0].name, "mvMat");
    EXPECT_EQ(shader.uniforms[0].size, 16);
    EXPECT_TRUE(shader.uniformExists("alpha"));
    EXPECT_FALSE(shader.uniformExists("changed"));
    EXPECT_TRUE(shader.inputExists("inColor"));
    EXPECT_FALSE(shader.inputExists("inJoints"));
}

// GL ignores a uniform send to location -1, so an unknown uniform is harmless to set. The 0 for an
// unknown input is also a valid attribute location, so a caller that must tell them apart needs
// inputExists.
TEST_F(ShaderTest, UnknownNamesHaveDifferentDefaultLocations) {
    auto shader = makeShader("color", colorVertexShader, colorFragmentShader, {{"mvMat", -1, 16}});
    shader->bind();
    EXPECT_EQ(shader->findInputLocation("inNothing"), 0);
    EXPECT_EQ(shader->findUniformLocation("nothing"), -1);
    EXPECT_GE(shader->findUniformLocation("mvMat"), 0);
    EXPECT_EQ(shader->findInputLocation("inVertex"), gli::glGetAttribLocation(shader->programId(), "inVertex"));
    EXPECT_EQ(Shader::bound, shader.get());
}

static const char* tintFragmentShader = R"(#version 120
uniform vec4 color;
uniform vec4 tint;
void main() { gl_FragColor = vec4(color.rgb + tint.rgb, 1.0); }
)";

TEST_F(ShaderTest, OnlyDeclaredUniformsCanBeSet) {
    // "tint" is in the program but not declared; "unused" is declared but not in the program.
    auto shader = makeShader("tint", colorVertexShader, tintFragmentShader,
                             {{"mvMat", -1, 16}, {"color", -1, 4}, {"unused", -1, 1}});
    std::vector<float> vertices;
    std::vector<unsigned> indices;
    addRectangle(vertices, indices, 0, 0, windowWidth, windowHeight, 0, 0, 0);
    Renderer& r = Renderer::renderer;
    unsigned vertexInput = r.createVertexInputBuffer(4, vertices.data(), Mesh::PositionUvColorNormal);
    unsigned indexBuffer = r.createIndexBuffer(6, indices.data());
    float projection[16];
    pixelProjection(projection, windowWidth, windowHeight);

    shader->bind();
    EXPECT_EQ(shader->findUniformLocation("unused"), -1);
    float blue[4] = {0, 0, 1, 1};
    float red[4] = {1, 0, 0, 1};
    shader->sendMatrix4x4("mvMat", projection);
    shader->sendVector4D("color", blue);
    // Must be dropped. GL starts uniforms at 0, so the pixel stays blue (0, 0, 255); had red
    // arrived, the sum would be (255, 0, 255).
    shader->sendVector4D("tint", red);
    shader->sendFloat("unused", 5);
    r.clear();
    shader->drawIndexed((int)indexBuffer, (int)vertexInput);
    EXPECT_EQ(pixel(40, 40), (Rgb{0, 0, 255}));
}

// A vertex shader with the position as its only input.
static const char* positionOnly = R"(#version 120
attribute vec3 inVertex;
uniform mat4 mvMat;
void main() { gl_Position = mvMat * vec4(inVertex, 1.0); }
)";

// Array switches are not part of a program, so an array left on by the first shader would stay on
// during the second one's draws. Binding b therefore has to switch off a's arrays.
TEST_F(ShaderTest, BindingAnotherShaderDisablesTheFirstOnesArrays) {
    static const char* white = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    auto a = makeShader("a", colorVertexShader, colorFragmentShader, {});
    auto b = makeShader("b", positionOnly, white, {});
    auto enabled = [](int location) {
        GLint on = 0;
        auto getAttrib = reinterpret_cast<PFNGLGETVERTEXATTRIBIVPROC>(SDL_GL_GetProcAddress("glGetVertexAttribiv"));
        getAttrib((GLuint)location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on != 0;
    };
    a->bind();
    std::vector<int> aLocations;
    for (uint32_t i = 0; i < a->inputCount; i++) {
        ASSERT_NE(a->inputs[i].location, -1) << a->inputs[i].name;
        EXPECT_TRUE(enabled(a->inputs[i].location)) << a->inputs[i].name;
        aLocations.push_back(a->inputs[i].location);
    }
    b->bind();
    int bVertex = b->findInputLocation("inVertex");
    for (uint32_t i = 1; i < b->inputCount; i++)
        EXPECT_EQ(b->inputs[i].location, -1) << "the program lacks " << b->inputs[i].name;
    EXPECT_TRUE(enabled(bVertex));
    for (int location : aLocations) {
        // b may have been given one of a's locations for its own position; that array stays on.
        if (location != bVertex) {
            EXPECT_FALSE(enabled(location)) << "location " << location;
        }
    }
    // unbind switches off the arrays only, so Shader::bound does not tell whether they are on.
    b->unbind();
    EXPECT_FALSE(enabled(bVertex));
    EXPECT_EQ(Shader::bound, b.get()) << "unbind leaves the bound shader";
}

// Binding a shader that is bound already must still refresh its locations. An early return for
// that case would keep the numbers from before the relink.
TEST_F(ShaderTest, LocationsAreLookedUpAgainAtEveryBind) {
    auto shader = makeShader("color", colorVertexShader, colorFragmentShader, {{"mvMat", -1, 16}});
    shader->bind();
    GLuint program = shader->programId();
    // Move every input to another location and relink behind the shader's back.
    for (uint32_t i = 0; i < shader->inputCount; i++)
        gli::glBindAttribLocation(program, 7 - i, shader->inputs[i].name.c_str());
    // A changed attribute binding takes effect only at the next link. Afterwards input 0 is at
    // location 7, input 1 at 6 and so on.
    gli::glLinkProgram(program);
    shader->bind();
    for (uint32_t i = 0; i < shader->inputCount; i++)
        EXPECT_EQ(shader->inputs[i].location, (int)(7 - i)) << shader->inputs[i].name;
    EXPECT_EQ(shader->findUniformLocation("mvMat"), gli::glGetUniformLocation(program, "mvMat"));
}

TEST_F(ShaderTest, SendsSetTheNamedUniformOfTheBoundProgram) {
    // The sum uses every declared uniform, since a linker may remove one that has no effect and
    // its location would then be -1.
    static const char* many = R"(#version 120
attribute vec3 inVertex;
uniform mat4 m4;
uniform mat3 m3;
uniform mat4 bones[2];
uniform float f;
uniform vec2 v2;
uniform vec3 v3;
uniform vec4 v4;
void main() {
    vec4 sum = m4[0] + vec4(m3[1], 0.0) + bones[1][3] + vec4(f) + v2.xyxy + v3.xyzx + v4;
    gl_Position = vec4(inVertex, 1.0) + 0.0001 * sum;
}
)";
    auto shader = makeShader(
        "many", many, "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n",
        {{"m4", -1, 16}, {"m3", -1, 9}, {"bones", -1, 32}, {"f", -1, 1}, {"v2", -1, 2}, {"v3", -1, 3}, {"v4", -1, 4}});
    shader->bind();
    // Halves are exact in a float and the 32 values all differ, so plain equality works and a
    // shifted or transposed copy is noticed.
    float values[32];
    for (int i = 0; i < 32; i++)
        values[i] = (float)i + 0.5f;
    shader->sendMatrix4x4("m4", values);
    shader->sendMatrix3x3("m3", values + 1);
    shader->sendSkeleton("bones", values, 2);
    shader->sendFloat("f", 2.25f);
    shader->sendVector2D("v2", vec2f{3, 4});
    shader->sendVector3D("v3", vec3f{5, 6, 7});
    shader->sendVector4D("v4", values + 4);

    auto getUniform = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(SDL_GL_GetProcAddress("glGetUniformfv"));
    struct Case {
        const char* uniform;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"m4", std::vector<float>(values, values + 16)}, // untransposed
        {"m3", std::vector<float>(values + 1, values + 10)},
        {"bones[1]", std::vector<float>(values + 16, values + 32)},
        {"f", {2.25f}},
        {"v2", {3, 4}},
        {"v3", {5, 6, 7}},
        {"v4", std::vector<float>(values + 4, values + 8)},
    };
    for (const Case& c : cases) {
        float got[16] = {};
        getUniform(shader->programId(), gli::glGetUniformLocation(shader->programId(), c.uniform), got);
        EXPECT_EQ(std::vector<float>(got, got + c.expected.size()), c.expected) << c.uniform;
    }
}

TEST_F(ShaderTest, RepeatDrawUsesTheIndexBufferOfTheLastFullDraw) {
    auto shader = makeShader("color", colorVertexShader, colorFragmentShader, {{"mvMat", -1, 16}});
    std::vector<float> vertices;
    std::vector<unsigned> indices;
    addRectangle(vertices, indices, 0, 0, 20, 20, 0, 1, 0);
    Renderer& r = Renderer::renderer;
    unsigned vertexInput = r.createVertexInputBuffer(4, vertices.data(), Mesh::PositionUvColorNormal);
    unsigned indexBuffer = r.createIndexBuffer(6, indices.data());
    // Three equal indices make a triangle without area, so a repeat draw from this buffer would
    // leave the second place white.
    unsigned unused[3] = {0, 0, 0};
    r.createIndexBuffer(3, unused); // bound last as element array buffer, never drawn
    float projection[16];
    pixelProjection(projection, windowWidth, windowHeight);
    shader->bind();
    r.clear();
    shader->sendMatrix4x4("mvMat", projection);
    shader->drawIndexed((int)indexBuffer, (int)vertexInput);
    // Element 12 is the x translation of the column-major matrix. Clip space is 2 wide, so 50
    // pixels are 100 / windowWidth. The first rectangle covers x 0 to 20 and the repeated one 50
    // to 70, with pixel 35 in the gap.
    projection[12] += 2.0f * 50 / windowWidth; // 50 pixels to the right
    shader->sendMatrix4x4("mvMat", projection);
    shader->drawIndexed();
    EXPECT_EQ(pixel(10, 10), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixel(60, 10), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixel(35, 10), (Rgb{255, 255, 255}));
}

TEST_F(ShaderTest, SkinnedLayoutFeedsIntegerJointsAndFloatWeights) {
    // GLSL 1.30 for the integer attribute: needs the 3.0 context.
    static const char* skinVertex = R"(#version 130
in vec3 inVertex;
in vec2 inTexCoord;
in vec3 inColor;
in vec3 inNormal;
in ivec4 inJoints;
in vec4 inWeights;
uniform mat4 mvMat;
out vec3 color;
void main() {
    color = vec3(float(inJoints.y) / 255.0, inWeights.z, float(inJoints.w) / 255.0);
    gl_Position = mvMat * vec4(inVertex, 1.0);
}
)";
    static const char* skinFragment = R"(#version 130
in vec3 color;
out vec4 fragment;
void main() { fragment = vec4(color, 1.0); }
)";
    auto shader = makeShader("skin", skinVertex, skinFragment, {{"mvMat", -1, 16}}, Mesh::PositionUvColorNormalSkin);
    std::vector<float> vertices;
    std::vector<unsigned> indices;
    std::vector<float> plain;
    addRectangle(plain, indices, 0, 0, 40, 40, 0.3f, 0.3f, 0.3f);
    // Builds a 19-float vertex: the 11 plain floats, four joint slots, four weights. The corners
    // share the same joints and weights, so interpolation leaves the colour constant over the
    // rectangle.
    for (int v = 0; v < 4; v++) {
        vertices.insert(vertices.end(), plain.begin() + v * 11, plain.begin() + v * 11 + 11);
        const int32_t joints[4] = {1, 51, 3, 204}; // 51/255 = 0.2, 204/255 = 0.8
        for (int32_t joint : joints) {
            float slot;
            // Converting 51 to 51.0f would store another bit pattern, and the ivec4 would read a
            // huge number.
            std::memcpy(&slot, &joint, 4); // integers stored bit for bit in float slots
            vertices.push_back(slot);
        }
        for (float weight : {0.1f, 0.2f, 0.6f, 0.1f})
            vertices.push_back(weight);
    }
    Renderer& r = Renderer::renderer;
    unsigned vertexInput = r.createVertexInputBuffer(4, vertices.data(), Mesh::PositionUvColorNormalSkin);
    unsigned indexBuffer = r.createIndexBuffer(6, indices.data());
    float projection[16];
    pixelProjection(projection, windowWidth, windowHeight);
    shader->bind();
    shader->sendMatrix4x4("mvMat", projection);
    r.clear();
    shader->drawIndexed((int)indexBuffer, (int)vertexInput);
    // Joint y gives 51, weight z gives 0.6 * 255 = 153 and joint w gives 204.
    EXPECT_EQ(pixel(20, 20), (Rgb{51, 153, 204}));
}

// A draw refused for an unknown index buffer or vertex input, or a gone last buffer, draws nothing
// and keeps the shader's last buffer; a shader with fewer inputs than the buffer has fields feeds
// only the ones it has.
TEST_F(ShaderTest, DrawsWithUnknownHandlesOrMissingInputsDoNothingHarmful) {
    Renderer& r = Renderer::renderer;
    std::vector<float> vertices;
    std::vector<unsigned> indices;
    addRectangle(vertices, indices, 0, 0, 20, 20, 0, 0, 0); // black wherever it lands
    unsigned vertexInput = r.createVertexInputBuffer(4, vertices.data(), Mesh::PositionUvColorNormal);
    unsigned indexBuffer = r.createIndexBuffer(6, indices.data());
    float projection[16];
    pixelProjection(projection, windowWidth, windowHeight);
    const Rgb white = {255, 255, 255}; // the clear colour

    auto shader = makeShader("color", colorVertexShader, colorFragmentShader, {{"mvMat", -1, 16}});
    shader->bind();
    shader->sendMatrix4x4("mvMat", projection);
    r.clear();
    // A marker value: if either refused draw recorded its handle, the check after them would not
    // find 7.
    shader->ids->lastIndexBuffer = 7;
    shader->drawIndexed(-1, (int)vertexInput);
    shader->drawIndexed((int)indexBuffer + 1000, -1);
    EXPECT_EQ(shader->ids->lastIndexBuffer, 7u);
    shader->ids->lastIndexBuffer = 1u << 30;
    shader->drawIndexed();
    EXPECT_EQ(pixel(10, 10), white);

    GLint arrayBuffer = -1, afterUnknownInput = -1;
    // Starts from a known binding of 0, so that a bind by the unknown handle would show.
    gli::glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    shader->bindVertexInput(1 << 30);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &afterUnknownInput);
    EXPECT_EQ(afterUnknownInput, arrayBuffer);

    // No input table for this layout: the shader feeds none of the buffer's four fields, its position
    // stays the default (0, 0, 0, 1) and the triangles collapse to a point. The draw itself goes through.
    static const char* red = "#version 120\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
    auto bare = makeShader("bare", positionOnly, red, {{"mvMat", -1, 16}}, Mesh::PositionOnly);
    ASSERT_EQ(bare->inputCount, 0u);
    bare->bind();
    bare->sendMatrix4x4("mvMat", projection);
    bare->drawIndexed((int)indexBuffer, (int)vertexInput);
    // Shows that the draw was accepted, so the white pixel comes from the collapsed triangles and
    // not from a refusal.
    EXPECT_EQ(bare->ids->lastIndexBuffer, indexBuffer);
    EXPECT_EQ(pixel(10, 10), white);
}

// The inner closing brace destroys the shader while it is bound; its destructor has to reset
// Shader::bound, which would dangle otherwise.
TEST_F(ShaderTest, DestroyingTheBoundShaderClearsBound) {
    {
        auto shader = makeShader("color", colorVertexShader, colorFragmentShader, {});
        shader->bind();
        EXPECT_EQ(Shader::bound, shader.get());
    }
    EXPECT_EQ(Shader::bound, nullptr);
    auto next = makeShader("color", colorVertexShader, colorFragmentShader, {});
    next->bind(); // would call unbind on the destroyed shader otherwise
    EXPECT_EQ(Shader::bound, next.get());
}
