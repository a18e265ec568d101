#pragma once
// A game object after start-up, with helpers to read and shape the map. Tests run without a sound
// engine, so every voice call is skipped.
#include "game/Cendrak.h"

#include <gtest/gtest.h>

#include <memory>

class GameTest : public ::testing::Test {
protected:
    std::unique_ptr<Cendrak> game = std::make_unique<Cendrak>();

    void SetUp() override { ASSERT_TRUE(game->init()); }

    unsigned at(int x, int y) const { return game->cellIndex({x, y}); }
    int& temperature(int x, int y) { return game->temperatures[at(x, y)]; }
    Cendrak::TileType& tile(int x, int y) { return game->tiles[at(x, y)]; }
    Cendrak::Marker& marker(int x, int y) { return game->markers[at(x, y)]; }

    // Puts every fire out, so a test decides alone what burns.
    void coolMap() {
        for (unsigned i = 0; i < game->mapWidth * game->mapHeight; i++)
            game->temperatures[i] = Cendrak::coldTemperature;
    }

    void computeScores() {
        game->setMapScores(game->launchPadScores, game->launchPadPosition);
        game->setMapScoresForMarker(game->axeScores, Cendrak::Axe);
    }

    void ticks(int count) {
        for (int i = 0; i < count; i++)
            game->simulateTick();
    }

    int inhabitantsCounted() const {
        int total = 0;
        for (unsigned i = 0; i < game->mapWidth * game->mapHeight; i++)
            total += game->bonshommesPerCell[i];
        return total;
    }

    // Where a walker heading `direction` on lane `lane` enters a cell, in 1/255 of a cell.
    static vec2i entry(vec2i direction, int lane) {
        if (direction.x == 1)
            return {-127, lane};
        if (direction.x == -1)
            return {127, -lane};
        if (direction.y == 1)
            return {-lane, -127};
        return {lane, 127};
    }

    // A walker in `cell` heading `direction`, entered straight in that direction on lane `lane`.
    Cendrak::Bonhomme walker(vec2i cell, vec2i direction, int lane, int pace) const {
        Cendrak::Bonhomme b = {};
        b.cell = cell;
        b.direction = b.previousDirection = direction;
        b.lateralOffset = (int8_t)lane;
        b.cellStartPosition = entry(direction, lane);
        b.ticksPerCell = b.ticksForCell = pace;
        b.randomState = {1, 2};
        return b;
    }
};
