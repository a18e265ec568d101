/*
 * Draws a sprite run in one indexed call, with shader programs built on first use and a pool of
 * vertex and index buffers. After init has cleared the state for a new context, ready must succeed
 * for a program before draw uses it. Each draw sets the projection, takes a buffer pair that has
 * rested long enough, writes the run into it and points the attributes at it. The run counter and
 * each pair's last run number decide which pair is free.
 */
#include "engine/gl/BatchDraw.h"

#include "engine/gl/gli.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <sstream>

static GLuint compileStage(GLenum type, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // A file that did not open leaves the stream failed, which is what this test catches. Every
    // failure in this function gives 0, which OpenGL never uses as a shader name.
    if (!file) {
        std::fprintf(stderr, "GL: sprite-run shader %s cannot be read\n", path.c_str());
        return 0;
    }
    const std::string source = text.str();
    const char* sourceText = source.c_str();
    GLuint shader = gli::glCreateShader(type);
    gli::glShaderSource(shader, 1, &sourceText, nullptr);
    gli::glCompileShader(shader);
    GLint status = GL_FALSE;
    gli::glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        char log[1024] = {};
        gli::glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL: sprite-run shader %s not compiled: %s\n", path.c_str(), log);
        gli::glDeleteShader(shader);
        return 0;
    }
    return shader;
}

static GLuint linkProgram(const std::string& standIn) {
    GLuint vertex = compileStage(GL_VERTEX_SHADER, standIn + ".vert");
    GLuint fragment = compileStage(GL_FRAGMENT_SHADER, standIn + ".frag");
    // Both stages are compiled before either is checked, so one attempt reports the errors of
    // both. Whichever did compile is deleted here.
    if (!vertex || !fragment) {
        if (vertex)
            gli::glDeleteShader(vertex);
        if (fragment)
            gli::glDeleteShader(fragment);
        return 0;
    }
    GLuint program = gli::glCreateProgram();
    gli::glAttachShader(program, vertex);
    gli::glAttachShader(program, fragment);
    // Locations bound by name count only from the next link, so these calls must come before it.
    // draw relies on the same constants and never asks the program for them.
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
        std::fprintf(stderr, "GL: sprite-run program %s not linked\n", standIn.c_str());
        return 0;
    }
    return program;
}

// Clears the names without deleting them, because they belong to a context that is gone. Were they
// kept, ready would take an old program for a built one; zero storage likewise makes the first
// upload into each buffer allocate.
void BatchDraw::init() {
    for (uint32_t& program : programs)
        program = 0;
    for (uint32_t i = 0; i < bufferPairs; i++) {
        vertexBuffers[i] = indexBuffers[i] = 0;
        vertexStorage[i] = indexStorage[i] = 0;
        lastRun[i] = 0;
    }
    runs = 0;
    for (int i = 0; i < programCount; i++) {
        failed[i] = false;
        projectionLocations[i] = -1;
    }
    buffersMade = false;
}

bool BatchDraw::ready(Program program, const std::string& standIn) {
    // A program that is neither built nor failed is still untried. A failure is remembered, so the
    // files are not read and compiled again for each run.
    if (programs[program] || failed[program])
        return !failed[program];
    programs[program] = linkProgram(standIn);
    failed[program] = !programs[program];
    if (failed[program])
        return false;
    // Both programs share the buffers. Only names are made here; storage comes with the first
    // upload.
    if (!buffersMade) {
        gli::glGenBuffers(bufferPairs, vertexBuffers);
        gli::glGenBuffers(bufferPairs, indexBuffers);
        buffersMade = true;
    }
    // Built in the middle of the game's draws: the game's program stays current.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // glUniform1i writes to the program in use, so the new one has to be current for a moment.
    gli::glUseProgram(programs[program]);
    const GLint image = gli::glGetUniformLocation(programs[program], "image");
    if (image != -1)
        gli::glUniform1i(image, 0); // the flat program samples nothing
    projectionLocations[program] = gli::glGetUniformLocation(programs[program], "projMat");
    gli::glUseProgram((GLuint)current);
    return true;
}

size_t BatchDraw::storageFor(size_t bytes) {
    size_t storage = smallestStorage;
    // Doubles from the smallest size: 5000 bytes get 8192. That storage later suits a run of 2048
    // bytes or more, but not one of 2000, as 8192 / 4 is greater.
    while (storage < bytes)
        storage *= 2;
    return storage;
}

uint32_t BatchDraw::takePair(size_t vertexBytes, size_t indexBytes) {
    int32_t fitting = -1, any = -1;
    for (uint32_t i = 0; i < bufferPairs; i++) {
        // With runs at 25, a pair last used by run 10 is skipped (10 + 16 > 25); at 26 it is free.
        // At most 16 of the 32 pairs can be busy, so a free one is always found. Runs of one
        // steady size settle into a cycle of 17 pairs.
        if (lastRun[i] != 0 && lastRun[i] + restingRuns > runs)
            continue; // drawn from too recently
        if (any < 0 || lastRun[i] < lastRun[any])
            any = (int32_t)i;
        if (fits(vertexStorage[i], vertexBytes) && fits(indexStorage[i], indexBytes) &&
            (fitting < 0 || lastRun[i] < lastRun[fitting]))
            fitting = (int32_t)i;
    }
    const uint32_t pair = (uint32_t)(fitting >= 0 ? fitting : any);
    // Counting before storing makes the first run number 1, which keeps 0 for pairs never drawn
    // from.
    lastRun[pair] = ++runs;
    return pair;
}

// Writes the bound buffer's first `bytes` in place, giving it new storage first when it has none
// that fits.
static void upload(GLenum target, size_t& storage, size_t bytes, const void* data) {
    // storage refers to the pair's own record, so the noted size stays in step with the buffer. It
    // can also shrink: 65536 bytes are replaced by 8192 for a run of 5000.
    if (!BatchDraw::fits(storage, bytes)) {
        storage = BatchDraw::storageFor(bytes);
        gli::glBufferData(target, (GLsizeiptr)storage, nullptr, GL_STREAM_DRAW);
    }
    gli::glBufferSubData(target, 0, (GLsizeiptr)bytes, data);
}

void BatchDraw::draw(const SpriteBatch& batch, size_t first, size_t count) {
    // Checked before the subtraction below, which is unsigned and would wrap round if first lay
    // past the end.
    if (first >= batch.indices.size() || batch.key.program < 0 || batch.key.program >= programCount)
        return;
    count = std::min(count, batch.indices.size() - first);
    gli::glUseProgram(programs[batch.key.program]);
    gli::glUniformMatrix4fv(projectionLocations[batch.key.program], 1, GL_FALSE, batch.key.projection);
    // All vertices go up even for part of a run, since indices count from the start of the vertex
    // array. Only the chosen indices are copied, four bytes each.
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
    // glVertexAttribPointer remembers the array buffer bound at the time of the call, so the
    // pair's vertex buffer must still be bound here. The matrix is fed as four columns, 16 bytes
    // apart.
    for (const auto& field : fields) {
        gli::glEnableVertexAttribArray(field.location);
        gli::glVertexAttribPointer(field.location, field.size, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(field.offset));
    }
    // The null is a byte offset into the bound index buffer: the upload already began at first, so
    // drawing starts at 0.
    glDrawElements(GL_TRIANGLES, (GLsizei)count, GL_UNSIGNED_INT, nullptr);
    for (const auto& field : fields)
        gli::glDisableVertexAttribArray(field.location);
}
