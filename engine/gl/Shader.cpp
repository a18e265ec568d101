/*
 * Builds an OpenGL program from two source texts, keeps its input and uniform tables, and draws
 * indexed meshes with it, either directly or by handing them to the renderer's sprite batch. The
 * order of calls is load, setInput and compile, then bind, value sends and draws, because bind
 * fills in the locations that sends and vertex pointers rely on. A batched program's uniform
 * values wait in its table until it needs a draw of its own. A direct draw first flushes pending
 * sprites, so the drawing order holds.
 */
#include "engine/gl/Shader.h"

#include "engine/batching/ShaderDigest.h"
#include "engine/batching/SpriteRunCheck.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/Texture.h"
#include "engine/gl/gli.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

// Set by bind and cleared only when that shader is destroyed; unbind leaves it as it is.
Shader* Shader::bound = nullptr;

// Inputs of the two layouts that shaders serve, in vertex-field order; offsets in bytes.
static const Shader::InputLayout positionUvColorNormalInputs[] = {
    {"inVertex", -1, 3, 0, 0},
    {"inTexCoord", -1, 2, 0, 12},
    {"inColor", -1, 3, 0, 20},
    {"inNormal", -1, 3, 0, 32},
};
// Joints are four 32-bit integers starting after 11 floats (11 x 4 = 44 bytes), and the weights
// follow 16 bytes later, at 60.
static const Shader::InputLayout positionUvColorNormalSkinInputs[] = {
    {"inVertex", -1, 3, 0, 0},  {"inTexCoord", -1, 2, 0, 12}, {"inColor", -1, 3, 0, 20},
    {"inNormal", -1, 3, 0, 32}, {"inJoints", -1, 4, 1, 44},   {"inWeights", -1, 4, 0, 60},
};

// Makes no GL call, so a Shader can be constructed before a context exists.
Shader::Shader() : ids(std::make_unique<Ids>()) {}

Shader::~Shader() {
    // Otherwise the next bind would call unbind on a destroyed object.
    if (bound == this)
        bound = nullptr;
    if (ids->program == 0)
        return; // never loaded: no GL object, maybe not even a context
    gli::glUseProgram(0);
    // The name is 0 when compileStage has already deleted the stage, which leaves nothing to
    // detach.
    if (ids->vertexShader)
        gli::glDetachShader(ids->program, ids->vertexShader);
    if (ids->fragmentShader)
        gli::glDetachShader(ids->program, ids->fragmentShader);
}

static std::string readSource(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        std::cerr << "Could not load shader: " << path << std::endl;
        return std::string();
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// With a null length array GL reads up to the terminating zero. It copies the text during the
// call, so the string need not outlive it.
static void setSource(GLuint shader, const std::string& source) {
    const GLchar* text = source.c_str();
    gli::glShaderSource(shader, 1, &text, nullptr);
}

// A value outside the three kinds falls through to NotBatched, which means plain drawing.
static Shader::BatchKind batchKindOf(SpriteRunEntry::Kind kind) {
    switch (kind) {
    case SpriteRunEntry::Textured: return Shader::TexturedSprite;
    case SpriteRunEntry::Fading: return Shader::FadingSprite;
    case SpriteRunEntry::Colour: return Shader::ColourSprite;
    }
    return Shader::NotBatched;
}

// What the sprite-run table beside the sources says of them; a refusal goes to standard error.
static Shader::BatchKind tableBatchKind(const std::string& basePath, const std::string& vertex,
                                        const std::string& fragment, std::string& standIn) {
    // The digest covers both stage texts as they were just read, so the verdict is asked for these
    // sources and not for the path alone.
    const SpriteRunVerdict verdict =
        checkSpriteRun(basePath, ShadingLanguage::Glsl, programDigest(vertex, fragment), {".vert", ".frag"});
    if (!verdict.refusal.empty())
        std::cerr << "GL: " << basePath << " draws without sprite runs: " << verdict.refusal << std::endl;
    standIn = verdict.standIn;
    return verdict.runs ? batchKindOf(verdict.kind) : Shader::NotBatched;
}

// The uniforms a run of that kind turns into vertex data.
static bool runUniform(Shader::BatchKind kind, const std::string& name) {
    // The two matrices are accepted for every kind, the third name only for its own: "alpha"
    // passes for a fading sprite but makes a textured one fall back to plain drawing.
    return name == "mvMat" || name == "projMat" || (name == "alpha" && kind == Shader::FadingSprite) ||
           (name == "color" && kind == Shader::ColourSprite);
}

bool Shader::load(const std::string& basePath) {
    ids->vertexShader = gli::glCreateShader(GL_VERTEX_SHADER);
    ids->fragmentShader = gli::glCreateShader(GL_FRAGMENT_SHADER);
    ids->program = gli::glCreateProgram();
    // The texts are held in strings because both GL and the sprite-run check need them. An
    // unreadable file goes through both as an empty text.
    const std::string vertex = readSource(basePath + ".vert");
    const std::string fragment = readSource(basePath + ".frag");
    setSource(ids->vertexShader, vertex);
    setSource(ids->fragmentShader, fragment);
    sourcePath = basePath;
    sourceBatchKind = tableBatchKind(basePath, vertex, fragment, runStandIn);
    batchKind = NotBatched; // until setInput gives the uniforms
    return true;
}

// Call it after load, which decides sourceBatchKind, and before bind, which writes locations into
// the tables made here. A new call replaces the uniform table, along with the values kept in it
// and pointers obtained from it.
void Shader::setInput(Mesh::VertexInputDesc layout, const UniformLayout* uniformList, unsigned count) {
    const InputLayout* table = nullptr;
    unsigned tableSize = 0;
    if (layout == Mesh::PositionUvColorNormal) {
        table = positionUvColorNormalInputs;
        tableSize = std::size(positionUvColorNormalInputs);
    } else if (layout == Mesh::PositionUvColorNormalSkin) {
        table = positionUvColorNormalSkinInputs;
        tableSize = std::size(positionUvColorNormalSkinInputs);
    }
    if (table) {
        inputCount = tableSize;
        // Each shader owns a copy because bind stores this program's locations in it; the static
        // tables are shared.
        inputs = std::make_unique<InputLayout[]>(tableSize);
        std::copy(table, table + tableSize, inputs.get());
    }
    // A null list counts as empty, whatever count says, so the copy below never reads from null.
    if (!uniformList)
        count = 0;
    uniformCount = count;
    uniforms = std::make_unique<UniformLayout[]>(count);
    std::copy(uniformList, uniformList + count, uniforms.get());
    // Only the uniforms the batch turns into vertex data may be kept back from GL.
    batchKind = sourceBatchKind;
    std::string refusal;
    if (sourceBatchKind != NotBatched && layout != Mesh::PositionUvColorNormal)
        refusal = "its vertex layout is not the sprites' position-uv-colour-normal";
    // The loop stops at the first uniform that does not fit, so only that one is named. For a
    // fading sprite, mvMat, projMat and alpha pass, and a further "color" ends the search.
    for (uint32_t i = 0; i < count && refusal.empty() && sourceBatchKind != NotBatched; i++) {
        if (!runUniform(sourceBatchKind, uniforms[i].name))
            refusal = "its uniform " + uniforms[i].name + " is not one its runs stand in for";
    }
    if (!refusal.empty()) {
        std::cerr << "GL: " << sourcePath << " draws without sprite runs: " << refusal << std::endl;
        batchKind = NotBatched;
    }
}

// Compiles one stage; on failure with a log, prints it and deletes the shader object (name set to 0).
void Shader::compileStage(uint32_t& shader, const char* stageName, const std::string& file) {
    gli::glCompileShader(shader);
    GLint status = GL_FALSE;
    gli::glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return;
    GLint length = 0;
    gli::glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A failure without a log keeps its shader name, so compile learns of it from the link status
    // instead.
    if (length == 0)
        return;
    // The extra zeroed byte keeps the text terminated when it is printed as a C string.
    std::vector<GLchar> log((size_t)length + 1, '\0');
    gli::glGetShaderInfoLog(shader, length, nullptr, log.data());
    std::cout << "Could not compile the " << stageName << " " << file << ":\n" << log.data() << std::endl;
    gli::glDeleteShader(shader);
    shader = 0;
}

// Needs the objects and sources made by load. Both stages are compiled even if the first fails, so
// one run reports the errors of both.
bool Shader::compile() {
    compileStage(ids->vertexShader, "vertex shader", sourcePath + ".vert");
    compileStage(ids->fragmentShader, "fragment shader", sourcePath + ".frag");
    gli::glAttachShader(ids->program, ids->vertexShader);
    gli::glAttachShader(ids->program, ids->fragmentShader);
    gli::glLinkProgram(ids->program);
    GLint linked = 0;
    gli::glGetProgramiv(ids->program, GL_LINK_STATUS, &linked);
    if (linked == 0)
        std::cout << "programme non linke" << std::endl;
    // A stage that did not compile is deleted, and a program of the other stage alone still links.
    return linked != 0 && ids->vertexShader != 0 && ids->fragmentShader != 0;
}

void Shader::bind() {
    // This comes before the lookups because unbind needs the old locations. That matters when the
    // same shader is bound again: its arrays are disabled, looked up, then enabled anew.
    if (bound)
        bound->unbind();
    gli::glUseProgram(ids->program);
    for (uint32_t i = 0; i < inputCount; i++) {
        inputs[i].location = gli::glGetAttribLocation(ids->program, inputs[i].name.c_str());
        if (inputs[i].location != -1)
            gli::glEnableVertexAttribArray(inputs[i].location);
    }
    // Values are not sent again here: GL keeps uniform values with the program, and values held
    // back for a batched program stay marked dirty.
    for (uint32_t i = 0; i < uniformCount; i++)
        uniforms[i].location = gli::glGetUniformLocation(ids->program, uniforms[i].name.c_str());
    bound = this;
}

// Only disables the attribute arrays, so that the next program does not inherit them. The program
// itself stays current in GL.
void Shader::unbind() {
    for (uint32_t i = 0; i < inputCount; i++) {
        if (inputs[i].location != -1)
            gli::glDisableVertexAttribArray(inputs[i].location);
    }
}

// An unknown handle or layout returns early and leaves the earlier attribute pointers in place.
// Locations come from the last bind.
void Shader::bindVertexInput(int vertexInputHandle) {
    const std::vector<Renderer::VertexInput>& slots = Renderer::renderer.vertexInputs;
    if (vertexInputHandle < 0 || (size_t)vertexInputHandle >= slots.size())
        return;
    const Renderer::VertexInput& input = slots[vertexInputHandle];
    if (!Mesh::isValidLayout(input.layout))
        return;
    gli::glBindBuffer(GL_ARRAY_BUFFER, input.buffer);
    // The size table counts 4-byte units: a vertex of 11 units gives a stride of 44 bytes.
    GLsizei stride = Mesh::vertexLayoutSizes[input.layout] * 4;
    // Fields beyond the shader's inputs have nothing to feed.
    uint32_t fields = input.fieldCount < inputCount ? input.fieldCount : inputCount;
    for (uint32_t i = 0; i < fields; i++) {
        const InputLayout& in = inputs[i];
        if (in.location < 0)
            continue;
        // With a buffer bound to GL_ARRAY_BUFFER, GL takes this pointer argument as a byte offset
        // into it, not as an address.
        const void* offset = reinterpret_cast<const void*>((uintptr_t)in.offset);
        if (in.type == 0)
            gli::glVertexAttribPointer(in.location, in.size, GL_FLOAT, GL_FALSE, stride, offset);
        else if (in.type == 1 && gli::glVertexAttribIPointer)
            gli::glVertexAttribIPointer(in.location, in.size, GL_INT, stride, offset);
    }
}

// Tries the batch first and otherwise draws at once; an index handle out of range draws nothing.
void Shader::drawIndexed(int indexBufferHandle, int vertexInputHandle) {
    const std::vector<Renderer::IndexBufferHandle>& slots = Renderer::renderer.indexBuffers;
    if (indexBufferHandle < 0 || (size_t)indexBufferHandle >= slots.size())
        return;
    // Recorded before the batch is tried, so the overload without arguments can also repeat a draw
    // that went into a run.
    ids->lastIndexBuffer = (uint32_t)indexBufferHandle;
    ids->lastVertexInput = vertexInputHandle;
    Renderer& renderer = Renderer::renderer;
    bool depthOnly = false; // the colour is cleared in already; the depth buffer still needs the quad
    if (batchKind != NotBatched) {
        // A fill that succeeds leaves at most depth to write: without depth writes the draw is
        // finished, otherwise the quad is drawn below with the colour masked off.
        if (renderer.fillWithSprite(*this, indexBufferHandle, vertexInputHandle)) {
            if (!renderer.writesDepth())
                return;
            depthOnly = true;
        } else if (renderer.addSprite(*this, indexBufferHandle, vertexInputHandle)) {
            return;
        }
    }
    // Sprites gathered earlier must reach the frame before this mesh, or blending and overlap
    // would come out in the wrong order.
    renderer.flushSprites();
    renderer.noteDraw();
    // glUniform calls act on the program in use, so this shader has to be the bound one.
    uploadKeptUniforms();
    // Texture::bind only notes the texture wanted on unit 0; the real GL bind happens here, just
    // before it is sampled.
    Texture::syncUnitZero();
    bindVertexInput(vertexInputHandle);
    gli::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slots[indexBufferHandle].buffer);
    if (depthOnly)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDrawElements(GL_TRIANGLES, (GLsizei)slots[indexBufferHandle].count, GL_UNSIGNED_INT, nullptr);
    if (depthOnly)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Shader::drawIndexed() {
    // A batch drawn since may have moved the attribute pointers: the buffers are bound again.
    if (ids->lastVertexInput >= 0) {
        drawIndexed((int)ids->lastIndexBuffer, ids->lastVertexInput);
        return;
    }
    // Reached before any full draw, or after one given a negative vertex handle. It uses whatever
    // buffers and pointers are bound and takes only the index count from the slot, slot 0 at
    // first.
    const std::vector<Renderer::IndexBufferHandle>& slots = Renderer::renderer.indexBuffers;
    if (ids->lastIndexBuffer >= slots.size())
        return;
    Renderer::renderer.flushSprites();
    Renderer::renderer.noteDraw();
    uploadKeptUniforms();
    Texture::syncUnitZero();
    glDrawElements(GL_TRIANGLES, (GLsizei)slots[ids->lastIndexBuffer].count, GL_UNSIGNED_INT, nullptr);
}

// Compares names one by one. The pointer refers to the shader's own table and is valid until
// setInput replaces it.
const Shader::InputLayout* Shader::findInput(const char* name) const {
    for (uint32_t i = 0; i < inputCount; i++) {
        if (inputs[i].name == name)
            return &inputs[i];
    }
    return nullptr;
}

const Shader::UniformLayout* Shader::findUniform(const char* name) const {
    for (uint32_t i = 0; i < uniformCount; i++) {
        if (uniforms[i].name == name)
            return &uniforms[i];
    }
    return nullptr;
}

int Shader::findUniformLocation(const char* name) const {
    const UniformLayout* uniform = findUniform(name);
    return uniform ? uniform->location : -1;
}

// 0 is also a valid location, so inputExists is what tells an undeclared input apart. A declared
// input that the program lacks gives -1.
int Shader::findInputLocation(const char* name) const {
    const InputLayout* input = findInput(name);
    return input ? input->location : 0;
}

bool Shader::inputExists(const char* name) const { return findInput(name) != nullptr; }

bool Shader::uniformExists(const char* name) const { return findUniform(name) != nullptr; }

// Points at the live storage, so a later send of the same uniform changes what the caller sees.
const float* Shader::uniformValue(const char* name) const {
    const UniformLayout* uniform = findUniform(name);
    return uniform ? uniform->value : nullptr;
}

// floats must not exceed 16, the size of the kept value, and out must have room for as many.
void Shader::copyUniform(const char* name, float* out, unsigned floats) const {
    const float* value = uniformValue(name);
    if (value)
        std::copy(value, value + floats, out);
    else
        std::fill(out, out + floats, 0.0f);
}

void Shader::uploadUniform(UniformLayout& uniform) {
    // Cleared even when the location is -1, so a uniform the program lacks is not tried again
    // before every draw.
    uniform.dirty = false;
    const GLint location = uniform.location;
    const float* v = uniform.value;
    if (location == -1)
        return;
    // The count last sent picks the call, not the declared size: 9 floats go out as a 3x3 matrix,
    // 3 as a vector. A count of 0, nothing sent yet, sends nothing.
    switch (uniform.sentFloats) {
    case 16: gli::glUniformMatrix4fv(location, 1, GL_FALSE, v); break;
    case 9: gli::glUniformMatrix3fv(location, 1, GL_FALSE, v); break;
    case 4: gli::glUniform4f(location, v[0], v[1], v[2], v[3]); break;
    case 3: gli::glUniform3f(location, v[0], v[1], v[2]); break;
    case 2: gli::glUniform2f(location, v[0], v[1]); break;
    case 1: gli::glUniform1f(location, v[0]); break;
    default: break;
    }
}

void Shader::uploadKeptUniforms() {
    // Other programs have nothing waiting, since sendUniform uploads their values immediately.
    if (batchKind == NotBatched)
        return;
    for (uint32_t i = 0; i < uniformCount; i++) {
        if (uniforms[i].dirty)
            uploadUniform(uniforms[i]);
    }
}

// Sprite programs keep the value for the batch and for their next draw of their own; the others send
// it at once, as a batch program never reads their uniforms.
void Shader::sendUniform(const char* name, const float* v, uint8_t floats) {
    UniformLayout* uniform = const_cast<UniformLayout*>(findUniform(name));
    // A name not declared through setInput is ignored silently.
    if (!uniform)
        return;
    // At most 16 floats fit; the senders in this class pass between 1 and 16.
    std::copy(v, v + floats, uniform->value);
    uniform->sentFloats = floats;
    uniform->dirty = true;
    if (batchKind == NotBatched)
        uploadUniform(*uniform);
}

void Shader::sendMatrix4x4(const char* name, float* m) { sendUniform(name, m, 16); }

void Shader::sendMatrix3x3(const char* name, float* m) { sendUniform(name, m, 9); }

// Goes straight to GL and bypasses the kept value, which has room for one matrix only.
// uniformValue therefore does not reflect a skeleton, and the shader must be in use when this is
// called.
void Shader::sendSkeleton(const char* name, float* matrices, unsigned count) {
    int location = findUniformLocation(name);
    if (location != -1)
        gli::glUniformMatrix4fv(location, (GLsizei)count, GL_FALSE, matrices);
}

void Shader::sendFloat(const char* name, float value) { sendUniform(name, &value, 1); }

void Shader::sendVector2D(const char* name, vec2f v) {
    const float values[2] = {v.x, v.y};
    sendUniform(name, values, 2);
}

void Shader::sendVector3D(const char* name, vec3f v) {
    const float values[3] = {v.x, v.y, v.z};
    sendUniform(name, values, 3);
}

void Shader::sendVector4D(const char* name, float* v) { sendUniform(name, v, 4); }

void Shader::bindBuffer(unsigned bufferIndex, const char* inputName, int componentCount) {
    const InputLayout* input = findInput(inputName);
    // The location is the one found by the last bind, so an input that has not been looked up yet,
    // or that the program lacks, is left alone.
    if (!input || input->location < 0 || bufferIndex >= Renderer::renderer.buffers.size())
        return;
    gli::glBindBuffer(GL_ARRAY_BUFFER, Renderer::renderer.buffers[bufferIndex]);
    gli::glVertexAttribPointer(input->location, componentCount, GL_FLOAT, GL_FALSE, 0, nullptr);
}
