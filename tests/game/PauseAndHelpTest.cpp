// The pause the player sees and the help card: what the game asks of the frame loop (pause, resume,
// draw the paused picture again) for F1, H, Space and Escape, driven as the loop drives it: prepare
// while running, setPaused and pausedTurn while paused.
#include "tests/game/InputHarness.h"

namespace {

class PauseAndHelpTest : public PlayerTest {
protected:
    bool loopPaused = false;

    // One loop turn: a frame while running, a paused turn while paused; the game's requests are followed.
    void turn() {
        if (!loopPaused) {
            game->setPaused(false);
            frame();
            if (game->pauseWanted) {
                game->pauseWanted = false;
                loopPaused = true;
                game->setPaused(true);
            }
            return;
        }
        game->setPaused(true);
        game->pausedTurn();
        clearKeyTaps();
        if (game->resumeWanted) {
            game->resumeWanted = false;
            loopPaused = false;
            game->setPaused(false);
        }
    }
    void tap(Key k) {
        key(k, true);
        turn();
        key(k, false);
        turn();
    }
    void escape() {
        loopPaused = !loopPaused;
        game->setPaused(loopPaused);
    }
    // Whether the paused picture is due, and takes note that it was drawn.
    bool pictureDue() {
        const bool due = game->pausedPictureChanged;
        game->pausedPictureChanged = false;
        return due;
    }
};

} // namespace

TEST_F(PauseAndHelpTest, F1OrHShowsTheCardPausedAndHidesItResuming) {
    for (Key k : {Key::F1, Key::H}) {
        frames(20);
        const float time = game->gameTime;
        key(k, true);
        turn();
        EXPECT_TRUE(game->helpShown);
        EXPECT_TRUE(loopPaused) << "the card pauses the game";
        EXPECT_TRUE(pictureDue());
        key(k, false);
        for (int i = 0; i < 5; i++)
            turn();
        EXPECT_TRUE(game->helpShown) << "releasing the key keeps the card";
        EXPECT_FLOAT_EQ(game->gameTime, time + frameSeconds) << "the game stands still behind the card";
        EXPECT_FALSE(pictureDue()) << "nothing changed since";

        tap(k);
        EXPECT_FALSE(game->helpShown);
        EXPECT_FALSE(loopPaused) << "hiding the card it paused for resumes";
        EXPECT_GT(game->gameTime, time + frameSeconds);
    }
}

TEST_F(PauseAndHelpTest, TheCardOverAnEscapePauseLeavesThePauseWhenHidden) {
    frames(5);
    escape();
    EXPECT_TRUE(pictureDue()) << "pausing draws the paused picture";
    turn();
    EXPECT_FALSE(pictureDue()) << "a paused turn without a change draws nothing";
    tap(Key::F1);
    EXPECT_TRUE(game->helpShown);
    EXPECT_TRUE(pictureDue());
    tap(Key::H);
    EXPECT_FALSE(game->helpShown);
    EXPECT_TRUE(loopPaused) << "Escape paused it: still paused";
    EXPECT_TRUE(pictureDue());
}

TEST_F(PauseAndHelpTest, EscapeResumingFromTheCardHidesIt) {
    tap(Key::F1);
    ASSERT_TRUE(game->helpShown);
    escape();
    turn();
    EXPECT_FALSE(game->helpShown);
    EXPECT_FALSE(loopPaused);
}

TEST_F(PauseAndHelpTest, ResizeWhilePausedAsksForANewPicture) {
    escape();
    pictureDue();
    resize(800, 600);
    EXPECT_TRUE(pictureDue());
    escape();
    resize(1280, 720);
    EXPECT_FALSE(pictureDue()) << "running, every frame is drawn anyway";
}

TEST_F(PauseAndHelpTest, SpaceWhilePausedStartsANewGameOnceAndResumes) {
    frames(200);
    marker(3, 3) = Cendrak::ArrowUp;
    ASSERT_GT(game->nbBonshommes, 0u);
    for (bool withCard : {false, true}) {
        escape();
        if (withCard)
            tap(Key::F1);
        key(Key::Space, true);
        turn();
        EXPECT_FALSE(loopPaused) << "card " << withCard;
        EXPECT_FALSE(game->helpShown);
        EXPECT_EQ(game->nbBonshommes, 0u);
        EXPECT_EQ(marker(3, 3), Cendrak::NoMarker);
        frames(200); // Space still held: no second new game
        EXPECT_GT(game->nbBonshommes, 0u);
        key(Key::Space, false);
        turn();
        marker(3, 3) = Cendrak::ArrowUp;
    }
}

TEST_F(PauseAndHelpTest, ASpaceHeldIntoThePauseStartsNoGame) {
    key(Key::Space, true);
    turn(); // a new game, as today
    frames(200);
    escape();
    turn();
    turn();
    EXPECT_TRUE(loopPaused);
    EXPECT_GT(game->nbBonshommes, 0u);
}
