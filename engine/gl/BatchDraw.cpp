/*
 * Turns a sprite run into one indexed triangle draw, with two programs that share a vertex stage.
 * init resets the bookkeeping, ready builds the programs and buffer names on first use, and draw
 * relies on ready having returned true. A draw picks its program by the batch's key, takes a
 * buffer pair that has rested long enough, uploads the vertices and the wanted slice of indices,
 * and points seven attribute locations at them. The run counter and the lastRun stamps decide
 * which pair may be written, the recorded storage sizes whether it needs a new block.
 */
#include "engine/gl/BatchDraw.h"

#include "engine/gl/gli.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

// GLSL 1.20 with the texture-array extension, which the 2.1 fallback context offers too.
static const char* const vertexSource = R"(#version 120
attribute vec3 inVertex;
attribute mat4 inModelView;
attribute vec3 inTexCoord;
attribute vec4 inColour;
uniform mat4 projMat;
varying vec3 texCoord;
varying vec4 colour;

void main() {
    texCoord = inTexCoord;
    colour = inColour;
    gl_Position = projMat * inModelView * vec4(inVertex, 1.0);
}
)";

// The extension line is needed because plain GLSL 1.20 has neither sampler2DArray nor
// texture2DArray. The third texture coordinate selects the layer.
static const char* const texturedFragmentSource = R"(#version 120
#extension GL_EXT_texture_array : require
uniform sampler2DArray image;
varying vec3 texCoord;
varying vec4 colour;

void main() {
    gl_FragColor = texture2DArray(image, texCoord) * colour;
}
)";

static const char* const flatFragmentSource = R"(#version 120
varying vec3 texCoord;
varying vec4 colour;

void main() {
    gl_FragColor = colour;
}
)";

// Returns 0 when the source does not compile, with the shader object already deleted, so the
// caller has only the zero to test.
static GLuint compileStage(GLenum type, const char* source) {
    GLuint shader = gli::glCreateShader(type);
    gli::glShaderSource(shader, 1, &source, nullptr);
    gli::glCompileShader(shader);
    GLint status = GL_FALSE;
    gli::glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        char log[1024] = {};
        gli::glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL: batch shader not compiled: %s\n", log);
        gli::glDeleteShader(shader);
        return 0;
    }
    return shader;
}

static GLuint linkProgram(const char* fragmentSource) {
    GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vertex || !fragment)
        return 0;
    GLuint program = gli::glCreateProgram();
    gli::glAttachShader(program, vertex);
    gli::glAttachShader(program, fragment);
    // Attribute locations take effect at the next link, so they are set before glLinkProgram.
    // Fixing them lets draw use the same numbers for both programs; the matrix fills locations 3
    // to 6.
    gli::glBindAttribLocation(program, BatchDraw::positionLocation, "inVertex");
    gli::glBindAttribLocation(program, BatchDraw::modelViewLocation, "inModelView");
    gli::glBindAttribLocation(program, BatchDraw::texCoordLocation, "inTexCoord");
    gli::glBindAttribLocation(program, BatchDraw::colourLocation, "inColour");
    gli::glLinkProgram(program);
    gli::glDeleteShader(vertex); // kept alive by the program
    gli::glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    gli::glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::fprintf(stderr, "GL: batch program not linked\n");
        return 0;
    }
    return program;
}

// Makes no GL calls: the old names belong to another context, and deleting them here could hit
// unrelated objects that have the same numbers.
void BatchDraw::init() {
    for (uint32_t& program : programs)
        program = 0;
    for (uint32_t i = 0; i < bufferPairs; i++) {
        vertexBuffers[i] = indexBuffers[i] = 0;
        // Storage 0 makes the first run of 1 byte or more allocate, since fits(0, 100) is false.
        vertexStorage[i] = indexStorage[i] = 0;
        lastRun[i] = 0;
    }
    runs = 0;
    failed = false;
}

bool BatchDraw::ready() {
    // Flat is linked last, so a nonzero name there means that both were tried. A failure is
    // remembered too, so the programs are not compiled again on each call.
    if (programs[Flat] || failed)
        return !failed;
    programs[Textured] = linkProgram(texturedFragmentSource);
    programs[Flat] = linkProgram(flatFragmentSource);
    failed = !programs[Textured] || !programs[Flat];
    if (failed)
        return false;
    gli::glGenBuffers(bufferPairs, vertexBuffers);
    gli::glGenBuffers(bufferPairs, indexBuffers);
    // glUniform1i writes to the current program, hence the glUseProgram. The value stays with the
    // program, so draw need not set the texture unit again.
    gli::glUseProgram(programs[Textured]);
    gli::glUniform1i(gli::glGetUniformLocation(programs[Textured], "image"), 0);
    for (int i = 0; i < programCount; i++)
        projectionLocations[i] = gli::glGetUniformLocation(programs[i], "projMat");
    return true;
}

// Doubles up from smallestStorage: 100 bytes get 4096, 5000 get 8192.
size_t BatchDraw::storageFor(size_t bytes) {
    size_t storage = smallestStorage;
    while (storage < bytes)
        storage *= 2;
    return storage;
}

uint32_t BatchDraw::takePair(size_t vertexBytes, size_t indexBytes) {
    int32_t fitting = -1, any = -1;
    for (uint32_t i = 0; i < bufferPairs; i++) {
        // With runs at 20, stamps 5 to 20 are skipped and stamp 4 is at rest, since 4 + 16 is not
        // above 20. At most 16 of the 32 pairs can be skipped, so `any` is always found. Raising
        // restingRuns to bufferPairs would break that.
        if (lastRun[i] != 0 && lastRun[i] + restingRuns > runs)
            continue; // drawn from too recently
        if (any < 0 || lastRun[i] < lastRun[any])
            any = (int32_t)i;
        if (fits(vertexStorage[i], vertexBytes) && fits(indexStorage[i], indexBytes) &&
            (fitting < 0 || lastRun[i] < lastRun[fitting]))
            fitting = (int32_t)i;
    }
    const uint32_t pair = (uint32_t)(fitting >= 0 ? fitting : any);
    // The counter rises before it is stored, so the first run is 1 and 0 keeps meaning never used.
    // Such pairs also compare as the longest resting.
    lastRun[pair] = ++runs;
    return pair;
}

// Writes the bound buffer's first `bytes` in place, giving it new storage first when it has none
// that fits.
static void upload(GLenum target, size_t& storage, size_t bytes, const void* data) {
    if (!BatchDraw::fits(storage, bytes)) {
        storage = BatchDraw::storageFor(bytes);
        // Null data only reserves the block; the bytes follow below. What lies beyond `bytes` may
        // be left from an earlier run, and the indices must not reach it.
        gli::glBufferData(target, (GLsizeiptr)storage, nullptr, GL_STREAM_DRAW);
    }
    gli::glBufferSubData(target, 0, (GLsizeiptr)bytes, data);
}

void BatchDraw::draw(const SpriteBatch& batch, size_t first, size_t count) {
    // Also turns away an empty batch, and keeps the subtraction below from wrapping around.
    if (first >= batch.indices.size() || batch.key.program < 0 || batch.key.program >= programCount)
        return;
    // With 600 indices and first at 594, the default count becomes 6.
    count = std::min(count, batch.indices.size() - first);
    gli::glUseProgram(programs[batch.key.program]);
    gli::glUniformMatrix4fv(projectionLocations[batch.key.program], 1, GL_FALSE, batch.key.projection);
    // All vertices go up even for a partial draw, because the indices count from the batch's first
    // vertex. Only the slice of indices is uploaded, so glDrawElements starts at offset 0.
    const size_t vertexBytes = batch.vertices.size() * sizeof(SpriteBatch::Vertex), indexBytes = count * 4;
    const uint32_t pair = takePair(vertexBytes, indexBytes);
    gli::glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[pair]);
    upload(GL_ARRAY_BUFFER, vertexStorage[pair], vertexBytes, batch.vertices.data());
    gli::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[pair]);
    upload(GL_ELEMENT_ARRAY_BUFFER, indexStorage[pair], indexBytes, batch.indices.data() + first);
    const GLsizei stride = sizeof(SpriteBatch::Vertex);
    const struct {
        GLuint location;
        GLint size;
        size_t offset;
    } fields[] = {{positionLocation, 3, offsetof(SpriteBatch::Vertex, position)},
                  {texCoordLocation, 3, offsetof(SpriteBatch::Vertex, texCoord)},
                  {colourLocation, 4, offsetof(SpriteBatch::Vertex, colour)},
                  {modelViewLocation, 4, offsetof(SpriteBatch::Vertex, modelView)},
                  {modelViewLocation + 1, 4, offsetof(SpriteBatch::Vertex, modelView) + 16},
                  {modelViewLocation + 2, 4, offsetof(SpriteBatch::Vertex, modelView) + 32},
                  {modelViewLocation + 3, 4, offsetof(SpriteBatch::Vertex, modelView) + 48}};
    for (const auto& field : fields) {
        gli::glEnableVertexAttribArray(field.location);
        // The pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so the
        // pair's vertex buffer must still be bound here.
        gli::glVertexAttribPointer(field.location, field.size, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(field.offset));
    }
    glDrawElements(GL_TRIANGLES, (GLsizei)count, GL_UNSIGNED_INT, nullptr);
    // Arrays left enabled would make later draws with other layouts fetch from this pair.
    for (const auto& field : fields)
        gli::glDisableVertexAttribArray(field.location);
}
