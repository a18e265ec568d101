// Uniform packing of the Direct3D shader: declaration order, 16-byte registers that no value
// straddles, sizes rounded up to whole registers beyond one register, and the constant size per draw.
#include "engine/dx12/Shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One uniform as a shader's owner declares it. Offsets and sizes are counted in 32-bit words, so
// 16 is a 4x4 matrix and 4 words fill one register.
struct Declared {
    const char* name;
    // Zero or a negative value asks for the next place after the previous uniform; a positive one
    // names a word offset, which still moves up if the value would straddle a register.
    int32_t location;
    uint16_t size;
};
// Where the same uniform must end up. The size can exceed the declared one: above 4 words it is
// rounded up to whole registers, so 5 becomes 8 and 9 becomes 12.
struct Packed {
    int32_t location;
    uint16_t size;
};
struct PackingCase {
    const char* what;
    std::vector<Declared> declared;
    std::vector<Packed> packed;
    // In bytes, and in steps of 256: constants ending at word 64 fill exactly 256 bytes, while one
    // word more (260 bytes) takes 512.
    uint32_t constantSize;
};

// The entries of packed match those of declared by index. In the straddling case, 3 words from
// offset 10 would cover words 10 to 12 and cross the register boundary at 12, so the value starts
// at 12; 2 words from 10 end at that boundary and stay.
const PackingCase packingCases[] = {
    {"sprite matrices", {{"mvMat", 0, 16}, {"projMat", 0, 16}}, {{0, 16}, {16, 16}}, 256},
    {"float behind the matrices",
     {{"mvMat", 0, 16}, {"projMat", 0, 16}, {"alpha", 0, 1}},
     {{0, 16}, {16, 16}, {32, 1}},
     256},
    {"colour behind the matrices",
     {{"mvMat", 0, 16}, {"projMat", 0, 16}, {"color", 0, 4}},
     {{0, 16}, {16, 16}, {32, 4}},
     256},
    {"second float3 starts a register", {{"pos", 0, 3}, {"scale", 0, 3}}, {{0, 3}, {4, 3}}, 256},
    {"five words after one", {{"a", 0, 1}, {"b", 0, 5}}, {{0, 1}, {4, 8}}, 256},
    {"small values share a register", {{"a", 0, 1}, {"b", 0, 2}, {"c", 0, 1}}, {{0, 1}, {1, 2}, {3, 1}}, 256},
    {"3x3 matrix takes three registers", {{"m", 0, 9}, {"f", 0, 1}}, {{0, 12}, {12, 1}}, 256},
    {"explicit offset", {{"a", 0, 4}, {"b", 10, 2}}, {{0, 4}, {10, 2}}, 256},
    {"explicit offset that would straddle", {{"a", 0, 4}, {"b", 10, 3}}, {{0, 4}, {12, 3}}, 256},
    {"ends at word 64", {{"big", 0, 60}, {"tail", 0, 4}}, {{0, 60}, {60, 4}}, 256},
    {"ends at word 65", {{"big", 0, 64}, {"tail", 0, 1}}, {{0, 64}, {64, 1}}, 512},
    {"negative offset means after the previous", {{"a", 0, 4}, {"b", -1, 4}}, {{0, 4}, {4, 4}}, 256},
    {"negative offset of the first", {{"a", -1, 4}}, {{0, 4}}, 256},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PackingCase; failures then name the case instead of dumping its bytes.
void PrintTo(const PackingCase& c, std::ostream* out) { *out << c.what; }

class Packing : public ::testing::TestWithParam<PackingCase> {};

TEST_P(Packing, OffsetsSizesAndConstantSize) {
    const PackingCase& c = GetParam();
    std::vector<Shader::UniformLayout> list;
    for (const Declared& d : c.declared)
        list.push_back({d.name, d.location, d.size});
    Shader shader;
    shader.setInput(Mesh::PositionUvColorNormal, list.data(), unsigned(list.size()));
    // Fatal on a mismatch, because the loop indexes the shader's uniforms by the expected count.
    ASSERT_EQ(shader.uniformCount, c.packed.size());
    for (size_t i = 0; i < c.packed.size(); ++i) {
        EXPECT_EQ(shader.uniforms[i].name, c.declared[i].name);
        EXPECT_EQ(shader.uniforms[i].location, c.packed[i].location) << c.declared[i].name;
        EXPECT_EQ(shader.uniforms[i].size, c.packed[i].size) << c.declared[i].name;
    }
    EXPECT_EQ(shader.objects->constantSize, c.constantSize);
}

INSTANTIATE_TEST_SUITE_P(Uniforms, Packing, ::testing::ValuesIn(packingCases),
                         [](const ::testing::TestParamInfo<PackingCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique: two descriptions that differ only
                             // in punctuation or spaces would collide.
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (!isalnum((unsigned char)ch))
                                     ch = '_';
                             return name;
                         });

// Even an empty list reserves the smallest step of 256 bytes, not zero.
TEST(Packing, NoUniformsKeepsOneSlotOfConstants) {
    Shader shader;
    shader.setInput(Mesh::PositionUvColorNormal, nullptr, 0);
    EXPECT_EQ(shader.uniformCount, 0u);
    EXPECT_EQ(shader.objects->constantSize, 256u);
}

TEST(Packing, ConstantSizeStopsAtTheBufferSize) {
    Shader::UniformLayout huge = {"huge", 0, 2000}; // 8000 bytes: more than a constant buffer holds
    Shader shader;
    shader.setInput(Mesh::PositionUvColorNormal, &huge, 1);
    EXPECT_EQ(shader.objects->constantSize, Shader::constantCapacity);
    // As long as the declared uniform, so the source suffices whether a setter copies 16 words or
    // the declared size.
    std::vector<float> values(2000, 1.0f);
    shader.sendMatrix4x4("huge", values.data()); // inside the buffer: written
    float first;
    std::memcpy(&first, shader.objects->constants, 4);
    EXPECT_EQ(first, 1.0f);
}

// Input elements follow the vertex fields, so appended offsets land on the field positions.
struct InputCase {
    Mesh::VertexInputDesc layout;
    // Expected semantics and formats in vertex order; an empty list means the layout yields no
    // input elements.
    std::vector<std::pair<const char*, DXGI_FORMAT>> elements;
};

TEST(Packing, InputElementsPerLayout) {
    const InputCase cases[] = {
        {Mesh::PositionUvColorNormal,
         {{"POSITION", DXGI_FORMAT_R32G32B32_FLOAT},
          {"TEXCOORD", DXGI_FORMAT_R32G32_FLOAT},
          {"COLOR", DXGI_FORMAT_R32G32B32_FLOAT},
          {"NORMAL", DXGI_FORMAT_R32G32B32_FLOAT}}},
        {Mesh::PositionUvColorNormalSkin,
         {{"POSITION", DXGI_FORMAT_R32G32B32_FLOAT},
          {"TEXCOORD", DXGI_FORMAT_R32G32_FLOAT},
          {"COLOR", DXGI_FORMAT_R32G32B32_FLOAT},
          {"NORMAL", DXGI_FORMAT_R32G32B32_FLOAT},
          {"JOINTS", DXGI_FORMAT_R32G32B32A32_UINT},
          {"WEIGHTS", DXGI_FORMAT_R32G32B32A32_FLOAT}}},
        {Mesh::PositionUvNormalSkin,
         {{"POSITION", DXGI_FORMAT_R32G32B32_FLOAT},
          {"TEXCOORD", DXGI_FORMAT_R32G32_FLOAT},
          {"NORMAL", DXGI_FORMAT_R32G32B32_FLOAT},
          {"JOINTS", DXGI_FORMAT_R32G32B32A32_UINT},
          {"WEIGHTS", DXGI_FORMAT_R32G32B32A32_FLOAT}}},
        {Mesh::PositionUv, {}},
    };
    Shader::UniformLayout one = {"a", 0, 1};
    for (const InputCase& c : cases) {
        // A new shader for each layout, so no elements carry over from the previous case.
        Shader shader;
        shader.setInput(c.layout, &one, 1);
        ASSERT_EQ(shader.objects->inputElementCount, c.elements.size()) << c.layout;
        for (size_t i = 0; i < c.elements.size(); ++i) {
            const D3D12_INPUT_ELEMENT_DESC& e = shader.objects->inputElements[i];
            EXPECT_STREQ(e.SemanticName, c.elements[i].first);
            EXPECT_EQ(e.Format, c.elements[i].second) << e.SemanticName;
            EXPECT_EQ(e.SemanticIndex, 0u);
            EXPECT_EQ(e.InputSlot, 0u);
            // The runtime places each element right behind the one before, so the order checked
            // here decides the offsets: 0, 12, 20 and 32 bytes for position, uv, colour and
            // normal.
            EXPECT_EQ(e.AlignedByteOffset, D3D12_APPEND_ALIGNED_ELEMENT);
        }
    }
}

// The setters write at the packed offsets; names are exact and case-sensitive.
TEST(Packing, SettersWriteAtTheirOffsets) {
    // Packs to f at word 0, m3 at 4 to 15, v3 at 16 to 18 and m4 at 20 to 35, leaving gaps that
    // the setters must not touch.
    const Shader::UniformLayout list[] = {{"f", 0, 1}, {"m3", 0, 9}, {"v3", 0, 3}, {"m4", 0, 16}};
    Shader shader;
    shader.setInput(Mesh::PositionUvColorNormal, list, 4);
    // Fills the buffer with a marker after the layout is set and before any setter runs, so every
    // word still holding it was not written.
    std::memset(shader.objects->constants, 0xff, sizeof shader.objects->constants);
    float m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float m4[16];
    for (int i = 0; i < 16; ++i)
        m4[i] = float(100 + i);
    shader.sendFloat("f", 0.5f);
    shader.sendMatrix3x3("m3", m3);
    shader.sendVector3D("v3", {10, 11, 12});
    shader.sendMatrix4x4("m4", m4);
    shader.sendFloat("F", 99.0f); // differs only in case: nothing
    shader.sendFloat("nope", 99.0f);
    auto word = [&](int i) {
        float v;
        std::memcpy(&v, shader.objects->constants + 4 * i, 4);
        return v;
    };
    // Compares bits, not floats: the marker read as a float is a NaN, which is unequal even to
    // itself.
    auto untouched = [&](int i) {
        uint32_t v;
        std::memcpy(&v, shader.objects->constants + 4 * i, 4);
        return v == 0xffffffffu;
    };
    // Also shows that the later call with "F" did not reach f.
    EXPECT_EQ(word(0), 0.5f);
    EXPECT_TRUE(untouched(1));
    // m3 at word 4, three rows each in its own register; the fourth word of each stays.
    const int rows[3] = {4, 8, 12};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(word(rows[r] + c), m3[3 * r + c]);
        EXPECT_TRUE(untouched(rows[r] + 3));
    }
    EXPECT_EQ(word(16), 10.0f);
    EXPECT_EQ(word(18), 12.0f);
    // The matrix arrives in the order given, without a transposition.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(word(20 + i), m4[i]);
    // The first word behind m4 (20 + 16), which a write running past the matrix would change.
    EXPECT_TRUE(untouched(36));
}

} // namespace
