// The interface as drawn: water gauges, tool previews, markers and the end-of-game lines.
#include "game/CendrakText.h"
#include "tests/view/ViewFixture.h"

class OverlayTest : public ViewTest {
protected:
    // Length of the run of pixels of `colour` on row y starting at x = 100 (the gauges' left edge).
    int runFrom100(int y, Rgb colour) const {
        int x = 100;
        while (x < width && pixel(x, y).near(colour, 2))
            x++;
        return x - 100;
    }

    // Bounding box of the white pixels inside rows [y0, y1); count 0 when there is none.
    struct WhiteBox {
        int count = 0, left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
    };
    WhiteBox whitePixels(int y0, int y1) const {
        WhiteBox box;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < width; x++)
                if (pixel(x, y).near({255, 255, 255}, 10)) {
                    box.count++;
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.bottom = std::min(box.bottom, y);
                    box.top = std::max(box.top, y);
                }
        return box;
    }
};

// In a 1280 x 720 window one interface unit is one pixel: 50 per cell of water, a quarter of that
// per 62.5 refill steps; dark while flying, light while waiting.
TEST_F(OverlayTest, GaugeWidthsAndColours) {
    const Rgb light = {79, 152, 255}, dark = {42, 82, 137};
    struct Case {
        unsigned water, refill;
        bool flying;
        int width;
    } const cases[] = {
        {4, 0, false, 200}, {0, 125, false, 25}, {2, 0, true, 100}, {1, 249, false, 99}, {0, 0, false, 0},
    };
    step(0.002f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.water << " + " << c.refill << (c.flying ? ", flying" : ""));
        for (int i = 0; i < 4; i++) {
            Canadair& canadair = game->canadairs[i];
            canadair.water = c.water;
            canadair.refillCounter = c.refill;
            canadair.flying = c.flying;
            canadair.cell = {-3, -3}; // a flying one stays off the map
            canadair.direction = {1, 0};
        }
        drawOnly();
        for (int i = 0; i < 4; i++) {
            const int y = 700 - 25 * i;
            EXPECT_NEAR(runFrom100(y, c.flying ? dark : light), c.width, 1) << "gauge " << i;
            EXPECT_TRUE(pixel(100 + c.width + 2, y).isBlack()) << "gauge " << i << " ends there";
            EXPECT_TRUE(pixel(150, y + 12).isBlack()) << "gauge " << i << " is 20 high";
        }
    }
}

// The interface space covers the 16:9 view, whatever the window's shape: full gauges start 100 units
// from the view's left edge and end 200 units later, rows 700 to 625 of its 720, each stretched by
// the view's scale. Bars and letterbox stay black around them.
TEST_F(OverlayTest, GaugesKeepTheirPlaceInTheViewInEveryWindowShape) {
    const Rgb light = {79, 152, 255};
    struct Case {
        int width, height;
        int viewLeft, viewBottom; // the 16:9 view in window pixels
        float scale;              // window pixels per interface unit
    } const cases[] = {
        {1280, 720, 0, 0, 1.0f},   {1440, 900, 0, 45, 1.125f}, {1280, 1024, 0, 152, 1.0f},
        {2000, 720, 360, 0, 1.0f}, {1920, 1080, 0, 0, 1.5f},   {900, 1200, 0, 346, 0.703125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        resize(c.width, c.height);
        step(0.002f);
        for (Canadair& canadair : game->canadairs) {
            canadair.water = 4;
            canadair.refillCounter = 0;
            canadair.flying = false;
        }
        drawOnly();
        const int left = c.viewLeft + (int)(100 * c.scale), length = (int)(200 * c.scale);
        for (int i = 0; i < 4; i++) {
            const int y = c.viewBottom + (int)((700 - 25 * i) * c.scale);
            int x = left;
            while (x < width && pixel(x, y).near(light, 2))
                x++;
            EXPECT_NEAR(x - left, length, 2) << "gauge " << i;
            EXPECT_TRUE(pixel(left - 3, y).isBlack()) << "gauge " << i << " starts there";
        }
    }
}

// The two lines appear once the rocket's foot is above y = 20, white, centred in the 16:9 view
// (which in a wide window starts after the left bar), around the window's middle; in English too, whose
// glyphs the atlas gets on the way.
TEST_F(OverlayTest, EndLinesOnlyAfterLiftOff) {
    if (!fontAvailable())
        GTEST_SKIP() << "no display face in data/Cendrak (scripts/font makes it)";
    struct Case {
        int width, height;
        float rocketY;
        bool shown;
        const char* languages = "";
    } const cases[] = {
        {1280, 720, 0.75f, false},      {1280, 720, 19.9f, false}, {1280, 720, 20.5f, true},
        {2000, 720, 20.5f, true},       {2000, 720, 20.0f, false}, {1280, 720, 20.5f, true, "en"},
        {2000, 720, 20.5f, true, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", rocket at " << c.rocketY << ", \""
                                        << c.languages << '"');
        ASSERT_TRUE(Cendrak_useLanguages(c.languages));
        resize(c.width, c.height);
        step(0.002f);
        coolMap(); // no flame near white
        game->rocketSprite.position.y = c.rocketY;
        drawOnly();
        drawOnly(); // glyphs asked for by the first frame are in the atlas from the next one
        const int middle = c.height / 2;
        const int size = game->messageFont.pixelSize;
        ASSERT_EQ(size, 36);
        const WhiteBox above = whitePixels(middle + size, middle + 2 * size + 4); // line 1
        const WhiteBox below = whitePixels(middle - 10, middle + size);           // line 2
        if (!c.shown) {
            EXPECT_EQ(above.count + below.count, 0);
            continue;
        }
        EXPECT_GT(above.count, 300);
        EXPECT_GT(below.count, 300);
        const int centre = c.width / 2;
        EXPECT_NEAR((above.left + above.right) / 2, centre, 8) << above.left << " .. " << above.right;
        EXPECT_NEAR((below.left + below.right) / 2, centre, 8) << below.left << " .. " << below.right;
        // Whole sentences of the language asked for, at 36 pixels (measured once): "Vous avez sauvé 0
        // personne" 436 wide (French takes the singular for 0), "Appuyez sur Espace pour réessayer" 547, "You saved 0 people" 296,
        // "Press Space to try again" 370.
        const bool english = c.languages[0] != '\0';
        EXPECT_NEAR(above.right - above.left, english ? 296 : 436, 12);
        EXPECT_NEAR(below.right - below.left, english ? 370 : 547, 12);
    }
    Cendrak_useLanguages("");
}

// The message font's atlas is kept from frame to frame and rendered again only when the view's height
// gives a new font size: the end lines follow the window through sizes up, down and back, each at its
// own size from the frame after the resize (heights and widths measured at 36 pixels, scaled by the
// view).
TEST_F(OverlayTest, EndLinesFollowEveryResize) {
    if (!fontAvailable())
        GTEST_SKIP() << "no display face in data/Cendrak (scripts/font makes it)";
    struct Case {
        int width, height;
        int fontSize;
    } const cases[] = {
        {1280, 720, 36}, {1920, 1080, 54}, {2000, 720, 36}, {640, 360, 18}, {1280, 720, 36},
    };
    ASSERT_TRUE(Cendrak_useLanguages(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        resize(c.width, c.height);
        step(0.002f);
        coolMap();
        game->rocketSprite.position.y = 20.5f;
        drawOnly();
        drawOnly();
        ASSERT_EQ(game->messageFont.pixelSize, c.fontSize);
        const int middle = c.height / 2, size = c.fontSize;
        const WhiteBox above = whitePixels(middle + size, std::min(c.height, middle + 2 * size + 4));
        const WhiteBox below = whitePixels(middle - size / 3, middle + size);
        const float scale = (float)c.fontSize / 36.0f;
        EXPECT_NEAR(above.right - above.left, 452 * scale, 12 * scale + 4);
        EXPECT_NEAR(below.right - below.left, 547 * scale, 12 * scale + 4);
        EXPECT_NEAR(above.top - above.bottom, 27 * scale, 2);
        // Glyph images of an earlier size would be stretched over the right boxes and pass the checks
        // above: the atlas must hold them as rendered at this size.
        FontInfo fresh;
        fresh.pixelSize = c.fontSize;
        fresh.recordMissing('V');
        fresh.prepareForRender();
        const int glyph = game->messageFont.findGlyph('V');
        ASSERT_GE(glyph, 0);
        EXPECT_EQ(game->messageFont.glyphSizes[glyph].x, fresh.glyphSizes[0].x);
        EXPECT_EQ(game->messageFont.glyphSizes[glyph].y, fresh.glyphSizes[0].y);
    }
}

// The count on the rocket is laid out again only when something it depends on changes: each new
// count shows at once, and the same count draws the same picture, after a resize too.
TEST_F(OverlayTest, SavedCountFollowsTheCount) {
    if (!fontAvailable())
        GTEST_SKIP() << "no display face in data/Cendrak (scripts/font makes it)";
    step(0.002f);
    coolMap();
    std::vector<std::vector<unsigned char>> shown;
    const uint32_t counts[] = {0, 7, 12, 7, 0};
    for (uint32_t count : counts) {
        game->nbSaved = count;
        drawOnly();
        shown.push_back(frame);
    }
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
    EXPECT_EQ(shown[1], shown[3]) << "7 again";
    EXPECT_EQ(shown[0], shown[4]) << "0 again";
    // A window of another width lays it out again in a box of that width: back at 1280, same picture.
    resize(1440, 810);
    drawOnly();
    game->nbSaved = 12;
    resize(1280, 720);
    drawOnly();
    EXPECT_EQ(frame, shown[2]);
}

// The glyphs of both sentences (é included) and the digits are in the atlases after the first frame.
TEST_F(OverlayTest, FontsHoldEveryGlyphTheGameDraws) {
    if (!fontAvailable())
        GTEST_SKIP() << "no display face in data/Cendrak (scripts/font makes it)";
    step();
    for (unsigned code : {'-', '0', '5', '9'})
        EXPECT_GE(game->digitsFont.findGlyph(code), 0) << (char)code;
    for (unsigned code : {0x56u, 0x41u, 0x45u, 0x79u, 0x7Au, 0x70u, 0x30u, 0x37u, 0xE9u}) // V A E y z p 0 7 é
        EXPECT_GE(game->messageFont.findGlyph(code), 0) << code;
    EXPECT_EQ(game->digitsFont.pixelSize, 30);
    EXPECT_EQ(game->messageFont.pixelSize, 36);
}

// Hovered cell: the selector. Markers: one image per value, none for NoMarker. Drawn with solid
// images so that a pixel tells which one is there.
TEST_F(OverlayTest, HighlightAndMarkers) {
    solid(game->selectorTexture, 255, 0, 255);
    const Rgb markerColours[5] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}};
    for (int m = 0; m < 5; m++)
        solid(game->markerTextures[m], markerColours[m].r, markerColours[m].g, markerColours[m].b);
    step(0.002f);
    coolMap();
    for (int m = 0; m <= 5; m++)
        game->markers[at(2 + m, 3)] = (Cendrak::Marker)m;
    game->hoveredCellIndex = (int)at(10, 6);
    game->pressedCellIndex = -1;
    drawOnly();
    for (int m = 0; m < 5; m++)
        EXPECT_EQ(mapPixel(2.0f + m, 3.0f), markerColours[m]) << "marker " << m;
    const Rgb noMarker = mapPixel(7.0f, 3.0f);
    for (const Rgb& colour : markerColours)
        EXPECT_NE(noMarker, colour);
    EXPECT_EQ(mapPixel(10.0f, 6.0f), (Rgb{255, 0, 255}));

    game->hoveredCellIndex = -1;
    drawOnly();
    EXPECT_NE(mapPixel(10.0f, 6.0f), (Rgb{255, 0, 255}));
}

// A press with the water bomber: the line's cells highlighted and the plane at its end, facing the
// drag; with the spray, an arrow facing the mouse; with the axe, the axe mark on the target.
TEST_F(OverlayTest, ToolPreviews) {
    solid(game->selectorTexture, 255, 0, 255);
    const Rgb planes[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}}; // left, right, up, down
    for (int i = 0; i < 4; i++) {
        solid(game->canadairTextures[i], planes[i].r, planes[i].g, planes[i].b);
        solid(game->markerTextures[1 + i], planes[i].r, planes[i].g, planes[i].b);
    }
    solid(game->markerTextures[Cendrak::Axe], 0, 255, 255);
    step(0.002f);
    coolMap();

    auto press = [&](int tool, vec2i start, vec2i end) {
        game->tool = tool;
        game->selectionStart = start;
        game->selectionEnd = end;
        game->pressedCellIndex = (int)at(start.x, start.y);
        game->hoveredCellIndex = -1;
    };
    const Rgb magenta = {255, 0, 255};

    press(0, {2, 3}, {4, 3});
    drawOnly();
    EXPECT_EQ(mapPixel(2.0f, 3.0f), magenta);
    EXPECT_EQ(mapPixel(3.0f, 3.0f), magenta);
    EXPECT_EQ(mapPixel(4.0f, 3.0f), planes[1]) << "facing right at the line's end";
    EXPECT_NE(mapPixel(5.0f, 3.0f), magenta);

    press(0, {6, 6}, {6, 4});
    drawOnly();
    EXPECT_EQ(mapPixel(6.0f, 5.0f), magenta);
    EXPECT_EQ(mapPixel(6.0f, 4.0f), planes[3]) << "facing down";

    // One cell: the plane faces the mouse from the cell's centre.
    struct Aim {
        vec2i offset; // mouse pixel from the cell's centre
        Rgb image;
    } const aims[] = {{{-40, 0}, planes[0]}, {{40, 3}, planes[1]}, {{0, 40}, planes[2]}, {{2, -40}, planes[3]}};
    for (const Aim& aim : aims) {
        press(0, {8, 3}, {8, 3});
        const vec2i centre = game->tileCenterToPixelPosition({8, 3});
        game->mousePixel = {centre.x + aim.offset.x, centre.y + aim.offset.y};
        drawOnly();
        EXPECT_EQ(mapPixel(8.0f, 3.0f), aim.image) << aim.offset.x << ", " << aim.offset.y;
        press(1, {8, 3}, {8, 3});
        game->sprayAiming = true;
        drawOnly();
        EXPECT_EQ(mapPixel(8.0f, 3.0f), aim.image) << "arrow " << aim.offset.x << ", " << aim.offset.y;
        game->sprayAiming = false;
    }

    // Diagonal: the upward image turned by 45 degrees, a diamond that leaves the cell's corners and
    // reaches beyond its sides.
    press(0, {8, 3}, {8, 3});
    const vec2i centre = game->tileCenterToPixelPosition({8, 3});
    game->mousePixel = {centre.x + 40, centre.y + 40};
    drawOnly();
    EXPECT_EQ(mapPixel(8.0f, 3.0f), planes[2]);
    EXPECT_NE(mapPixel(8.45f, 3.45f), planes[2]);
    EXPECT_EQ(mapPixel(8.6f, 3.0f), planes[2]);
    EXPECT_EQ(game->tileSprite.rotation.w, 1.0f) << "the rotation is restored after the preview";

    press(2, {9, 6}, {9, 6});
    game->axeAiming = true;
    drawOnly();
    EXPECT_EQ(mapPixel(9.0f, 6.0f), (Rgb{0, 255, 255}));
    game->axeAiming = false;
    drawOnly();
    EXPECT_NE(mapPixel(9.0f, 6.0f), (Rgb{0, 255, 255}));
}
