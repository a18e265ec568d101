// The peer's side of the sprite comparison: SFML, the 2D library many small games use, draws the
// scene of SpriteScene.h with one sf::Sprite draw per sprite into a 1280 x 720 sf::RenderWindow and
// presents it. Same pictures, places, filtering (trilinear with mipmaps, as our textures load) and
// blending as our side; one iteration is one whole frame (clear, draws, display), timed by the wall
// clock. Run under an X server (xvfb-run) with LIBGL_ALWAYS_SOFTWARE=1, like our side.
#include "bench/SpriteScene.h"

#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

static sf::RenderWindow* window = nullptr;

// SFML's y axis points down: the scene's corner measured from the bottom is mirrored.
static sf::Vector2f topLeft(int i, int size) {
    int x, y;
    SpriteScene::corner(i, size, x, y);
    return {(float)x, (float)(SpriteScene::windowHeight - size - y)};
}

static void drawSprites(sf::Sprite& sprite, int count, int size) {
    window->clear(sf::Color::Black);
    for (int i = 0; i < count; i++) {
        sprite.setPosition(topLeft(i, size));
        window->draw(sprite); // default render states: alpha blending
    }
}

static void drawFrame(sf::Sprite& sprite, int count, int size) {
    drawSprites(sprite, count, size);
    window->display();
}

// Red at the first sprite's centre, read from the back buffer before it is presented (GL rows
// count from the bottom, as the scene's corners do).
static int centreRedOfFirstSprite(sf::Sprite& sprite, int count, int size) {
    drawSprites(sprite, count, size);
    int x, y;
    SpriteScene::corner(0, size, x, y);
    unsigned char rgba[4] = {};
    glReadPixels(x + size / 2, y + size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    window->display();
    return rgba[0];
}

static void BM_SpritesSFML(benchmark::State& state) {
    const int count = (int)state.range(0), size = (int)state.range(1);
    sf::Texture picture;
    if (!picture.create((unsigned)size, (unsigned)size)) {
        state.SkipWithError("no texture");
        return;
    }
    picture.update(SpriteScene::picture(size).data());
    picture.setSmooth(true);
    picture.generateMipmap();
    sf::Sprite sprite(picture);

    int red = centreRedOfFirstSprite(sprite, count, size);
    if (red < SpriteScene::drawnRed) {
        state.SkipWithError(("the scene was not drawn: red " + std::to_string(red)).c_str());
        return;
    }
    for (auto _ : state)
        drawFrame(sprite, count, size);
    state.counters["sprites"] = count;
    state.counters["per_sprite"] =
        benchmark::Counter((double)count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

static void registerCases() {
    auto* b = benchmark::RegisterBenchmark("sprites/sfml", BM_SpritesSFML);
    for (const SpriteScene::Case& c : SpriteScene::cases)
        b->Args({c.count, c.size});
    b->ArgNames({"count", "px"})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    window = new sf::RenderWindow(sf::VideoMode(SpriteScene::windowWidth, SpriteScene::windowHeight), "Cendrak peer",
                                  sf::Style::Titlebar | sf::Style::Close);
    if (!window->isOpen()) {
        std::fprintf(stderr, "no SFML window; run under xvfb-run\n");
        return 1;
    }
    window->setVerticalSyncEnabled(false);
    window->setFramerateLimit(0);
    registerCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
