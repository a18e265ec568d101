// The generated GLSL compiles and links in a real OpenGL 3.0 context and in its 2.1 fallback, with
// exactly the uniforms the game sends to each program; a quad drawn with "color" and "text" lands
// where and in the colour it should.
#include "engine/gl/Shader.h"
#include "engine/gl/gli.h"
#include "tests/assetgen/DataFiles.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The tests' own table of OpenGL entry points, with helpers built on it, so that shaders can be
// compiled and inspected without the engine's Shader class. The pointers belong to the context
// that was current when load() ran, and the helpers work on the context current at the call.
struct Gl {
    PFNGLCREATESHADERPROC createShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLGETSHADERIVPROC getShaderiv;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog;
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLGETPROGRAMIVPROC getProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog;
    PFNGLGETACTIVEUNIFORMPROC getActiveUniform;
    PFNGLGETATTRIBLOCATIONPROC getAttribLocation;
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation;
    PFNGLUNIFORM4FPROC uniform4f;
    PFNGLUNIFORM3FPROC uniform3f;
    PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv;
    PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray;
    PFNGLDELETEPROGRAMPROC deleteProgram;
    // OpenGL 1.1 functions, fetched like the others: the program links no OpenGL library.
    void(APIENTRY* viewport)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* disable)(GLenum);
    void(APIENTRY* clearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* clear)(GLbitfield);
    void(APIENTRY* drawElements)(GLenum, GLsizei, GLenum, const void*);
    void(APIENTRY* readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

    // Needs a current context, as the addresses may differ between contexts. The results are
    // stored as they come, without a null check.
    void load() {
        auto get = [](const char* name) { return SDL_GL_GetProcAddress(name); };
        createShader = (PFNGLCREATESHADERPROC)get("glCreateShader");
        shaderSource = (PFNGLSHADERSOURCEPROC)get("glShaderSource");
        compileShader = (PFNGLCOMPILESHADERPROC)get("glCompileShader");
        getShaderiv = (PFNGLGETSHADERIVPROC)get("glGetShaderiv");
        getShaderInfoLog = (PFNGLGETSHADERINFOLOGPROC)get("glGetShaderInfoLog");
        createProgram = (PFNGLCREATEPROGRAMPROC)get("glCreateProgram");
        attachShader = (PFNGLATTACHSHADERPROC)get("glAttachShader");
        linkProgram = (PFNGLLINKPROGRAMPROC)get("glLinkProgram");
        getProgramiv = (PFNGLGETPROGRAMIVPROC)get("glGetProgramiv");
        getProgramInfoLog = (PFNGLGETPROGRAMINFOLOGPROC)get("glGetProgramInfoLog");
        getActiveUniform = (PFNGLGETACTIVEUNIFORMPROC)get("glGetActiveUniform");
        getAttribLocation = (PFNGLGETATTRIBLOCATIONPROC)get("glGetAttribLocation");
        useProgram = (PFNGLUSEPROGRAMPROC)get("glUseProgram");
        getUniformLocation = (PFNGLGETUNIFORMLOCATIONPROC)get("glGetUniformLocation");
        uniform4f = (PFNGLUNIFORM4FPROC)get("glUniform4f");
        uniform3f = (PFNGLUNIFORM3FPROC)get("glUniform3f");
        uniformMatrix4fv = (PFNGLUNIFORMMATRIX4FVPROC)get("glUniformMatrix4fv");
        vertexAttribPointer = (PFNGLVERTEXATTRIBPOINTERPROC)get("glVertexAttribPointer");
        enableVertexAttribArray = (PFNGLENABLEVERTEXATTRIBARRAYPROC)get("glEnableVertexAttribArray");
        deleteProgram = (PFNGLDELETEPROGRAMPROC)get("glDeleteProgram");
        // The function types of these members are written out in the struct, so decltype takes the
        // cast from there and the two can't drift apart.
        viewport = (decltype(viewport))get("glViewport");
        disable = (decltype(disable))get("glDisable");
        clearColor = (decltype(clearColor))get("glClearColor");
        clear = (decltype(clear))get("glClear");
        drawElements = (decltype(drawElements))get("glDrawElements");
        readPixels = (decltype(readPixels))get("glReadPixels");
    }

    // Returns 0 if the shader does not compile. The compiler's messages are appended to `log` in
    // either case, so warnings are kept too. An unreadable file reaches the compiler as an empty
    // source.
    GLuint compile(GLenum type, const std::string& path, std::string& log) {
        std::vector<unsigned char> bytes = readBytes(path);
        // The bytes carry no terminating zero, which OpenGL relies on when no lengths are passed;
        // the string supplies it.
        std::string text(bytes.begin(), bytes.end());
        const char* source = text.c_str();
        GLuint shader = createShader(type);
        shaderSource(shader, 1, &source, nullptr);
        compileShader(shader);
        GLint ok = 0;
        getShaderiv(shader, GL_COMPILE_STATUS, &ok);
        char buffer[2048] = {};
        getShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        log += buffer;
        return ok ? shader : 0;
    }

    // Compiles and links name.vert and name.frag; 0 on failure, with the logs in `log`.
    GLuint program(const std::string& name, std::string& log) {
        // Both stages are compiled before either result is looked at, so one failed run reports
        // the messages of both.
        GLuint vs = compile(GL_VERTEX_SHADER, dataDir + name + ".vert", log);
        GLuint fs = compile(GL_FRAGMENT_SHADER, dataDir + name + ".frag", log);
        if (!vs || !fs)
            return 0;
        GLuint p = createProgram();
        attachShader(p, vs);
        attachShader(p, fs);
        linkProgram(p);
        GLint ok = 0;
        getProgramiv(p, GL_LINK_STATUS, &ok);
        char buffer[2048] = {};
        getProgramInfoLog(p, sizeof buffer, nullptr, buffer);
        log += buffer;
        return ok ? p : 0;
    }

    // Active uniforms other than samplers.
    std::set<std::string> uniforms(GLuint program) {
        // Linkers drop uniforms that don't affect the output, so a name in this set is really used
        // by the shader and not merely declared.
        std::set<std::string> names;
        GLint count = 0;
        getProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[256];
            GLint size;
            GLenum type;
            getActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
            if (type != GL_SAMPLER_2D)
                names.insert(name);
        }
        return names;
    }
};

struct ContextCase {
    const char* label;
    int major, minor;
};

// gtest finds this overload by the argument's type and prints the label in its messages instead of
// the raw bytes of the struct.
void PrintTo(const ContextCase& c, std::ostream* out) { *out << c.label; }

// Each test in this fixture runs once per context listed at the end of the file. gtest builds a
// new fixture object for each run, so `gl` is filled again every time, while the contexts outlive
// the objects.
class ShaderSources : public ::testing::TestWithParam<ContextCase> {
protected:
    Gl gl{};

    // One hidden window and context per OpenGL version, kept for the whole program like the game's:
    // destroying a context unloads Mesa's driver, which leaves allocations LeakSanitizer reports.
    struct Context {
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
    };

    void SetUp() override {
        // Static, so the windows and contexts survive from one test to the next.
        static Context contexts[2];
        // Slot 0 is for major version 3, slot 1 for anything else. Another version added to the
        // list needs a slot of its own, or it would silently run in a context made for a different
        // one.
        Context& c = contexts[GetParam().major == 3 ? 0 : 1];
        // Only the first test of a version creates anything. If that fails, the context stays null
        // and the next test tries again.
        if (!c.context) {
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
            // SDL's attributes are global and would carry over from the other version. They must
            // be set before the window is created, because its pixel format depends on them.
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, GetParam().major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, GetParam().minor);
            c.window = SDL_CreateWindow("shaders", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            ASSERT_NE(c.window, nullptr) << SDL_GetError();
            c.context = SDL_GL_CreateContext(c.window);
            ASSERT_NE(c.context, nullptr) << SDL_GetError();
        }
        // Done for each test, not just at creation: the previous test may have left the other
        // version's context current. The function pointers are fetched after it for the same
        // reason.
        ASSERT_EQ(SDL_GL_MakeCurrent(c.window, c.context), 0) << SDL_GetError();
        gl.load();
        ASSERT_EQ(initExtensionsGL(), 0);
    }

    // Draws the unit quad (vertices in layout 0: position, uv, colour, normal) with the program and
    // returns the pixel at (x, y) of the 64 × 64 framebuffer.
    std::vector<unsigned char> drawQuad(GLuint program, const float* vertices, int x, int y) {
        gl.viewport(0, 0, 64, 64);
        // The tests here ask where the quad lands and in which colour, so its winding must not be
        // able to hide it.
        gl.disable(GL_CULL_FACE);
        // With a black background, a pixel the quad does not touch reads 0 in its colour channels.
        // Each call clears again, so earlier draws leave no trace.
        gl.clearColor(0, 0, 0, 1);
        gl.clear(GL_COLOR_BUFFER_BIT);
        const char* names[4] = {"inVertex", "inTexCoord", "inColor", "inNormal"};
        // Offsets count floats from the start of a vertex: 3 for the position, then 2 for uv, then
        // 3 for the colour put the normal at 8. The arrays run parallel to the names above.
        const int sizes[4] = {3, 2, 3, 3}, offsets[4] = {0, 3, 5, 8};
        for (int i = 0; i < 4; ++i) {
            // The location is -1 for an input the program does not use, such as a normal in a flat
            // shader. That is no error, so it is skipped.
            GLint location = gl.getAttribLocation(program, names[i]);
            if (location < 0)
                continue;
            gl.enableVertexAttribArray(GLuint(location));
            // With no buffer object bound, OpenGL takes this as an address in our memory and reads
            // it only at the draw call, so `vertices` must stay alive until then. The stride of 44
            // bytes is 11 floats.
            gl.vertexAttribPointer(GLuint(location), sizes[i], GL_FLOAT, GL_FALSE, 44, vertices + offsets[i]);
        }
        // The same two triangles as in quad.mesh, also passed from our memory and not from a
        // buffer object.
        const GLuint indices[6] = {0, 2, 1, 1, 2, 3};
        gl.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, indices);
        std::vector<unsigned char> pixel(4);
        // Coordinates count from the bottom-left corner. The read waits for the drawing to finish,
        // and no buffer swap comes between the two.
        gl.readPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }
};

const float identityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The unit quad with white vertices.
std::vector<float> unitQuad(float r = 1, float g = 1, float b = 1) {
    // Four vertices of 11 floats: position with z = 0, uv equal to x and y, the given colour, and
    // a normal along +z. The corner order has to match the indices in drawQuad.
    std::vector<float> v;
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const auto& c : corners)
        v.insert(v.end(), {c[0], c[1], 0, c[0], c[1], r, g, b, 0, 0, 1});
    return v;
}

} // namespace

TEST_P(ShaderSources, CompileAndLinkWithExactlyTheGameUniforms) {
    struct Case {
        const char* name;
        std::set<std::string> uniforms;
    };
    // The sets are compared for equality, so a uniform the shader has but the game does not set
    // fails as surely as a missing one.
    const Case cases[] = {
        {"tiles", {"mvMat", "projMat"}},
        {"particle", {"mvMat", "projMat", "alpha"}},
        {"basic-fixed-text", {"mvMat", "projMat"}},
        {"color", {"mvMat", "projMat", "color"}},
        {"text", {"pos", "scale"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        GLuint program = gl.program(c.name, log);
        ASSERT_NE(program, 0u) << log;
        EXPECT_EQ(gl.uniforms(program), c.uniforms);
        // A program that ignores its position input could still link, so the input is checked
        // separately.
        EXPECT_GE(gl.getAttribLocation(program, "inVertex"), 0);
        gl.deleteProgram(program);
    }
}

// Through the engine's Shader, as the game builds its five programs: no compile or link message,
// and every uniform the game sends is found in the program.
TEST_P(ShaderSources, BuildThroughTheEngineWithoutMessages) {
    struct Case {
        const char* name;
        std::vector<Shader::UniformLayout> uniforms;
    };
    // The last number follows the size of the value: 16 for a 4 × 4 matrix, 4 for a colour, 3 for
    // pos and scale, 1 for alpha.
    const std::vector<Case> cases = {
        {"tiles", {{"mvMat", -1, 16}, {"projMat", -1, 16}}},
        {"particle", {{"mvMat", -1, 16}, {"projMat", -1, 16}, {"alpha", -1, 1}}},
        {"basic-fixed-text", {{"mvMat", -1, 16}, {"projMat", -1, 16}}},
        {"color", {{"mvMat", -1, 16}, {"projMat", -1, 16}, {"color", -1, 4}}},
        {"text", {{"pos", -1, 3}, {"scale", -1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shader shader;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        // Output is already being captured here, so messages from loading count as well as those
        // from compiling.
        shader.load(dataDir + c.name);
        shader.setInput(Mesh::PositionUvColorNormal, c.uniforms.data(), unsigned(c.uniforms.size()));
        shader.compile();
        // Both captures end before the first check, so that a failure message goes to the real
        // output and is not swallowed.
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(out + err, "");
        GLint linked = 0;
        // Asks OpenGL directly, so the link result does not depend on what the engine reports.
        gl.getProgramiv(shader.programId(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        shader.bind();
        for (const Shader::UniformLayout& u : c.uniforms)
            EXPECT_NE(shader.findUniformLocation(u.name.c_str()), -1) << u.name;
        EXPECT_NE(shader.findInputLocation("inVertex"), -1);
        shader.unbind();
    }
    gl.useProgram(0);
    // The static pointer outlives the Shader objects of the loop, so it is cleared together with
    // OpenGL's current program and nothing carries over to the next test.
    Shader::bound = nullptr;
}

TEST_P(ShaderSources, ColorFillsTheQuadWithItsColour) {
    std::string log;
    GLuint program = gl.program("color", log);
    ASSERT_NE(program, 0u) << log;
    // glUniform calls write to the program in use, so this must come before them.
    gl.useProgram(program);
    gl.uniformMatrix4fv(gl.getUniformLocation(program, "mvMat"), 1, GL_FALSE, identityMatrix);
    gl.uniformMatrix4fv(gl.getUniformLocation(program, "projMat"), 1, GL_FALSE, identityMatrix);
    gl.uniform4f(gl.getUniformLocation(program, "color"), 1, 0.5f, 0, 1);
    std::vector<float> quad = unitQuad();
    // The quad covers clip space 0..1: the top-right quarter of the framebuffer.
    std::vector<unsigned char> inside = drawQuad(program, quad.data(), 48, 48);
    EXPECT_EQ(inside[0], 255);
    // 0.5 × 255 = 127.5, which a driver may store as 127 or 128, hence the tolerance of 1.
    EXPECT_NEAR(inside[1], 128, 1);
    EXPECT_EQ(inside[2], 0);
    // Pixel 16 has its centre at 16.5 / 32 - 1 = -0.48 in clip space, left of and below the quad.
    std::vector<unsigned char> outside = drawQuad(program, quad.data(), 16, 16);
    EXPECT_EQ(outside[0], 0);
    gl.deleteProgram(program);
}

// "text" places a vertex at vertex × scale + pos in clip space; with no atlas bound the sampler
// reads black (coverage 0), so the draw is checked with blending off through the vertex colour.
TEST_P(ShaderSources, TextPlacesVerticesByScaleAndPos) {
    std::string log;
    GLuint program = gl.program("text", log);
    ASSERT_NE(program, 0u) << log;
    gl.useProgram(program);
    // Scale 0.5 and offset -1: the quad covers clip space -1..-0.5, the bottom-left sixteenth.
    gl.uniform3f(gl.getUniformLocation(program, "scale"), 0.5f, 0.5f, 0);
    gl.uniform3f(gl.getUniformLocation(program, "pos"), -1, -1, 0);
    // Pure green tells the quad from the black background by the second channel alone.
    std::vector<float> quad = unitQuad(0, 1, 0);
    // The quad covers pixels 0 to 15 each way; the centre of pixel 8 is at 8.5 / 32 - 1 = -0.73,
    // inside -1..-0.5.
    std::vector<unsigned char> inside = drawQuad(program, quad.data(), 8, 8);
    EXPECT_EQ(inside[1], 255) << "vertex colour";
    // 24.5 / 32 - 1 = -0.23 lies past the quad's edge at -0.5. With the scale ignored the quad
    // would reach 0 and cover this pixel.
    std::vector<unsigned char> outside = drawQuad(program, quad.data(), 24, 24);
    EXPECT_EQ(outside[1], 0);
    gl.deleteProgram(program);
}

// The label becomes the end of each test's name, as in
// Contexts/ShaderSources.TextPlacesVerticesByScaleAndPos/gl30, so labels must differ and consist
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Contexts, ShaderSources,
                         ::testing::Values(ContextCase{"gl30", 3, 0}, ContextCase{"gl21", 2, 1}),
                         [](const auto& info) { return std::string(info.param.label); });
