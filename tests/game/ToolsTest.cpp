/*
 * Drives the game through simulated keys, wheel and mouse, then reads its state to check the
 * restart key, the three tools and the water bombers. Tool 0 sends a bomber, tool 1 paints an
 * arrow and tool 2 marks a tree for the axe. A press fixes the starting cell, moves with the
 * button down shift the aim, and the release carries out the order or drops it. Where timing must
 * be exact, a test calls simulateTick itself and counts ticks instead of frames. Some tables call
 * reset() for each case, while others let state run on from case to case, so their order matters.
 */
#include "tests/game/InputHarness.h"

#include <vector>

// Cells are compared inside EXPECT_TRUE with this operator, so a failure reports only false; the
// streamed messages have to say which case it was.
static bool operator==(vec2i a, vec2i b) { return a.x == b.x && a.y == b.y; }

TEST_F(PlayerTest, WheelCyclesThroughTheThreeTools) {
    // Each case starts from the tool the last one left, so the rows cannot be reordered. The net
    // steps wrap modulo 3 both ways: from tool 2, four down gives 2 - 4 = -2, which is tool 1.
    struct Case {
        int up, down, tool;
    } const cases[] = {{1, 0, 1}, {1, 0, 2}, {1, 0, 0}, {3, 0, 0}, {0, 1, 2}, {0, 1, 1}, {2, 1, 2}, {0, 4, 1}};
    for (const Case& c : cases) {
        wheel(c.up, c.down);
        EXPECT_EQ(game->tool, c.tool) << c.up << " up, " << c.down << " down";
    }
}

TEST_F(PlayerTest, SpaceStartsANewGameOncePerPressAndEndsTheFrame) {
    frames(100);
    marker(3, 3) = Cendrak::ArrowUp;
    // Without people on the map, the zero count after the restart would prove nothing.
    ASSERT_GT(game->nbBonshommes, 0u);
    const float time = game->gameTime;

    key(Key::Space, true);
    // Set on the input directly, so that the key and the button both arrive in the single frame
    // below.
    inputManager.incoming.mouseLeft = true; // pressed in the same frame: not handled
    frame();
    EXPECT_EQ(game->nbBonshommes, 0u);
    EXPECT_EQ(marker(3, 3), Cendrak::NoMarker);
    // The restart neither advances the clock nor sets it back.
    EXPECT_FLOAT_EQ(game->gameTime, time) << "the rest of the frame does not run";
    EXPECT_FALSE(game->leftButtonHeld);

    // A restart in each held frame would keep the count at zero; people appearing again shows that
    // only the first frame of the press counted.
    frames(60); // held: no second restart
    EXPECT_GT(game->nbBonshommes, 0u);
    EXPECT_GT(game->gameTime, time);
    key(Key::Space, false);
    frame();
    EXPECT_GT(game->nbBonshommes, 0u);
    // The release in between arms the key again, so this second press restarts at once.
    key(Key::Space, true);
    frame();
    EXPECT_EQ(game->nbBonshommes, 0u);
}

// A tap of a few milliseconds, pressed and released between two frames, still starts a new game.
TEST_F(PlayerTest, ASpaceTapBetweenTwoFramesStartsANewGame) {
    frames(100);
    ASSERT_GT(game->nbBonshommes, 0u);
    key(Key::Space, true);
    key(Key::Space, false);
    // The key is already up when this frame runs, so the press has to be remembered apart from the
    // key's current state.
    frame();
    EXPECT_EQ(game->nbBonshommes, 0u);
    frames(60); // seen once: the game runs on
    EXPECT_GT(game->nbBonshommes, 0u);
}

TEST_F(PlayerTest, HoverFollowsTheMouseWhileTheButtonIsUp) {
    pointAt({4, 6});
    frame();
    EXPECT_EQ(game->hoveredCellIndex, (int)at(4, 6));
    pointAtPixel({640, 700}); // above the map's top row
    frame();
    EXPECT_EQ(game->hoveredCellIndex, -1);
    pointAt({4, 6});
    inputManager.incoming.mouseLeft = true;
    // The press moves the cell from hovered to pressed: one index becomes -1 as the other takes
    // the cell.
    frame();
    EXPECT_EQ(game->hoveredCellIndex, -1) << "not while pressing";
    EXPECT_EQ(game->pressedCellIndex, (int)at(4, 6));
    // The left button is still down here, so the right one is followed independently of it.
    inputManager.incoming.mouseRight = true;
    frame();
    EXPECT_TRUE(game->rightButtonHeld);
    inputManager.incoming.mouseRight = false;
    frame();
    EXPECT_FALSE(game->rightButtonHeld);
}

TEST_F(PlayerTest, WaterLineKeepsToARowAndTheFullestLoad) {
    pointAt({3, 5});
    leftButton(true);
    pointAt({10, 5});
    frame();
    // The start cell counts: columns 3 to 6 make four.
    EXPECT_TRUE(game->selectionEnd == (vec2i{6, 5})) << "four cells at most";
    pointAt({1, 8}); // off the row: the line stays horizontal, its end follows the column
    frame();
    EXPECT_TRUE(game->selectionEnd == (vec2i{1, 5}));
    pointAt({3, 9}); // back on the start's column: vertical now, four cells at most
    frame();
    EXPECT_TRUE(game->selectionEnd == (vec2i{3, 8}));
    // Off both the row and the column, the line keeps the axis it had last, now the vertical one.
    // Rows 5 down to 2 are exactly four cells, so nothing is cut off.
    pointAt({5, 2});
    frame();
    EXPECT_TRUE(game->selectionEnd == (vec2i{3, 2}));
    leftButton(false);

    const Canadair& c = game->canadairs[0];
    ASSERT_TRUE(c.flying);
    EXPECT_TRUE(c.direction == (vec2i{0, -1})) << "from the top, down the column";
    // The bomber enters one cell outside the map, here above the top row 9, and not at the cell
    // that was pressed.
    EXPECT_TRUE(c.cell == (vec2i{3, 10}));
    EXPECT_TRUE(c.startCell == c.cell);
    EXPECT_EQ(c.nbDropCells, 4u);
    std::vector<int> rows;
    for (unsigned k = 0; k < c.nbDropCells; k++) {
        EXPECT_EQ(c.dropCells[k].x, 3);
        rows.push_back(c.dropCells[k].y);
    }
    // The drop cells are listed by rising row even though this bomber flies down and meets row 5
    // first.
    EXPECT_EQ(rows, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(game->pressedCellIndex, -1);
    EXPECT_EQ(game->draggedCellIndex, -1);
}

TEST_F(PlayerTest, LinesNeedAnIdleBomberWithEnoughWater) {
    game->canadairs[0].flying = true;
    game->canadairs[0].cell = {-1, 9};
    game->canadairs[0].direction = {1, 0};
    // Bomber 0 keeps its full load but is busy; the idle ones hold too little for a line of more
    // than two cells.
    for (int i = 1; i < 4; i++)
        game->canadairs[i].water = 2;
    drag({5, 3}, {9, 3});
    EXPECT_TRUE(game->selectionEnd == (vec2i{8, 3})) << "the flying bomber's load still sets the length";
    // The line was cut from five cells to four, which is still more than the 2 units each idle
    // bomber has, so the release sends nobody.
    for (int i = 1; i < 4; i++)
        EXPECT_FALSE(game->canadairs[i].flying);

    drag({5, 3}, {6, 3});
    EXPECT_TRUE(game->canadairs[1].flying) << "two cells: the first idle bomber with two";
    EXPECT_FALSE(game->canadairs[2].flying);
}

TEST_F(PlayerTest, ClickSendsABomberOverOneCell) {
    // The way is horizontal only if |dx| is greater than |dy|; otherwise it is vertical, and up
    // when dy is 0 or more. So (20, 5) goes right from column -1, while the tie (10, 10) goes up
    // from row -1 and a plain click does the same.
    struct Case {
        int dx, dy;
        vec2i direction, cell;
    } const cases[] = {
        {0, 0, {0, 1}, {8, -1}},    {20, 5, {1, 0}, {-1, 3}},  {-20, 5, {-1, 0}, {21, 3}},   {5, 20, {0, 1}, {8, -1}},
        {5, -20, {0, -1}, {8, 10}}, {10, 10, {0, 1}, {8, -1}}, {-10, -10, {0, -1}, {8, 10}},
    };
    for (const Case& c : cases) {
        // Puts bomber 0 back on the ground; otherwise it would still be in flight from the case
        // before.
        game->reset();
        drag({8, 3}, {8, 3}, c.dx, c.dy);
        const Canadair& b = game->canadairs[0];
        ASSERT_TRUE(b.flying) << c.dx << ", " << c.dy;
        EXPECT_TRUE(b.direction == c.direction) << c.dx << ", " << c.dy;
        EXPECT_TRUE(b.cell == c.cell) << c.dx << ", " << c.dy;
        EXPECT_EQ(b.nbDropCells, 1u);
        EXPECT_TRUE(b.dropCells[0] == (vec2i{8, 3}));
    }
}

TEST_F(PlayerTest, BomberDrenchesItsLineAndFliesOn) {
    coolMap();
    for (int x = 4; x <= 6; x++)
        temperature(x, 3) = 1300;
    // Warm but below burning, to tell drenching a fire from drenching plain grass.
    temperature(7, 3) = 300;
    drag({4, 3}, {7, 3});
    const Canadair& c = game->canadairs[0];
    ASSERT_TRUE(c.flying);
    ASSERT_TRUE(c.cell == (vec2i{-1, 3}));
    // 28 ticks a cell from x = -1: over (7, 3) after 8 cells, out beyond x = 22.
    for (int tick = 0; tick < 8 * 28; tick++)
        game->simulateTick();
    EXPECT_EQ(c.water, 0u);
    EXPECT_EQ(c.nbDropCells, 0u);
    for (int x = 4; x <= 6; x++)
        EXPECT_EQ(tile(x, 3), Cendrak::BurntGrass);
    EXPECT_EQ(tile(7, 3), Cendrak::Grass) << "not burning: stays grass";
    // Drenched at -2400 one cell (28 ticks) apart, then 1 a tick back towards cold and 1 more from
    // each neighbour still burning; the last one in this very tick, after the fire step.
    EXPECT_EQ(temperature(4, 3), -2400 + 84 + 28);
    // Drenched two cells ago, so 2 * 28 = 56 ticks of return, plus 28 from (6, 3), which burned
    // for one cell's flight longer; (4, 3) was already out.
    EXPECT_EQ(temperature(5, 3), -2400 + 56 + 28);
    // No neighbour adds anything here: (5, 3) was already out and (7, 3) never burned.
    EXPECT_EQ(temperature(6, 3), -2400 + 28);
    EXPECT_EQ(temperature(7, 3), -2400);
    // Stops one tick short of 16 more cells. The next tick brings the bomber from x = 7 to x = 23,
    // three past the last column, 20, and only then does it land.
    for (int tick = 0; tick < 16 * 28 - 1; tick++)
        game->simulateTick();
    EXPECT_TRUE(c.flying);
    game->simulateTick();
    EXPECT_FALSE(c.flying) << "three cells beyond the edge";
    EXPECT_EQ(c.stepCounter, 0);
}

TEST_F(PlayerTest, IdleBombersRefillOnceASecond) {
    game->canadairs[2].water = 1;
    // Starting the counter at zero puts the first refill exactly on tick 250.
    game->canadairs[2].refillCounter = 0;
    for (int tick = 0; tick < 249; tick++)
        game->simulateTick();
    EXPECT_EQ(game->canadairs[2].water, 1u);
    game->simulateTick();
    EXPECT_EQ(game->canadairs[2].water, 2u);
    // Three more refill periods would make 2 + 3 = 5, but the load stops at 4.
    for (int tick = 0; tick < 750; tick++)
        game->simulateTick();
    EXPECT_EQ(game->canadairs[2].water, 4u);
    for (int tick = 0; tick < 500; tick++)
        game->simulateTick();
    EXPECT_EQ(game->canadairs[2].water, 4u);

    game->canadairs[2].water = 1;
    game->rocketFlying = true;
    // Long enough for two refills if they still ran.
    for (int tick = 0; tick < 500; tick++)
        game->simulateTick();
    EXPECT_EQ(game->canadairs[2].water, 1u) << "no refill after lift-off";
}

TEST_F(PlayerTest, SprayPaintsTheArrowOfTheDrag) {
    struct Case {
        int dx, dy;
        Cendrak::Marker arrow;
    } const cases[] = {
        {40, 0, Cendrak::ArrowRight},   {-40, 10, Cendrak::ArrowLeft}, {0, 40, Cendrak::ArrowUp},
        {5, -40, Cendrak::ArrowDown},   {25, 25, Cendrak::ArrowUp},    {0, 0, Cendrak::ArrowUp},
        {-25, -25, Cendrak::ArrowDown},
    };
    chooseTool(1);
    for (const Case& c : cases) {
        // Also wipes the arrow of the case before, so that two cases in a row expecting the same
        // arrow cannot pass on a leftover.
        marker(4, 6) = Cendrak::Axe; // replaced by the arrow
        drag({4, 6}, {4, 6}, c.dx, c.dy);
        EXPECT_EQ(marker(4, 6), c.arrow) << c.dx << ", " << c.dy;
        EXPECT_FALSE(game->sprayAiming);
    }
    // Only on unburnt grass.
    for (vec2i cell : {vec2i{7, 6}, vec2i{14, 2}, vec2i{13, 3}}) {
        drag(cell, cell, 40, 0);
        EXPECT_EQ(marker(cell.x, cell.y), Cendrak::NoMarker);
    }
    tile(2, 2) = Cendrak::BurntGrass;
    drag({2, 2}, {2, 2}, 40, 0);
    EXPECT_EQ(marker(2, 2), Cendrak::NoMarker);
}

// Pressed off the cell's centre and released in the same cell, the bomber and the arrow go the way
// the preview showed (from the centre to the mouse), not the way the mouse moved; a drag out of the
// cell still goes the way of the drag.
TEST_F(PlayerTest, ReleaseInThePressedCellGoesTheWayThePreviewShows) {
    // In the first case the mouse moves right, from -20 to -10, but ends left of the centre, so
    // the way is left. In the last it ends 90 pixels right of the centre, outside the cell, and
    // the drag from press to release decides.
    struct Case {
        vec2i press, release; // pixels from the centre of cell (8, 3)
        vec2i way;
    } const cases[] = {
        {{-20, 0}, {-10, 0}, {-1, 0}},    {{0, 20}, {0, 5}, {0, 1}},     {{15, -20}, {15, -5}, {1, 0}},
        {{-5, -20}, {-20, -20}, {0, -1}}, {{20, 20}, {-20, 2}, {-1, 0}}, {{-20, 0}, {90, 0}, {1, 0}},
    };
    const vec2i cell = {8, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press.x << ", " << c.press.y << " to " << c.release.x << ", "
                                        << c.release.y);
        for (int tool : {0, 1}) {
            game->reset();
            chooseTool(tool);
            pointAt(cell, c.press.x, c.press.y);
            leftButton(true);
            pointAt(cell, c.release.x, c.release.y);
            // Lets the game see the moved mouse with the button still down before the release
            // comes.
            frame();
            leftButton(false);
            if (tool == 0) {
                ASSERT_TRUE(game->canadairs[0].flying);
                EXPECT_TRUE(game->canadairs[0].direction == c.way) << "bomber";
            } else {
                // Rows count upwards, so a positive y is the up arrow.
                const Cendrak::Marker expected = c.way.x < 0   ? Cendrak::ArrowLeft
                                                 : c.way.x > 0 ? Cendrak::ArrowRight
                                                 : c.way.y > 0 ? Cendrak::ArrowUp
                                                               : Cendrak::ArrowDown;
                EXPECT_EQ(marker(cell.x, cell.y), expected) << "arrow";
            }
        }
    }
}

TEST_F(PlayerTest, AxeMarksTreesAndSendsTheCrew) {
    chooseTool(2);
    temperature(7, 5) = 1300;
    pointAt({7, 5});
    leftButton(true);
    EXPECT_TRUE(game->axeAiming);
    leftButton(false);
    EXPECT_FALSE(game->axeAiming);
    EXPECT_EQ(marker(7, 5), Cendrak::Axe) << "a burning tree is marked all the same";
    EXPECT_EQ(game->nbBucherons, 4u);

    click({4, 4}); // grass
    EXPECT_EQ(marker(4, 4), Cendrak::NoMarker);
    EXPECT_EQ(game->nbBucherons, 4u);

    // Each marked tree calls for four of a crew of ten: 4 are out already, this click makes 8, and
    // the next tree gets only the last 2.
    click({9, 7});
    click({10, 7});
    EXPECT_EQ(game->nbBucherons, 10u);
    click({11, 7});
    // The mark does not depend on anyone being free to go.
    EXPECT_EQ(marker(11, 7), Cendrak::Axe);
    EXPECT_EQ(game->nbBucherons, 10u) << "the whole crew is out";

    // The axe's target follows the mouse during the press.
    pointAt({12, 8});
    leftButton(true);
    pointAt({13, 8});
    frame();
    leftButton(false);
    EXPECT_EQ(marker(12, 8), Cendrak::NoMarker);
    EXPECT_EQ(marker(13, 8), Cendrak::Axe);
}

TEST_F(PlayerTest, ReleasesThatCannotBeServedClearThePress) {
    struct Case {
        const char* what;
        int tool;
        bool flying;
        vec2i pressPixel, releasePixel;
    } const cases[] = {
        {"release off the map", 0, false, {300, 200}, {640, 705}},
        {"press off the map", 1, false, {640, 705}, {300, 200}},
        {"after lift-off", 2, true, {450, 350}, {450, 350}},
        {"after lift-off", 0, true, {300, 200}, {300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->reset();
        chooseTool(c.tool);
        // Set after reset(), so that the restart cannot undo it.
        game->rocketFlying = c.flying;
        pointAtPixel(c.pressPixel);
        leftButton(true);
        pointAtPixel(c.releasePixel);
        leftButton(false);
        EXPECT_EQ(game->pressedCellIndex, -1);
        EXPECT_EQ(game->draggedCellIndex, -1);
        EXPECT_FALSE(game->axeAiming);
        EXPECT_FALSE(game->sprayAiming);
        // A refused release must leave no trace at all, so every bomber and every cell is looked
        // at, not just those under the mouse.
        for (const Canadair& b : game->canadairs)
            EXPECT_FALSE(b.flying);
        for (unsigned i = 0; i < game->mapWidth * game->mapHeight; i++)
            EXPECT_EQ(game->markers[i], Cendrak::NoMarker);
        EXPECT_EQ(game->nbBucherons, 0u);
    }
}
