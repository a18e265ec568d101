// A backend that offers everything the contract asks, compiled against it: as it stands it must pass,
// and with one of the DROP_ macros defined, which removes or renames one member the shared code uses,
// it must fail, naming the concept. CompilesAgainstContract.cmake runs both.
#include "engine/render/RendererContract.h"

#include <vector>

class FakeRenderer {
public:
    // A callback with the pointer to hand back to it, kept as a pair in frameCallbacks.
    struct RegisteredFunction {
        void (*function)(void*);
        void* userData;
    };
    static constexpr float clearAlpha = 1;
    static constexpr bool depthMaskSwitchesDepthTest = false;
    static constexpr bool frameCallbacksEveryFrame = true;
    static constexpr const char* apiName = "none";
    static constexpr WindowSurface windowSurface = WindowSurface::OpenGLContext;

    std::vector<RegisteredFunction> frameCallbacks;
    GLWindow* window = nullptr;
    int maxTextureSize = 0;
    // Declared without a definition, as nothing in this file uses it in a way that needs storage;
    // the bound members of the other two classes are the same.
    static FakeRenderer renderer;

    bool init() { return true; }
    bool canDraw() const { return true; }
    void viewPort(int, int, int, int) {}
    void scissor(int, int, int, int) {}
#ifndef DROP_RENDERER_CLEAR
    void clear() {}
#endif
    void clearDepth() {}
    void enableDepthTest(bool) {}
    void enableDepthMask(bool) {}
    void beginFrame() {}
    void endFrame() {}
    void swapBuffers() {}
    unsigned createVertexInputBuffer(unsigned, float*, Mesh::VertexInputDesc) { return 0; }
    unsigned updateVertexInputBuffer(unsigned, unsigned, float*, Mesh::VertexInputDesc) { return 0; }
    void deleteVertexInputBuffer(unsigned) {}
    unsigned createIndexBuffer(unsigned, unsigned*) { return 0; }
    unsigned updateIndexBuffer(unsigned, unsigned, unsigned*) { return 0; }
    void deleteIndexBuffer(unsigned) {}
};

class FakeShader {
public:
    struct UniformLayout {
        std::string name;
        int location = -1;
        unsigned short size = 0;
    };
    static FakeShader* bound;

    bool load(const std::string&) { return true; }
    void setInput(Mesh::VertexInputDesc, const UniformLayout*, unsigned) {}
    bool compile() { return true; }
    void bind() {}
    void drawIndexed(int, int) {}
    // Both overloads are kept, one with a range and one without arguments.
    void drawIndexed() {}
    void sendMatrix4x4(const char*, float*) {}
    void sendMatrix3x3(const char*, float*) {}
    void sendFloat(const char*, float) {}
    void sendVector2D(const char*, vec2f) {}
    void sendVector3D(const char*, vec3f) {}
    void sendVector4D(const char*, float*) {}
#ifdef DROP_SHADER_COPY_UNIFORM // the Direct3D program's old name for it
    // Same parameters and constness as copyUniform, so the name alone makes the contract fail.
    void uniformValue(const char*, float*, unsigned) const {}
#else
    void copyUniform(const char*, float*, unsigned) const {}
#endif
    bool uniformExists(const char*) const { return false; }
};

class FakeTexture {
public:
    enum Type { ColorMipmapped = 0, Color = 1, Depth = 2 };
    enum WrapMode { MirroredRepeat = 0, Repeat = 1, ClampToEdge = 2, ClampToBorder = 3 };
    // Has to come before bound, whose array length it gives.
    static constexpr int unitCount = 2;
    static FakeTexture* bound[unitCount];
    unsigned short width = 0, height = 0;

    FakeTexture() {}
    explicit FakeTexture(const char*) {}
    void load(const char*) {}
    void sendToGPU(unsigned char*, Type, WrapMode) {}
    void useOneChannel() {}
#ifndef DROP_TEXTURE_BIND
    void bind(int) {}
#endif
    void smooth(bool) {}
    void unloadFromGPU() {}
};

// One assertion for each class, so the compiler's message names the concept that was not met.
static_assert(RendererContract<FakeRenderer>);
static_assert(ShaderContract<FakeShader>);
static_assert(TextureContract<FakeTexture>);
