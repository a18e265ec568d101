// Start-up with the real data set and with damaged ones: every asset in its member, and a missing
// file leaving just that asset empty while the game starts and draws all the same.
#include "tests/view/ViewFixture.h"

#include <filesystem>

namespace fs = std::filesystem;

class StartUpTest : public ViewTest {
protected:
    fs::path folder;
    fs::path previous;

    // A data folder of our own, holding the built data set minus `left out`; the game reads it from
    // the working directory.
    void useDataWithout(const std::vector<std::string>& leftOut, bool copy = true) {
        previous = fs::current_path();
        folder = fs::temp_directory_path() / ("cendrak-view-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data" / "Cendrak");
        if (copy)
            for (const auto& entry : fs::directory_iterator(previous / "data" / "Cendrak"))
                if (std::find(leftOut.begin(), leftOut.end(), entry.path().filename().string()) == leftOut.end())
                    fs::copy(entry.path(), folder / "data" / "Cendrak" / entry.path().filename());
        fs::current_path(folder);
    }

    void TearDown() override {
        if (!previous.empty())
            fs::current_path(previous);
        if (!folder.empty())
            fs::remove_all(folder);
        ViewTest::TearDown();
    }

    // A new game started in the current folder.
    void restart() {
        game = std::make_unique<Cendrak>();
        ASSERT_TRUE(game->init()) << "start-up always goes on";
        game->onResize(width, height);
    }
};

TEST_F(StartUpTest, EveryAssetLoaded) {
    const Texture* textures[] = {&game->blackPixelTexture, &game->whitePixelTexture, &game->selectorTexture,
                                 &game->armTexture,        &game->rocketTexture,     &game->smokeTexture};
    for (const Texture* t : textures)
        EXPECT_GT(t->width, 0);
    for (int i = 0; i < 6; i++)
        EXPECT_GT(game->tileTextures[i].width, 0) << "tile " << i;
    for (int i = 0; i < 6; i++)
        EXPECT_GT(game->burningTextures[i].width, 0) << "burning " << i;
    for (int i = 0; i < 5; i++)
        EXPECT_GT(game->markerTextures[i].width, 0) << "marker " << i;
    for (int i = 0; i < 4; i++)
        EXPECT_GT(game->canadairTextures[i].width, 0) << "bomber " << i;
    EXPECT_EQ(game->quadMeshBuilder.indices.size(), 6u) << "the unit quad: two triangles";
    EXPECT_GE(game->quadMesh.vertexInput, 0);
    for (Shader* shader :
         {&game->tilesShader, &game->particleShader, &game->colorShader, &game->textShader, &game->fixedTextShader})
        EXPECT_NE(shader->programId(), 0u);
    EXPECT_TRUE(game->colorShader.uniformExists("color"));
    EXPECT_TRUE(game->particleShader.uniformExists("alpha"));
    EXPECT_TRUE(game->textShader.uniformExists("scale"));
    for (SDL_Cursor* cursor : game->cursors)
        EXPECT_NE(cursor, nullptr);
    EXPECT_EQ(Renderer::renderer.frameCallbacks.size(), 1u) << "the frame callback, once";
    game->init();
    EXPECT_EQ(Renderer::renderer.frameCallbacks.size(), 1u) << "a second start-up adds no second callback";

    // The sprites as the game sets them up.
    EXPECT_EQ(game->bonhommeSprite.scale.x, 0.25f);
    EXPECT_EQ(game->armSprite.scale.x, 0.0908203125f);
    EXPECT_EQ(game->armSprite.scale.y, 0.3671875f);
    EXPECT_EQ(game->armSprite.anchor.y, 0.875f);
    EXPECT_EQ(game->rocketSprite.scale.y, 4.66796875f);
    EXPECT_EQ(game->rocketSprite.position.x, 14.0f) << "the rocket stands on the pad";
    EXPECT_EQ(game->backgroundSprite.position.z, -1.0f);
    EXPECT_EQ(game->gaugeSprite.anchor.y, 0.5f);
}

// Grass missing: grass cells stay black, the rest of the map shows. The fire sound missing: silence.
TEST_F(StartUpTest, MissingImageLeavesOnlyThatOneEmpty) {
    useDataWithout({"grass.png", "fire_loopable.ogg", "cursorSpray.cur"});
    restart();
    EXPECT_EQ(game->tileTextures[Cendrak::Grass].width, 0);
    EXPECT_GT(game->tileTextures[Cendrak::Tree].width, 0);
    EXPECT_EQ(game->cursors[1], nullptr);
    EXPECT_NE(game->cursors[0], nullptr);
    step(0.002f);
    coolMap();
    drawOnly();
    EXPECT_TRUE(mapPixel(3.0f, 3.0f).isBlack()) << mapPixel(3.0f, 3.0f);
    EXPECT_FALSE(mapPixel(10.0f, 6.0f).isBlack()) << "trees still drawn";
}

// Nothing at all: no texture, shader, mesh, font, cursor or sound. The game still starts, runs and
// draws (nothing), and shows the black of the cleared window at most.
TEST_F(StartUpTest, EmptyDataFolder) {
    useDataWithout({}, false);
    restart();
    for (int i = 0; i < 20; i++)
        step();
    EXPECT_EQ(game->quadMeshBuilder.indices.size(), 0u);
    EXPECT_EQ(game->cursors[0], nullptr);
    EXPECT_EQ(game->mapWidth, 21u) << "the game itself runs";
    while (glGetError() != GL_NO_ERROR) {
        // A program whose sources are missing does not link; using it is an error GL reports and
        // ignores, and the game draws nothing with it.
    }
}
