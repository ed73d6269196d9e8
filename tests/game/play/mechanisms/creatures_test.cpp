// The level animals: the squirrel's fetch-run-put round, the crab's walk and duck, the snake's
// and the dragonfly's wandering, the crocodile's jaw and the animals that only react.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "engine/ui/tweens.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "game/play/mechanisms/creatures.h"
#include "tests/support/mechanism_fixture.h"
#include "tests/support/test_assets.h"

using namespace dt;

namespace {
// Every state the animals play; "Appear" calls AE_Run at its end, the fetch calls Run only in
// the controller "Animations/Test/Fetching".
std::string controller(bool runEvent) {
    // The event sits at the very end of the half-second clip, so with runEvent the Run call comes
    // about 30 frames after "Get" starts; without it the clip simply ends and nothing calls Run.
    std::string get = runEvent
                          ? R"({"name": "Get", "clip": {"length": 0.5, "events": [{"time": 0.5, "function": "Run"}]}})"
                          : R"({"name": "Get", "clip": {"length": 0.5}})";
    // "Get" goes last because it is the one state that varies: the literal ends in a comma, so a
    // state has to follow it or the JSON breaks. "Appear" and "Put" carry their events in both
    // controllers.
    return R"({"defaultState": "Idle", "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Wait"}, {"name": "Run"},
      {"name": "Disappear"}, {"name": "Open"}, {"name": "Close"},
      {"name": "Appear", "clip": {"length": 0.5, "events": [{"time": 0.5, "function": "AE_Run"}]}},
      {"name": "Put", "clip": {"length": 0.5, "events": [{"time": 0.5, "function": "Idle"}]}}, )" +
           get + "]}";
}

// An animal object: sprite, animator and the component with its fields.
std::string animal(const char* name, const char* type, float x, float y, const std::string& fields = "{}",
                   const char* ctrl = "Animations/Test/Fetching") {
    // The text is pasted together without escaping, so fields must itself be a JSON object and
    // ctrl a controller path without ".json". No comma follows the object; a scene with more
    // objects adds the separators itself.
    return std::string(R"({"name": ")") + name + R"(", "tag": "Prop", "position": [)" + std::to_string(x) + ", " +
           std::to_string(y) + R"(, 0], "components": [
        {"type": "SpriteRenderer", "fields": {"sprite": "Sprites/meadow/stone_1"}},
        {"type": "BoxCollider2D", "fields": {"isTrigger": true}},
        {"type": "Animator", "fields": {"controller": ")" +
           ctrl + R"("}},
        {"type": ")" +
           type + R"(", "fields": )" + fields + "}]}";
}
// The id serves as both name and id, so another object's {"ref": id} field finds this trigger. It
// measures 2 by 2 units, which makes x = -6 well outside a zone placed at 0.
std::string zone(const char* id, float x, float y) {
    return std::string(R"({"name": ")") + id + R"(", "id": ")" + id + R"(", "position": [)" + std::to_string(x) + ", " +
           std::to_string(y) +
           R"(, 0], "components": [{"type": "BoxCollider2D", "fields": {"size": [2, 2], "isTrigger": true}}]})";
}

// A crab at the start of a 15-unit path, with its trigger 3 units to its left.
std::string crabScene() {
    // The crab and its path are tied together only by the string "crab path", which must be the
    // same in _PathName and pathName. The crab stands on the path's first node, so its x is also
    // the distance it has walked.
    return animal("Crab", "Crab", 0, 1, R"({"_Tri": {"ref": "crabzone"}, "_PathName": "crab path"})") + ",\n" +
           zone("crabzone", -3, 1) + ",\n" +
           R"({"name": "Path", "components": [{"type": "TweenPath", "fields": {"pathName": "crab path", "nodes": [[0, 1], [15, 1]]}}]})";
}

class CreatureTest : public MechanismTest {
protected:
    // Both controllers are written before a test loads its level, because the scenes refer to them
    // by path.
    void SetUp() override {
        MechanismTest::SetUp();
        assets.write("Animations/Test/Fetching.json", controller(true));
        assets.write("Animations/Test/Still.json", controller(false));
    }
    Animator* anim(const char* name) const { return comp<Animator>(name); }
    // Leaves the Dino in the Drag state at the new place. The two frames let the physics notice
    // the trigger being entered or left and the animal react, so callers can check right after the
    // call.
    void dinoTo(float x, float y) {
        dino->SetState(Dino::State::Drag);
        dino->transform().setPosition({x, y, 0});
        step(2);
    }
    // False means either stopped or not found at all, so a false result says little unless the
    // same clip was seen playing earlier.
    bool playing(const char* clip) const {
        AudioSource* s = App::GetMgrAudio()->FindAudio(clip);
        return s && s->isPlaying();
    }
    test::TestAssets assets;
};
}  // namespace

TEST_F(CreatureTest, TheSquirrelFetchesRunsWithinItsRangeAndPutsBack) {
    // The range is one unit to the left and two to the right of the start: from x = 2 the squirrel
    // may run between 1 and 4.
    loadLevel(animal("Squirrel", "Squirrel", 2, 1, R"({"_Range": [1, 2]})"));
    auto* sq = comp<Squirrel>("Squirrel");
    GameObject* g = sq->gameObject();
    sq->OnPress(true);
    EXPECT_EQ(sq->State(), Squirrel::SquirrelState::Get);
    EXPECT_TRUE(anim("Squirrel")->isName("Get"));
    EXPECT_TRUE(stepUntil([&] { return sq->State() == Squirrel::SquirrelState::Run; }, 40))
        << "the fetch's end starts the run";
    EXPECT_TRUE(playing("squirrel_move"));
    sq->OnPress(true);
    EXPECT_EQ(sq->State(), Squirrel::SquirrelState::Run) << "a tap while it runs does nothing";

    // Both extremes start far outside the reachable stretch, so the first frame's position
    // replaces them.
    float minX = 100, maxX = -100;
    bool turnedRight = false;
    ASSERT_TRUE(stepUntil(
        [&] {
            float x = g->transform().position().x;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            // A negative x scale faces right. One such frame while running right is enough, as the
            // flag stays set once it is true.
            if (sq->Direction() > 0) turnedRight = turnedRight || g->transform().localScale().x < 0;
            return sq->State() == Squirrel::SquirrelState::Put;
        },
        6 * 60 + 5))
        << "puts back within 6 s";
    EXPECT_TRUE(turnedRight) << "faces right while running right";
    // The left end must actually be reached, to within 0.1; on the right the run only has to pass
    // the start and stay below 4.1.
    EXPECT_NEAR(minX, 2 - 1, 0.1f);
    EXPECT_GT(maxX, 2.0f);
    EXPECT_LT(maxX, 2 + 2 + 0.1f);
    EXPECT_FALSE(playing("squirrel_move"));
    EXPECT_TRUE(stepUntil([&] { return sq->State() == Squirrel::SquirrelState::Idle; }, 40))
        << "the put's end rests it";
}

TEST_F(CreatureTest, ASquirrelWithoutTheRunEventStillPutsBackAndNeverMoves) {
    loadLevel(animal("Squirrel", "Squirrel", 2, 1, R"({"_Range": [1, 2]})", "Animations/Test/Still"));
    auto* sq = comp<Squirrel>("Squirrel");
    // Nobody taps: the random tick comes within 15 s.
    ASSERT_TRUE(stepUntil([&] { return sq->State() == Squirrel::SquirrelState::Get; }, 15 * 60 + 5));
    const float x = sq->transform().position().x;
    // Time is taken when the fetch is first seen, so the wait for the put is measured from there:
    // at least 3 s, less about one frame of tolerance.
    const float got = Time::time();
    ASSERT_TRUE(stepUntil([&] { return sq->State() == Squirrel::SquirrelState::Put; }, 6 * 60 + 5));
    EXPECT_GE(Time::time() - got, 3.0f - 0.02f);
    EXPECT_FLOAT_EQ(sq->transform().position().x, x);
}

TEST_F(CreatureTest, TheCrabComesOutWalksItsPathDucksWhenTappedAndGoesOnWhereItPaused) {
    loadLevel(crabScene(), -9);
    auto* crab = comp<Crab>("Crab");
    GameObject* g = crab->gameObject();
    crab->OnClick();
    EXPECT_EQ(crab->State(), Crab::CrabState::Wait) << "tapped while it waits it only comes out";
    // This second tap falls in the half second of "Appear". The state turns to Walk only when
    // AE_Run fires at that clip's end, which 40 frames cover.
    crab->OnClick();
    ASSERT_TRUE(stepUntil([&] { return crab->State() == Crab::CrabState::Walk; }, 40));
    EXPECT_TRUE(playing("cartoon_accent"));
    step(60);
    const float walked = g->transform().position().x;
    EXPECT_NEAR(walked, 1.0f, 0.15f) << "15 units in 15 s";

    crab->OnClick();
    EXPECT_EQ(crab->State(), Crab::CrabState::Hide);
    EXPECT_TRUE(anim("Crab")->isName("Disappear"));
    EXPECT_FALSE(playing("cartoon_accent"));
    crab->OnClick();  // tapped while hidden: nothing
    // 50 frames are about 0.83 s, still short of the 1 s after which the crab returns, so it must
    // be hidden and unmoved here.
    step(50);
    EXPECT_EQ(crab->State(), Crab::CrabState::Hide);
    EXPECT_FLOAT_EQ(g->transform().position().x, walked) << "paused";
    ASSERT_TRUE(stepUntil([&] { return crab->State() == Crab::CrabState::Walk; }, 60)) << "back 1 s after ducking";
    step(60);
    // Had the walk's clock run on while the crab was hidden, it would have jumped about a unit
    // further than this allows.
    EXPECT_NEAR(g->transform().position().x, walked + 1.0f, 0.15f) << "goes on where it paused";

    // The Dino passing during the walk changes nothing.
    anim("Crab")->play("Walk");
    // This is the zone that brings out a waiting crab. "Walk" was just played by hand, so a
    // restart of "Appear" would show in the next check.
    dinoTo(-3, 1.2f);
    EXPECT_TRUE(anim("Crab")->isName("Walk"));
    ASSERT_TRUE(stepUntil([&] { return crab->State() == Crab::CrabState::Wait; }, 15 * 60))
        << "waits at the path's end";
    EXPECT_NEAR(g->transform().position().x, 15.0f, 0.01f);
    EXPECT_TRUE(anim("Crab")->isName("Wait"));
}

TEST_F(CreatureTest, TheDinoNearAWaitingCrabBringsItOut) {
    loadLevel(crabScene(), -9);
    auto* crab = comp<Crab>("Crab");
    // No tap is sent here: entering the zone alone starts "Appear", and its closing event starts
    // the walk.
    dinoTo(-3, 1.2f);
    EXPECT_TRUE(anim("Crab")->isName("Appear"));
    EXPECT_TRUE(stepUntil([&] { return crab->State() == Crab::CrabState::Walk; }, 40));
}

TEST_F(CreatureTest, TheSnakeWandersAroundItsStartHoweverFarItWent) {
    loadLevel(animal("Snake", "Snake", 3, 0.5f));
    auto* snake = comp<Snake>("Snake");
    GameObject* g = snake->gameObject();
    // The distance is measured from the first position, x = 3, and not from the last stop. If each
    // wander were counted from where the snake stands, 25 rounds could add up and carry it out of
    // range.
    for (int i = 0; i < 25; ++i) {
        snake->Wander();
        EXPECT_TRUE(anim("Snake")->isName("Walk"));
        const bool right = g->transform().localScale().x < 0;
        const float from = g->transform().position().x;
        step(40);
        const float x = g->transform().position().x;
        EXPECT_LE(std::fabs(x - 3), Snake::kWanderRange + 0.01f);
        // Moves of 0.1 or less are left out, since they are too short to tell a direction from.
        if (std::fabs(x - from) > 0.1f) {
            EXPECT_EQ(x > from, right) << "faces where it goes";
        }
        EXPECT_FLOAT_EQ(std::fabs(g->transform().localScale().x), Snake::kScale);
    }
    // Two frames in, the new move has barely begun, so a count of zero after the press shows that
    // it was cut short.
    snake->Wander();
    step(2);
    snake->OnPress(true);
    EXPECT_EQ(Tween::count(g), 0) << "a press stops it";
    EXPECT_TRUE(anim("Snake")->isName("Idle"));
}

TEST_F(CreatureTest, AnOffScreenDragonflyStaysButFliesOnceItComesIntoView) {
    loadLevel(animal("Dragonfly", "Dragonfly", 40, 3));
    GameObject* g = obj("Dragonfly");
    step(4 * 60);
    EXPECT_FLOAT_EQ(g->transform().position().x, 40) << "no flight off screen";
    EXPECT_EQ(Tween::count(g), 0);
    // Only the object is moved, not its start: the flight must still end up around x = 40, between
    // 25 and 55, and not around 2.
    g->transform().setPosition({2, 3, 0});
    step(2);
    EXPECT_EQ(Tween::count(g), 1) << "comes into view and flies";
    step(5 * 60);
    Vec3 p = g->transform().position();
    EXPECT_LE(std::fabs(p.x - 40), 15.01f) << "around its start";
    EXPECT_LE(std::fabs(p.y - 3), 5.01f);
}

TEST_F(CreatureTest, TheCrocodileOpensOnceUntilItsHeadHasLeftTheScreen) {
    loadLevel(R"({"name": "Crocodile", "position": [4, 0.5, 0], "components": [{"type": "Crocodile", "fields":
                  {"_Head": {"ref": "head"}, "_Collider": {"ref": "jaw"}, "_Range": {"ref": "range"}}}], "children": [
                  {"name": "Head", "id": "head", "components": [
                     {"type": "SpriteRenderer", "fields": {"sprite": "Sprites/meadow/stone_1"}},
                     {"type": "Animator", "fields": {"controller": "Animations/Test/Fetching"}}]},
                  {"name": "Jaw", "id": "jaw", "components": [{"type": "BoxCollider2D"},
                     {"type": "UITweenRotation", "fields": {"from": [0, 0, 0], "to": [0, 0, 30], "duration": 0.2}}]}]},)" +
              zone("range", 0, 1));
    auto* croc = comp<Crocodile>("Crocodile");
    GameObject* jaw = obj("Jaw");
    // The jaw's tween lasts 0.2 s, or 12 frames, so 20 frames would reveal one that started by
    // itself on loading.
    step(20);
    EXPECT_FLOAT_EQ(jaw->transform().localEulerAngles().z, 0) << "starts closed";
    dinoTo(0, 1.2f);
    EXPECT_TRUE(croc->IsOpen());
    EXPECT_TRUE(anim("Head")->isName("Open"));
    step(20);
    EXPECT_NEAR(jaw->transform().localEulerAngles().z, 30, 0.1f);

    // "Idle" is forced so that a second "Open" could be told from the first. The Dino then leaves
    // the zone and comes back, which makes a fresh entry.
    anim("Head")->play("Idle");
    dinoTo(-6, 1.2f);
    dinoTo(0, 1.2f);
    EXPECT_TRUE(anim("Head")->isName("Idle")) << "no second opening while the head is on screen";

    // The head is a child, so moving the root takes it off the screen too. The crocodile is
    // brought back before the Dino enters again.
    croc->transform().setPosition({60, 0.5f, 0});
    step(2);
    EXPECT_FALSE(croc->IsOpen());
    EXPECT_TRUE(anim("Head")->isName("Close"));
    croc->transform().setPosition({4, 0.5f, 0});
    dinoTo(-6, 1.2f);
    dinoTo(0, 1.2f);
    EXPECT_TRUE(anim("Head")->isName("Open")) << "opens again after the head was off screen";
}

namespace {
// One row per animal: its type, the field that takes its zone, and the message by which a tap
// reaches it.
struct ReactCase {
    const char* type;
    const char* zoneField;  // nullptr: no zone
    const char* tapMessage;
};
class ReactingCreatureTest : public CreatureTest, public ::testing::WithParamInterface<ReactCase> {};
}  // namespace

TEST_P(ReactingCreatureTest, ItReactsToTheDinoInItsZoneAndToATap) {
    const ReactCase& c = GetParam();
    std::string fields = c.zoneField ? std::string(R"({")") + c.zoneField + R"(": {"ref": "zone"}})" : "{}";
    // The zone and the ball are in the scene for each animal, even one with no field to refer to
    // the zone.
    loadLevel(
        animal("Animal", c.type, 4, 1, fields) + ",\n" + zone("zone", 0, 1) + ",\n" +
        R"({"name": "Ball", "position": [0, 5, 0], "components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D"}]})");
    Animator* a = anim("Animal");
    a->play("Walk");
    step(60);  // the ball falls through the zone
    EXPECT_TRUE(a->isName("Walk")) << "only the Dino counts";
    if (c.zoneField) {
        dinoTo(0, 1.2f);
        EXPECT_TRUE(a->isName("Idle"));
        a->play("Walk");
    }
    if (std::string(c.tapMessage) == "OnPress") {
        // A press message carries a bool, and the release is sent first, while "Walk" still plays,
        // so a reaction to it would be seen.
        obj("Animal")->sendMessage("OnPress", false);
        EXPECT_TRUE(a->isName("Walk")) << "a release does nothing";
        obj("Animal")->sendMessage("OnPress", true);
    } else {
        obj("Animal")->sendMessage("OnClick");
    }
    EXPECT_TRUE(a->isName("Idle"));
}

// The type also names the test case, so it must be unique in this list and valid in a test name.
INSTANTIATE_TEST_SUITE_P(Animals, ReactingCreatureTest,
                         ::testing::Values(ReactCase{"Spider", "_Tri", "OnClick"},
                                           ReactCase{"Mouse", "m_Tri", "OnPress"},
                                           ReactCase{"Chameleon", "_Tri", "OnClick"},
                                           ReactCase{"EatFlower", nullptr, "OnPress"}),
                         [](const auto& p) { return std::string(p.param.type); });

TEST_F(CreatureTest, TheCabriteHumsOnlyWhileOnScreen) {
    loadLevel(animal("Cabrite", "Cabrite", 2, 2));
    EXPECT_TRUE(playing("dragonfly_loop"));
    // The hum was playing just before this, so silence after the move means it was stopped.
    obj("Cabrite")->transform().setPosition({60, 2, 0});
    step(2);
    EXPECT_FALSE(playing("dragonfly_loop"));
}
