/*
 * Compiles an HLSL file into Direct3D 12 pipelines, keeps its constants in a block of main memory
 * and issues its indexed draws. load comes first and setInput next, since setInput decides from
 * load's findings whether draws may join sprite runs; compile then builds the pipelines from the
 * byte code and vertex layout. The send functions write into the constant block at offsets set by
 * setInput, and drawIndexed copies the block into a slot of the renderer. A draw ends as a clear,
 * as part of the pending sprite run or as a draw of its own.
 */
#include "engine/dx12/Shader.h"

#include "engine/batching/ShaderDigest.h"
#include "engine/batching/SpriteRunCheck.h"
#include "engine/dx12/Renderer.h"
#include "engine/d3d12_on_vulkan/D3DCompiler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

// The shader whose pipeline Renderer::flushSprites sets again after a run; null when there is none
// to restore. It does not own the object.
Shader* Shader::bound = nullptr;

Shader::Shader() : objects(new ShaderObjects) {}

// Without this, the next flushSprites would call bind on a destroyed object.
Shader::~Shader() {
    if (bound == this)
        bound = nullptr;
}

// An unreadable file and an empty one both give an empty string. load passes it on unchecked, and
// the compile step then ends the program for want of an entry point.
std::string Shader::loadShader(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "Could not load shader: %s\n", path.c_str());
        return std::string();
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Messages are printed on success too, since warnings arrive the same way as errors. On failure
// this does not return, so callers need no check of their own.
void Shader::compileStage(const std::string& source, const std::string& path, const char* stageName, const char* entry,
                          const char* target, ComPtr<ID3DBlob>& code) {
    code.Reset();
    ComPtr<ID3DBlob> messages;
    // Shared parts are #included from beside the file.
    HRESULT result = D3DCompile(source.data(), source.size(), path.c_str(), nullptr, D3D_COMPILE_STANDARD_FILE_INCLUDE,
                                entry, target, 0, 0, &code, &messages);
    if (messages) {
        std::string text(static_cast<const char*>(messages->GetBufferPointer()), messages->GetBufferSize());
        // Some messages (a missing entry point, say) are about no line and do not name the file.
        if (text.find(path) == std::string::npos)
            std::printf("%s (%s, %s):\n", path.c_str(), stageName, entry);
        std::printf("%s\n", text.c_str());
    }
    if (FAILED(result)) {
        // The program cannot draw without its shaders: it ends here.
        std::fflush(stdout);
        // stdout was flushed first so that the compiler's messages come out ahead of this line.
        std::fprintf(stderr, "Could not compile the %s: the program ends\n", stageName);
        std::exit(1);
    }
}

static Shader::BatchKind batchKindOf(SpriteRunEntry::Kind kind) {
    switch (kind) {
    case SpriteRunEntry::Textured: return Shader::TexturedSprite;
    case SpriteRunEntry::Fading: return Shader::FadingSprite;
    case SpriteRunEntry::Colour: return Shader::ColourSprite;
    }
    return Shader::NotBatched;
}

// What the sprite-run table beside the file says of its source, read with the files it includes as
// the compiler reads them; a refusal goes to standard error.
static Shader::BatchKind tableBatchKind(const std::string& name, const std::string& source, std::string& standIn) {
    std::string expanded, error;
    // The digest is taken over the source with its includes expanded, so an edit to an included
    // file changes it as well. If the expansion fails, 0 goes to the check instead.
    const uint64_t digest = hlslWithIncludes(folderOf(name), source, expanded, error) ? shaderDigest(expanded) : 0;
    const SpriteRunVerdict verdict = checkSpriteRun(name, ShadingLanguage::Hlsl, digest, {".hlsl"});
    if (!verdict.refusal.empty())
        std::fprintf(stderr, "D3D12: %s.hlsl draws without sprite runs: %s\n", name.c_str(), verdict.refusal.c_str());
    // Handed over even when the verdict refuses runs; the returned kind alone decides about
    // batching.
    standIn = verdict.standIn;
    return verdict.runs ? batchKindOf(verdict.kind) : Shader::NotBatched;
}

// The result is true whenever this returns, because a failed compile ends the program. The name
// comes without its extension, which is added here and left off for the sprite-run table.
bool Shader::load(const std::string& name) {
    const std::string path = name + ".hlsl";
    std::string source = loadShader(path);
    loadSource(source, path);
    sourcePath = path;
    sourceBatchKind = tableBatchKind(name, source, runStandIn);
    batchKind = NotBatched; // until setInput gives the constants
    return true;
}

void Shader::loadSource(const std::string& source, const std::string& path) {
    compileStage(source, path, "vertex shader", "VSMain", "vs_5_0", objects->vertexShaderCode);
    compileStage(source, path, "pixel shader", "PSMain", "ps_5_0", objects->pixelShaderCode);
}

// Copies the descriptions but not the semantic names they point to. Those strings must outlive the
// later pipeline builds, including the depth-only one that drawIndexed makes on first need.
void Shader::setInputElements(const D3D12_INPUT_ELEMENT_DESC* elements, uint32_t count) {
    objects->inputElementCount = count;
    objects->inputElements.reset(new D3D12_INPUT_ELEMENT_DESC[count]);
    std::copy(elements, elements + count, objects->inputElements.get());
}

// The constants a run turns into vertex data, at the places the sprite shaders declare them.
static bool spriteConstants(const Shader& shader, Shader::BatchKind kind) {
    struct Expected {
        const char* name;
        int32_t location;
        uint16_t size;
    };
    // Locations and sizes count 4-byte words: mvMat fills words 0 to 15, projMat 16 to 31, and
    // alpha or color starts at 32.
    const Expected matrices[] = {{"mvMat", 0, 16}, {"projMat", 16, 16}};
    const Expected extra = kind == Shader::FadingSprite ? Expected{"alpha", 32, 1} : Expected{"color", 32, 4};
    const uint32_t count = kind == Shader::TexturedSprite ? 2 : 3;
    // The count must match exactly, since a further constant would be one that a run has no way to
    // pass on. A textured sprite has the two matrices alone, and extra goes unread.
    if (shader.uniformCount != count)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const Expected& e = i < 2 ? matrices[i] : extra;
        const Shader::UniformLayout& u = shader.uniforms[i];
        if (u.name != e.name || u.location != e.location || u.size != e.size)
            return false;
    }
    return true;
}

namespace {
struct InputEntry {
    const char* semantic;
    uint16_t components;
    int32_t type; // 0 float, 1 unsigned integer
};
// Entries stand in the order of the fields in the vertex, because setInput has each one placed
// right behind the last. Here TEXCOORD falls at byte 12, COLOR at 20 and NORMAL at 32, which makes
// 44 bytes a vertex.
const InputEntry layout0[] = {{"POSITION", 3, 0}, {"TEXCOORD", 2, 0}, {"COLOR", 3, 0}, {"NORMAL", 3, 0}};
const InputEntry layout4[] = {{"POSITION", 3, 0}, {"TEXCOORD", 2, 0}, {"COLOR", 3, 0},
                              {"NORMAL", 3, 0},   {"JOINTS", 4, 1},   {"WEIGHTS", 4, 0}};
const InputEntry layout5[] = {
    {"POSITION", 3, 0}, {"TEXCOORD", 2, 0}, {"NORMAL", 3, 0}, {"JOINTS", 4, 1}, {"WEIGHTS", 4, 0}};

// A component count other than 2 or 3 gets the four-component format, and a type other than 1
// counts as float.
DXGI_FORMAT elementFormat(uint16_t components, int32_t type) {
    if (type == 1)
        return components == 2   ? DXGI_FORMAT_R32G32_UINT
               : components == 3 ? DXGI_FORMAT_R32G32B32_UINT
                                 : DXGI_FORMAT_R32G32B32A32_UINT;
    return components == 2   ? DXGI_FORMAT_R32G32_FLOAT
           : components == 3 ? DXGI_FORMAT_R32G32B32_FLOAT
                             : DXGI_FORMAT_R32G32B32A32_FLOAT;
}
} // namespace

// Needs load to have run, for sourceBatchKind, and must itself run before compile, which reads the
// input elements. A layout that matches none of the three tables leaves the previous inputs in
// place.
void Shader::setInput(Mesh::VertexInputDesc layout, const UniformLayout* uniformList, unsigned count) {
    const InputEntry* table = nullptr;
    unsigned tableSize = 0;
    if (layout == Mesh::PositionUvColorNormal) {
        table = layout0;
        tableSize = 4;
    } else if (layout == Mesh::PositionUvColorNormalSkin) {
        table = layout4;
        tableSize = 6;
    } else if (layout == Mesh::PositionUvNormalSkin) {
        table = layout5;
        tableSize = 5;
    }
    if (table) {
        inputCount = tableSize;
        inputs.reset(new InputLayout[tableSize]);
        for (unsigned i = 0; i < tableSize; ++i)
            inputs[i] = {table[i].semantic, 0, table[i].components, table[i].type};
    }

    // Packing: a value never straddles a 16-byte register (4 words); anything larger than a register
    // starts one and is rounded up to whole registers (a 3x3 matrix of 9 words takes 12).
    uniformCount = count;
    uniforms.reset(new UniformLayout[count]);
    for (unsigned i = 0; i < count; ++i) {
        // A location of 0 or less asks for the place right behind the previous constant; the first
        // one then starts at word 0.
        int32_t offset = uniformList[i].location > 0 ? uniformList[i].location : 0;
        if (offset == 0 && i > 0)
            offset = uniforms[i - 1].location + uniforms[i - 1].size;
        uint16_t size = uniformList[i].size;
        int32_t inRegister = offset % 4;
        // Example: a 3x3 matrix (9 words) behind a single float would start at word 1. Since 9 is
        // more than the 3 words left in that register, it moves to word 4; its size becomes 12,
        // and the next constant follows at word 16.
        if (inRegister != 0 && size > 4 - inRegister)
            offset = offset - inRegister + 4;
        if (size % 4 != 0 && size > 4)
            size = uint16_t((size + 3) / 4 * 4);
        uniforms[i] = {uniformList[i].name, offset, size};
    }
    objects->constantSize = 256;
    if (count > 0) {
        // The last constant sets the size, so the list has to end with the one that lies highest.
        // A matrix at word 64 ends at byte 320 and gives 512. Steps of 256 are what setConstants
        // accepts.
        uint64_t end = 4 * (uint64_t(uniforms[count - 1].location) + uniforms[count - 1].size);
        while (objects->constantSize < end && objects->constantSize < constantCapacity)
            objects->constantSize += 256;
    }

    // The table's verdict covers the source text; the vertex layout and constants become known
    // here, and a mismatch in either sends the shader back to ordinary draws.
    batchKind = sourceBatchKind;
    if (sourceBatchKind != NotBatched &&
        (layout != Mesh::PositionUvColorNormal || !spriteConstants(*this, batchKind))) {
        std::fprintf(stderr, "D3D12: %s draws without sprite runs: %s\n", sourcePath.c_str(),
                     layout != Mesh::PositionUvColorNormal
                         ? "its vertex layout is not the sprites' position-uv-colour-normal"
                         : "its constants are not the ones its runs stand in for");
        batchKind = NotBatched;
    }

    objects->inputElementCount = inputCount;
    objects->inputElements.reset(new D3D12_INPUT_ELEMENT_DESC[inputCount]);
    objects->semanticNames.reset(new std::string[inputCount]);
    for (unsigned i = 0; i < inputCount; ++i) {
        // Each element's name pointer refers into semanticNames, so the two arrays have to be
        // replaced together and the string must be in place before its address is taken.
        objects->semanticNames[i] = inputs[i].name;
        objects->inputElements[i] = {objects->semanticNames[i].c_str(),
                                     0,
                                     elementFormat(inputs[i].size, inputs[i].type),
                                     0,
                                     D3D12_APPEND_ALIGNED_ELEMENT,
                                     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA,
                                     0};
    }
}

// Returns null when there is no device or the creation fails, and callers have to test for it.
// With colourWrites false the draw leaves the colour target alone but can still write depth.
Shader::ComPtr<ID3D12PipelineState> Shader::createPipelineState(bool depthTest, bool colourWrites) {
    Renderer& renderer = Renderer::renderer;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
    desc.pRootSignature = renderer.rootSignature.Get();
    if (objects->vertexShaderCode)
        desc.VS = {objects->vertexShaderCode->GetBufferPointer(), objects->vertexShaderCode->GetBufferSize()};
    if (objects->pixelShaderCode)
        desc.PS = {objects->pixelShaderCode->GetBufferPointer(), objects->pixelShaderCode->GetBufferSize()};
    desc.BlendState.AlphaToCoverageEnable = FALSE;
    desc.BlendState.IndependentBlendEnable = FALSE;
    // Colour is blended by source alpha, while the target's alpha is replaced by the source's
    // (ONE, ZERO). A depth format as target format turns blending off.
    for (D3D12_RENDER_TARGET_BLEND_DESC& target : desc.BlendState.RenderTarget)
        target = {objects->renderTargetFormat != DXGI_FORMAT_D32_FLOAT,
                  FALSE,
                  D3D12_BLEND_SRC_ALPHA,
                  D3D12_BLEND_INV_SRC_ALPHA,
                  D3D12_BLEND_OP_ADD,
                  D3D12_BLEND_ONE,
                  D3D12_BLEND_ZERO,
                  D3D12_BLEND_OP_ADD,
                  D3D12_LOGIC_OP_NOOP,
                  UINT8(colourWrites ? D3D12_COLOR_WRITE_ENABLE_ALL : 0)};
    desc.SampleMask = 0xffffffffu;
    // The first TRUE makes counter-clockwise triangles the front faces, so clockwise ones are
    // culled.
    desc.RasterizerState = {D3D12_FILL_MODE_SOLID,
                            D3D12_CULL_MODE_BACK,
                            TRUE,
                            0,
                            0.0f,
                            0.0f,
                            TRUE,
                            FALSE,
                            FALSE,
                            0,
                            D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF};
    const D3D12_DEPTH_STENCILOP_DESC keep = {D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP,
                                             D3D12_COMPARISON_FUNC_ALWAYS};
    // LESS_EQUAL lets a later draw at the same depth win. With the depth test off, Direct3D 12
    // writes no depth either, whatever the write mask says.
    desc.DepthStencilState = {depthTest ? TRUE : FALSE,
                              D3D12_DEPTH_WRITE_MASK_ALL,
                              D3D12_COMPARISON_FUNC_LESS_EQUAL,
                              FALSE,
                              D3D12_DEFAULT_STENCIL_READ_MASK,
                              D3D12_DEFAULT_STENCIL_WRITE_MASK,
                              keep,
                              keep};
    desc.InputLayout = {objects->inputElements.get(), objects->inputElementCount};
    desc.IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED;
    desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    desc.NumRenderTargets = 1;
    desc.RTVFormats[0] = objects->renderTargetFormat;
    desc.DSVFormat = DXGI_FORMAT_D32_FLOAT;
    desc.SampleDesc = {1, 0};
    ComPtr<ID3D12PipelineState> state;
    if (renderer.device)
        renderer.succeeded(renderer.device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(&state)),
                           "CreateGraphicsPipelineState");
    return state;
}

// Has to run again after the byte code or the input layout changes. The depth-only pipeline is
// merely dropped here, and drawIndexed rebuilds it when a fill needs it. The result is true even
// if a pipeline could not be made.
bool Shader::compile() {
    objects->pipelineState.Reset();
    objects->pipelineState = createPipelineState(true);
    objects->pipelineStateNoDepth.Reset();
    objects->pipelineStateNoDepth = createPipelineState(false);
    objects->pipelineStateDepthOnly.Reset();
    return true;
}

// The choice is made at the time of the call: after depthTestEnabled changes, the command list
// keeps the old pipeline until bind runs again.
ID3D12PipelineState* Shader::pipelineState() const {
    return (Renderer::renderer.depthTestEnabled ? objects->pipelineState : objects->pipelineStateNoDepth).Get();
}

void Shader::bind() {
    Renderer& renderer = Renderer::renderer;
    ID3D12PipelineState* state = pipelineState();
    if (renderer.commandList && state)
        renderer.commandList->SetPipelineState(state);
    bound = this;
}

// The handles are remembered, so a later call without arguments draws the same mesh again.
void Shader::drawIndexed(int indexBufferHandle, int vertexInputHandle) {
    objects->indexHandle = indexBufferHandle;
    objects->vertexHandle = vertexInputHandle;
    drawIndexed();
}

void Shader::drawIndexed() {
    Renderer& renderer = Renderer::renderer;
    int vertexHandle = objects->vertexHandle, indexHandle = objects->indexHandle;
    if (!renderer.commandList || vertexHandle < 0 || indexHandle < 0 ||
        size_t(vertexHandle) >= renderer.vertexViews.size() || size_t(indexHandle) >= renderer.indexViews.size())
        return;
    const D3D12_INDEX_BUFFER_VIEW& indexView = renderer.indexViews[size_t(indexHandle)];
    // Indices are 32 bits wide, hence 4 bytes each.
    UINT indexCount = indexView.SizeInBytes / 4;
    if (indexCount == 0 || renderer.vertexViews[size_t(vertexHandle)].SizeInBytes == 0)
        return; // an empty mesh (a text with no glyphs yet) draws nothing
    // A fill clears the colour in; with the depth test on, the quad is still drawn for its depth.
    Renderer::SpriteFill fill;
    const bool filled = batchKind != NotBatched && renderer.findSpriteFill(*this, indexHandle, vertexHandle, fill);
    if (filled && !renderer.depthTestEnabled) {
        renderer.clearSpriteFill(fill);
        return;
    }
    // A sprite with a fill skips the run here: the depth test is on, and its quad must follow the
    // clear as a depth-only draw.
    if (!filled && batchKind != NotBatched && renderer.addSprite(*this, indexHandle, vertexHandle))
        return;
    // The pending sprites were submitted earlier and must be drawn first. The flush also changes
    // command list state, so it has to precede the buffers and constants set below.
    renderer.flushSprites();
    renderer.commandList->IASetVertexBuffers(0, 1, &renderer.vertexViews[size_t(vertexHandle)]);
    renderer.commandList->IASetIndexBuffer(&indexView);
    if (!renderer.setConstants(objects->constants, objects->constantSize)) {
        // No constant slot of the shader's own yet (made for the next frame): a sprite run, which has
        // slots of its own, draws the sprite whole instead, as it would without the fill.
        if (filled)
            renderer.addSprite(*this, indexHandle, vertexHandle);
        return;
    }
    if (filled) {
        if (!objects->pipelineStateDepthOnly)
            objects->pipelineStateDepthOnly = createPipelineState(true, false);
        if (!objects->pipelineStateDepthOnly)
            return;
        // The clear waits until constants and pipeline are both at hand. Its own flushSprites
        // finds the run already empty and returns at once, so the state set above survives.
        renderer.clearSpriteFill(fill);
        renderer.commandList->SetPipelineState(objects->pipelineStateDepthOnly.Get());
    }
    renderer.noteDraw();
    // This draw is not recorded in the opening, so the opening ends here.
    renderer.opening.open = false;
    renderer.commandList->DrawIndexedInstanced(indexCount, 1, 0, 0, 0);
    // Puts the shader's normal pipeline back in place of the depth-only one.
    if (filled)
        bind();
}

// Reads back what the send functions last stored, in main memory, and gives zeros for an unknown
// name or a range beyond the block. count is not checked against the constant's own size.
void Shader::uniformValue(const char* name, float* out, unsigned count) const {
    const UniformLayout* uniform = findUniform(name);
    if (!uniform || uint64_t(uniform->location) * 4 + count * 4 > constantCapacity) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    std::memcpy(out, objects->constants + size_t(uniform->location) * 4, count * 4);
}

// If a name occurs twice, the first entry is found.
const Shader::UniformLayout* Shader::findUniform(const char* name) const {
    for (uint32_t i = 0; i < uniformCount; ++i)
        if (uniforms[i].name == name)
            return &uniforms[i];
    return nullptr;
}

// Writes count words at the uniform's offset; nothing when the name is unknown or the words would
// leave the 4096-byte constant buffer.
void Shader::writeWords(const char* name, const float* values, unsigned count) {
    const UniformLayout* uniform = name ? findUniform(name) : nullptr;
    if (!uniform || !values || uint64_t(uniform->location) * 4 + uint64_t(count) * 4 > constantCapacity)
        return;
    std::memcpy(objects->constants + size_t(uniform->location) * 4, values, size_t(count) * 4);
}

// Changes the block in main memory alone; the GPU sees the value once a later drawIndexed copies
// it. Sprites already in the pending run keep the values they were added with.
void Shader::sendFloat(const char* name, float value) { writeWords(name, &value, 1); }

void Shader::sendVector2D(const char* name, vec2f v) {
    const float words[2] = {v.x, v.y};
    writeWords(name, words, 2);
}

void Shader::sendVector3D(const char* name, vec3f v) {
    const float words[3] = {v.x, v.y, v.z};
    writeWords(name, words, 3);
}

void Shader::sendVector4D(const char* name, float* v) { writeWords(name, v, 4); }

// m must point to 16 floats, which are copied in the order given.
void Shader::sendMatrix4x4(const char* name, float* m) { writeWords(name, m, 16); }

void Shader::sendMatrix3x3(const char* name, float* m) {
    const UniformLayout* uniform = name ? findUniform(name) : nullptr;
    // Each row starts a 16-byte register, so the last one begins at byte 32 and ends at 44. The
    // source holds its nine floats without gaps.
    if (!uniform || !m || uint64_t(uniform->location) * 4 + 44 > constantCapacity)
        return;
    uint8_t* target = objects->constants + size_t(uniform->location) * 4;
    for (int row = 0; row < 3; ++row)
        std::memcpy(target + row * 16, m + row * 3, 12); // words 3, 7 and 11 stay as they were
}
