// The first arrivals of a new game, pinned to lanes and paces worked out by hand from the game
// generator's definition, so that a change to the generator, its seed, the order of its draws or the
// way a walker's own generator is seeded shows up here, not only as two games that still agree.
//
// Generator step on (s0, s1), all 16-bit: r = s0 + s1 (not reduced); t = s0 ^ s1;
// s0' = rotl(s0, 6) ^ t ^ (t << 4 truncated); s1' = rotl(t, 9).
//
// A new game seeds (1986, 0) and draws once per cell of the left, then the right column, bottom to
// top (a cell burns when r mod 3 != 0). The state after each of those 20 draws, with r mod 3:
//   (35683,33807) 0  (8526,55326) 1   (16344,41458) 0  (35461,21820) 1  (34123,29631) 2
//   (52053,59885) 1  (56394,28741) 2  (32328,8024) 1   (57871,8386) 2   (28133,39813) 2
//   (59707,49644) 2  (60253,44625) 1  (49846,6282) 1   (54348,31156) 1  (24909,61787) 1
//   (49710,11552) 2  (37982,7646) 2   (1573,275) 1     (64791,27662) 0  (50550,13090) 2
// (left column: rows 0 and 2 stay cold; right column: row 8 does, as the built-in map shows).
//
// Each arrival then draws r from the game generator and seeds the walker's own with
// (r mod 65536, r div 65536); its first draw r1 gives the lane r1 mod 255 - 127, its second r2 the
// pace r2 mod 80 + 120 ticks per cell.
//
// 1st, tick 18. Game (50550,13090): r = 63640; t = 63060, rotl(50550,6) = 23985, t<<4 = 25920
//   -> game (52901,43500). Walker (63640,0): r1 = 63640 = 249*255 + 145, lane 145 - 127 = 18;
//   t = 63640, rotl(63640,6) = 9790, t<<4 = 35200 -> (22310,12785): r2 = 35095 = 438*80 + 55, pace 175.
// 2nd, tick 36. Game (52901,43500): r = 96401; t = 26441, rotl = 43379, t<<4 = 29840
//   -> game (47786,37582). Walker (30865,1): r1 = 30866 = 121*255 + 11, lane -116;
//   t = 30864, rotl(30865,6) = 9310, t<<4 = 35072 -> (54734,8433): r2 = 63167 = 789*80 + 47, pace 167.
// 3rd, tick 54. Game (47786,37582): r = 85368; t = 10340, rotl = 43694, t<<4 = 34368
//   -> game (1162,51280). Walker (19832,1): r1 = 19833 = 77*255 + 198, lane 71;
//   t = 19833, rotl(19832,6) = 24083, t<<4 = 55184 -> (50426,62106): r2 = 112532 = 1406*80 + 52, pace 172.
#include "tests/game/GameFixture.h"

#include <iterator>

namespace {

struct Arrival {
    int tick;
    int lane;
    int pace;
};

constexpr Arrival firstArrivals[] = {{18, 18, 175}, {36, -116, 167}, {54, 71, 172}};

class ArrivalSequenceTest : public GameTest {
protected:
    // Runs the new game to each arrival and checks who came.
    void expectFirstArrivals() {
        int tick = 0;
        for (unsigned n = 0; n < std::size(firstArrivals); n++) {
            const Arrival& a = firstArrivals[n];
            ticks(a.tick - 1 - tick);
            ASSERT_EQ(game->nbBonshommes, n) << "before tick " << a.tick;
            ticks(1);
            tick = a.tick;
            ASSERT_EQ(game->nbBonshommes, n + 1) << "at tick " << a.tick;
            const Cendrak::Bonhomme& b = game->bonshommes[n];
            EXPECT_EQ(b.lateralOffset, a.lane) << "arrival " << n + 1;
            EXPECT_EQ(b.cellStartPosition.x, a.lane) << "arrival " << n + 1;
            EXPECT_EQ(b.cellStartPosition.y, 127) << "arrival " << n + 1;
            EXPECT_FLOAT_EQ(b.displayPosition.x, 5.0f + a.lane / 255.0f) << "arrival " << n + 1;
            EXPECT_EQ(b.ticksPerCell, a.pace) << "arrival " << n + 1;
            EXPECT_EQ(b.ticksForCell, a.pace) << "arrival " << n + 1;
        }
        // The game generator after the third arrival.
        EXPECT_EQ(game->randomState.s0, 1162);
        EXPECT_EQ(game->randomState.s1, 51280);
    }
};

TEST_F(ArrivalSequenceTest, FirstArrivalsOfTheFirstGame) { expectFirstArrivals(); }

TEST_F(ArrivalSequenceTest, FirstArrivalsAfterANewGameMidway) {
    ticks(1000); // arrivals, walking and fire have used the generators
    game->reset();
    expectFirstArrivals();
}

} // namespace
