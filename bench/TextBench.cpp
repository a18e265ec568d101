// Text laid out on the OpenGL program's frame path, with the game's face and sizes (the message
// font's atlas rebuilt at every frame start is measured on the game itself, in FrameBench.cpp):
// - the two end-of-game lines laid out (centred, as wide as the view) and sent to their meshes, as
//   each frame after the rocket has left does;
// - the saved count above the rocket laid out with the 30-pixel digits font and sent to its mesh,
//   as every frame does.
// Needs the face in data/Cendrak (scripts/font) and a window (xvfb-run); process CPU time.
#include "bench/BenchWindow.h"
#include "engine/assets/FontInfo.h"
#include "engine/assets/TextBuilder.h"
#if __has_include("engine/render/GPUMesh.h")
#include "engine/render/GPUMesh.h"
#else // older trees kept the meshes with the OpenGL renderer
#include "engine/gl/GPUMesh.h"
#endif

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int viewWidth = 1280, viewHeight = 720;

std::vector<unsigned> codePoints(const std::string& text) {
    return std::vector<unsigned>(text.begin(), text.end()); // one code point per byte
}

// The glyphs the game asks of its message font at start-up: both sentences and the digits, with é.
std::vector<unsigned> warmUpText() {
    std::vector<unsigned> codes = codePoints("Vous avez sauv personnes0123456789Appuyez sur Espace pour reessayer");
    codes.push_back(0xE9);
    return codes;
}

std::vector<unsigned> firstEndLine(int saved) {
    char text[64];
    std::snprintf(text, sizeof text, "Vous avez sauve %d personnes", saved);
    std::vector<unsigned> codes = codePoints(text);
    codes[14] = 0xE9; // sauvé
    return codes;
}

std::vector<unsigned> secondEndLine() {
    std::vector<unsigned> codes = codePoints("Appuyez sur Espace pour reessayer");
    codes[25] = 0xE9; // réessayer
    return codes;
}

// A font holding every glyph of `codes` at `pixelSize`, rendered once; false without the face.
bool warmFont(FontInfo& font, int pixelSize, const std::vector<unsigned>& codes, int width) {
    font.pixelSize = pixelSize;
    TextBuilder::TextBox box = {width, 0, &font, {1, 1, 1}, 5};
    std::vector<MeshBuilder> meshes;
    TextBuilder::build(codes.data(), (unsigned)codes.size(), box, meshes);
    font.prepareForRender();
    return font.face && font.glyphCount > 0;
}

void sendFirstMesh(std::vector<MeshBuilder>& meshes, GPUMesh& target) {
    if (meshes.empty())
        return;
    MeshBuilder& mesh = meshes[0];
    target.sendToGPU(mesh.vertices.data(), mesh.getVertexCount(), mesh.indices.data(),
                     (unsigned)mesh.indices.size() / 3 * 3, mesh.layout);
}

void BM_EndLines(benchmark::State& state) {
    FontInfo font;
    if (!warmFont(font, viewHeight / 20, warmUpText(), viewWidth)) {
        state.SkipWithError("no face: run scripts/font and build, from the build folder");
        return;
    }
    const std::vector<unsigned> line1 = firstEndLine(123), line2 = secondEndLine();
    GPUMesh messageMesh, retryMesh;
    std::vector<MeshBuilder> meshes;
    for (auto _ : state) {
        TextBuilder::TextBox box = {viewWidth, 2 * font.pixelSize, &font, {1, 1, 1}, 4};
        meshes.clear();
        font.prepareForRender();
        TextBuilder::build(line1.data(), (unsigned)line1.size(), box, meshes);
        sendFirstMesh(meshes, messageMesh);
        meshes.clear();
        TextBuilder::build(line2.data(), (unsigned)line2.size(), box, meshes);
        sendFirstMesh(meshes, retryMesh);
    }
}
BENCHMARK(BM_EndLines)->Name("text/end_lines_layout")->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_SavedCount(benchmark::State& state) {
    FontInfo font;
    if (!warmFont(font, 30, codePoints("-0123456789"), 0)) {
        state.SkipWithError("no face: run scripts/font and build, from the build folder");
        return;
    }
    const std::vector<unsigned> digits = codePoints("123");
    GPUMesh mesh;
    std::vector<MeshBuilder> meshes;
    for (auto _ : state) {
        TextBuilder::TextBox box = {viewWidth, 0, &font, {0, 0, 0}, 5};
        meshes.clear();
        font.prepareForRender();
        TextBuilder::build(digits.data(), (unsigned)digits.size(), box, meshes);
        sendFirstMesh(meshes, mesh);
    }
}
BENCHMARK(BM_SavedCount)->Name("text/saved_count")->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!openBenchWindow(viewWidth, viewHeight))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
