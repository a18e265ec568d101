#pragma once
// One HLSL shader pair of the Direct3D program: name + ".hlsl" holds VSMain and PSMain (shader model
// 5.0). Vertex inputs are matched by semantic (POSITION, TEXCOORD, COLOR, NORMAL, JOINTS, WEIGHTS);
// uniforms live in one constant buffer at b0, packed by HLSL's rules in declaration order, kept as a
// CPU copy that every draw uploads into its own slot. Draws of the game's sprite shaders (named with
// their kind in the sprite-run table beside the files, engine/batching/SpriteRunTable.h) join the
// renderer's sprite runs instead. compile builds two pipeline states, with and
// without depth test; bind picks the one the renderer's depthTestEnabled asks for.
// A shader that does not compile ends the program after printing the compiler's messages; a pipeline
// state that cannot be made takes the renderer's device-lost path.
#include "engine/d3d12_on_vulkan/Dxgi.h" // first: the Windows types and interface ids the others use

#include "engine/assets/Mesh.h"
#include "engine/render/RendererContract.h"
#include "engine/math/matrixMath.h"

#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <string>

class Shader {
public:
    template <class T> using ComPtr = Microsoft::WRL::ComPtr<T>;

    struct InputLayout {
        std::string name;     // HLSL semantic
        int32_t location = 0; // not read by this renderer
        uint16_t size = 0;    // components: 2, 3 or 4
        int32_t type = 0;     // 0 float, 1 unsigned integer
    };
    struct UniformLayout {
        std::string name;
        // Offset in 32-bit words from the start of the constant buffer; a declared 0 (or a negative
        // value) means right after the previous uniform.
        int32_t location = 0;
        uint16_t size = 0; // 32-bit words
    };
    static constexpr uint32_t constantCapacity = 4096; // bytes of one shader's constant buffer

    struct ShaderObjects {
        std::unique_ptr<D3D12_INPUT_ELEMENT_DESC[]> inputElements;
        std::unique_ptr<std::string[]> semanticNames; // what inputElements' names point at
        uint32_t inputElementCount = 0;
        ComPtr<ID3DBlob> vertexShaderCode;
        ComPtr<ID3DBlob> pixelShaderCode;
        ComPtr<ID3D12PipelineState> pipelineState;          // depth test on
        ComPtr<ID3D12PipelineState> pipelineStateNoDepth;   // depth test off
        ComPtr<ID3D12PipelineState> pipelineStateDepthOnly; // depth test on, no colour: made when needed
        uint8_t constants[constantCapacity];                // not cleared at construction
        uint32_t constantSize = 256;                        // bytes per draw: a multiple of 256, at least 256
        DXGI_FORMAT renderTargetFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
        int32_t vertexHandle = -1; // the buffers of the last drawIndexed
        int32_t indexHandle = -1;
    };

    // The game's sprite shaders, which the renderer gathers into runs (Renderer::addSprite); a shader
    // that differs from them in its statements or constants draws on its own.
    enum BatchKind { NotBatched, TexturedSprite, FadingSprite, ColourSprite };

    std::unique_ptr<ShaderObjects> objects;
    BatchKind batchKind = NotBatched;       // from the source and the uniforms
    BatchKind sourceBatchKind = NotBatched; // from the source alone
    std::string runStandIn;                 // the program drawing this one's runs: path without suffix
    std::string sourcePath;                 // load's file, which messages name
    uint32_t inputCount = 0;
    std::unique_ptr<InputLayout[]> inputs;
    uint32_t uniformCount = 0;
    std::unique_ptr<UniformLayout[]> uniforms;

    static Shader* bound;

    Shader();
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Reads name + ".hlsl" and compiles both stages. Returns true; a failure ends the program.
    bool load(const std::string& name);
    // Compiles both stages of source, reported under path; a failure ends the program as load's does.
    void loadSource(const std::string& source, const std::string& path);
    // An input layout of its own (semantic names must outlive the shader), replacing setInput's.
    void setInputElements(const D3D12_INPUT_ELEMENT_DESC* elements, uint32_t count);
    // The whole file, or an empty string (reported on standard error) when it cannot be read.
    static std::string loadShader(const std::string& path);
    // Input layout of layout 0, 4 or 5 (others leave the inputs as they are), then the uniform packing.
    void setInput(Mesh::VertexInputDesc layout, const UniformLayout* uniformList, unsigned count);
    bool compile();
    void bind();
    void unbind() {}
    void drawIndexed(int indexBufferHandle, int vertexInputHandle);
    // Draws again with the buffers of the last full draw and the current constants.
    void drawIndexed();

    void sendFloat(const char* name, float value);
    void sendVector2D(const char* name, vec2f v);
    void sendVector3D(const char* name, vec3f v);
    void sendVector4D(const char* name, float* v);
    void sendMatrix3x3(const char* name, float* m); // three rows, each in its own 16-byte register
    void sendMatrix4x4(const char* name, float* m); // the 16 floats in the order given

    // The packed uniform of that name (exact, case-sensitive), or null.
    const UniformLayout* findUniform(const char* name) const;
    // count floats of that uniform as last sent (zeros when it does not exist).
    void uniformValue(const char* name, float* out, unsigned count) const;
    void copyUniform(const char* name, float* out, unsigned floats) const { uniformValue(name, out, floats); }
    // The pipeline state for the renderer's current depth test.
    ID3D12PipelineState* pipelineState() const;
    bool uniformExists(const char* name) const { return findUniform(name) != nullptr; }

private:
    // Compiles one stage of the file at path; a failure ends the program (it cannot draw without it).
    void compileStage(const std::string& source, const std::string& path, const char* stageName, const char* entry,
                      const char* target, ComPtr<ID3DBlob>& code);
    void writeWords(const char* name, const float* values, unsigned count);
    // Null when it cannot be made (the renderer's device is then lost).
    ComPtr<ID3D12PipelineState> createPipelineState(bool depthTest, bool colourWrites = true);
};
static_assert(ShaderContract<Shader>);
