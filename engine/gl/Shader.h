#pragma once
// One OpenGL program built from basePath + ".vert" and basePath + ".frag", with its named vertex
// inputs and uniforms. bind makes it current, looks every location up again and enables the inputs;
// draws take a mesh's two renderer handles and match the inputs to the vertex fields by position.
// Uniform values are sent by name and only for uniforms declared through setInput.
// The shader in use is Shader::bound; meshes and textures draw through it.
// The game's sprite programs (named with their kind in the sprite-run table beside the sources,
// engine/batching/SpriteRunTable.h: textured, fading and one-colour sprites) draw their small meshes
// through the renderer's sprite batch instead, which gathers runs into one
// draw (Renderer::addSprite); their uniforms are kept here and reach GL only before a draw of their
// own. Every other program draws at once, after the pending batch.
#include "engine/assets/Mesh.h"
#include "engine/math/matrixMath.h"
#include "engine/render/RendererContract.h"

#include <cstdint>
#include <memory>
#include <string>

class Shader {
public:
    struct Ids {
        uint32_t program = 0;
        uint32_t vertexShader = 0;
        uint32_t fragmentShader = 0;
        uint32_t lastIndexBuffer = 0; // index-buffer handle of the last full draw
        int32_t lastVertexInput = -1; // vertex-input handle of the last full draw
    };
    struct InputLayout {
        std::string name;      // attribute name in the source
        int32_t location = -1; // looked up at every bind; -1 when the program lacks it
        uint16_t size = 0;     // components
        int32_t type = 0;      // 0 floats, 1 32-bit signed integers
        int32_t offset = 0;    // in bytes within one vertex
    };
    struct UniformLayout {
        std::string name;
        int32_t location = -1;
        uint16_t size = 0; // floats: 16 for a 4x4 matrix, 9 for a 3x3; recorded, not checked
        // Sprite programs: the last value sent, its float count (16 and 9 are matrices), and
        // whether GL has yet to get it.
        float value[16] = {};
        uint8_t sentFloats = 0;
        bool dirty = false;
    };
    // What the renderer's sprite batch can draw in place of this program: texel x vertex colour,
    // the same with the texel's alpha x "alpha", or the uniform "color" alone.
    enum BatchKind { NotBatched, TexturedSprite, FadingSprite, ColourSprite };
    enum ShaderOutput { DefaultOutput = 0 };

    std::unique_ptr<Ids> ids;
    uint32_t inputCount = 0;
    std::unique_ptr<InputLayout[]> inputs;
    uint32_t uniformCount = 0;
    std::unique_ptr<UniformLayout[]> uniforms;
    BatchKind batchKind = NotBatched; // from the sources; NotBatched with any other uniform
    std::string runStandIn;           // the program drawing this one's runs: path without suffix

    static Shader* bound;

    Shader();
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Creates the objects and sets both sources; a missing file gives an empty source (reported on
    // standard error). Always true.
    bool load(const std::string& basePath);
    // Installs the input table of layout 0 or 4 (other layouts leave the inputs as they are) and a
    // copy of the uniform list.
    void setInput(Mesh::VertexInputDesc layout, const UniformLayout* uniformList, unsigned count);
    // Compile and link logs go to standard output; false when a stage did not compile or the program
    // did not link.
    bool compile();
    void bind();
    void unbind();
    void drawIndexed(int indexBufferHandle, int vertexInputHandle);
    // Draws again with the buffers and attribute pointers left by the last full draw.
    void drawIndexed();
    void bindVertexInput(int vertexInputHandle);

    void sendMatrix4x4(const char* name, float* m);
    void sendMatrix3x3(const char* name, float* m);
    void sendSkeleton(const char* name, float* matrices, unsigned count);
    void sendFloat(const char* name, float value);
    void sendVector2D(const char* name, vec2f v);
    void sendVector3D(const char* name, vec3f v);
    void sendVector4D(const char* name, float* v);

    // The uniform's kept value (floats sent last), nullptr when not declared.
    const float* uniformValue(const char* name) const;
    // Copies it to out; a uniform never sent holds GL's initial zeros, and so does the copy.
    void copyUniform(const char* name, float* out, unsigned floats) const;
    int findUniformLocation(const char* name) const; // -1 when not declared
    int findInputLocation(const char* name) const;   // 0 when not declared
    bool inputExists(const char* name) const;
    bool uniformExists(const char* name) const;
    unsigned programId() const { return ids->program; }

    // Unused by the game: points the named input at one of the renderer's plain buffers, tightly
    // packed floats from offset 0; and an output declaration that changes nothing.
    void bindBuffer(unsigned bufferIndex, const char* inputName, int componentCount);
    void setOutput(ShaderOutput) {}

private:
    BatchKind sourceBatchKind = NotBatched; // what the sources alone allow
    std::string sourcePath;                 // load's base path, which the compile log names
    void sendUniform(const char* name, const float* v, uint8_t floats);
    void uploadUniform(UniformLayout& uniform);
    void uploadKeptUniforms();
    const InputLayout* findInput(const char* name) const;
    const UniformLayout* findUniform(const char* name) const;
    void compileStage(uint32_t& shader, const char* stageName, const std::string& file);
};
static_assert(ShaderContract<Shader>);
