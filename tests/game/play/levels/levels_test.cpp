// The river (e_2) and winter (e_4) levels as a child plays them: a finger held to the right
// walks the Dino to the destination, food lies within the first screen, whatever a finger
// presses is tagged so that the press never walks the Dino, and the mechanisms on the way
// answer a finger.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/component_type.h"
#include "engine/core/scene.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "game/play/dino/dino.h"
#include "game/play/hills/stone_fall.h"
#include "game/play/items/food.h"
#include "game/play/level/meet.h"
#include "game/play/mechanisms/creatures.h"
#include "game/play/mechanisms/dan_gao.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

class LevelsTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        // placeDino: just above the ground, then time for the camera to catch up.
        dropY = 0;
        settleFrames = 120;
    }
    void startLevel(const std::string& level) {
        start(level);
        dino = findObjectOfType<Dino>();
    }
    // Screen x of the right edge, well right of the Dino wherever the camera follows it.
    static constexpr Vec2 kRight{620, 180};

    static bool heard(const char* clip) {
        AudioSource* s = App::GetMgrAudio()->FindAudio(clip);
        return s && s->isPlaying();
    }
};

void eachObject(GameObject* go, const std::function<void(GameObject*)>& f) {
    f(go);
    for (auto& c : go->children()) eachObject(c.get(), f);
}

// The winter level is played whole by its own scenario (e4_level_test.cpp).
TEST_F(LevelsTest, AFingerHeldRightWalksTheDinoToTheDestination) {
    for (const char* level : {"e_2"}) {
        SCOPED_TRACE(level);
        startLevel(level);
        Meet* meet = findObjectOfType<Meet>();
        ASSERT_NE(meet, nullptr);
        fingers().touchDown(kRight);
        EXPECT_TRUE(runUntil([&] { return meet->Begun(); }, 45))
            << "the Dino stopped at x " << (dino ? dino->transform().position().x : 0);
        fingers().touchUp();
        step();
    }
}

TEST_F(LevelsTest, FoodInTheFirstScreenAndEveryPressedThingTagged) {
    for (const char* level : {"e_2", "e_3", "e_4"}) {
        SCOPED_TRACE(level);
        startLevel(level);
        const float startX = dino->transform().position().x;
        const float halfView = Camera::main()->orthographicSize * 4.0f / 3;
        bool fed = false;
        for (Food* f : findObjectsOfType<Food>()) fed |= std::abs(f->transform().position().x - startX) < 2 * halfView;
        EXPECT_TRUE(fed) << "no food near the start";
        for (auto& root : engine->scenes().activeScene().roots())
            eachObject(root.get(), [](GameObject* go) {
                for (auto& c : go->components()) {
                    const ComponentType& t = c->componentType();
                    if (!t.findMessage("OnClick") && !t.findMessage("OnPress")) continue;
                    EXPECT_TRUE(go->tag() == "Prop" || go->tag() == "UI")
                        << go->name() << " answers a press but is tagged " << go->tag();
                }
            });
    }
}

// The flag's closing picture (a cheering Dino) waits unseen until the level ends: the child's
// Dino never walks into a twin standing there.
TEST_F(LevelsTest, TheFlagShowsNoSecondDinoBeforeTheLevelEnds) {
    for (const char* level : {"e_1", "e_2", "e_3", "e_4"}) {
        SCOPED_TRACE(level);
        startLevel(level);
        Meet* meet = findObjectOfType<Meet>();
        ASSERT_NE(meet, nullptr);
        auto* picture = meet->getComponent<SpriteRenderer>();
        ASSERT_NE(picture, nullptr);
        int shown = -1;
        for (int frame = 0; frame < 120 && shown < 0; ++frame) {
            if (picture->color.a > 0) shown = frame;
            step();
        }
        EXPECT_EQ(shown, -1) << "drawn with alpha " << picture->color.a << " from frame " << shown;
    }
}

// What the walk to the destination meets on the river level: each thing answers the Dino going
// by (or being on screen) without holding the walk up.
TEST_F(LevelsTest, RiverWalkMeetsTheStoneTheTreeAndTheAnimalsOnTheWay) {
    startLevel("e_2");
    Meet* meet = findObjectOfType<Meet>();
    RollStone* stone = findObjectOfType<RollStone>();
    Crocodile* croc = findObjectOfType<Crocodile>();
    Crab* crab = findObjectOfType<Crab>();
    ASSERT_TRUE(meet && stone && croc && crab);
    GameObject* water = obj("River");
    ASSERT_NE(water, nullptr);
    const Vec3 river = water->transform().position();  // the river's centre; its surface lies above
    struct Meeting {
        const char* what;
        std::function<bool()> met;
        bool seen = false;
    };
    Meeting meetings[] = {
        {"the stone rolled into the river",
         [&] {
             Vec3 p = stone->transform().position();
             return !stone->getComponent<Rigidbody2D>()->freezeRotation() && p.x > river.x - 8 && p.y < river.y;
         }},
        {"the tree creaked at the Dino's bump", [] { return heard("wood_rotate"); }},
        {"the crocodile opened its jaw", [&] { return croc->IsOpen(); }},
        {"the crab came out as the Dino passed", [&] { return crab->State() != Crab::CrabState::Wait; }},
        {"the bee hummed on screen", [] { return heard("dragonfly_loop"); }},
        {"the big dinosaur roared", [] { return heard("big_dinosaur"); }},
    };
    fingers().touchDown(kRight);
    const bool arrived = runUntil(
        [&] {
            for (Meeting& m : meetings) m.seen |= m.met();
            return meet->Begun();
        },
        45);
    fingers().touchUp();
    ASSERT_TRUE(arrived) << "the Dino stopped at x " << dino->transform().position().x;
    for (const Meeting& m : meetings) EXPECT_TRUE(m.seen) << m.what;
}

// A tap on a river thing that answers a finger: it reacts, and the tap never walks the Dino.
struct RiverTapCase {
    const char* name;
    const char* object;
    float dinoX;  // where the Dino stands, clear of the thing's zone, with the thing on screen
    std::function<bool(GameObject*)> reacted;
    std::function<bool(GameObject*)> thenSettles;  // optional: then holds for 2 s in a row, within 8 s
};
class RiverTapTest : public LevelsTest, public ::testing::WithParamInterface<RiverTapCase> {};

TEST_P(RiverTapTest, ATapMakesItReactAndNeverWalksTheDino) {
    const RiverTapCase& c = GetParam();
    startLevel("e_2");
    GameObject* thing = obj(c.object);
    ASSERT_NE(thing, nullptr);
    placeDino(c.dinoX);
    ASSERT_FALSE(c.reacted(thing)) << "reacted before the tap";
    tap(thing);
    EXPECT_TRUE(runUntil([&] { return c.reacted(thing); }, 1)) << "no reaction to the tap";
    EXPECT_NE(dino->GetState(), Dino::State::Walk) << "the tap walked the Dino";
    step(30);
    EXPECT_NE(dino->GetState(), Dino::State::Walk) << "the tap walked the Dino";
    if (!c.thenSettles) return;
    int held = 0;
    EXPECT_TRUE(runUntil([&] { return (held = c.thenSettles(thing) ? held + 1 : 0) >= 120; }, 8)) << "never settled";
}

INSTANTIATE_TEST_SUITE_P(
    River, RiverTapTest,
    ::testing::Values(RiverTapCase{
                          "CrabComesOutAndWalks", "Crab", 32,
                          [](GameObject* g) { return g->getComponent<Animator>()->isName("Appear"); },
                          [](GameObject* g) { return g->getComponent<Crab>()->State() == Crab::CrabState::Walk; }},
                      RiverTapCase{"FruitFallsAndFloats", "Fruit", 3,
                                   [](GameObject* g) { return !g->getComponent<HingeJoint2D>()->enabled(); },
                                   // Down on the river and floating there, far above the bed 3 units below the surface.
                                   [](GameObject* g) {
                                       const float y = g->transform().position().y;
                                       return y < -2.5f && y > -3.8f;
                                   }}),
    [](const auto& p) { return std::string(p.param.name); });

// Let go over the dry edge of a bed beside its mud or water (where a child may drop it, upright
// or tilted), the Dino lands: the banks' ground reaches down to the mud and the water, so every
// bed it can lie on lies under their triggers.
TEST_F(LevelsTest, DroppedOnTheEdgeOfAMudOrWaterBedTheDinoLands) {
    struct Edge {
        const char* level;
        float x, tilt;
    };
    for (const Edge e : {Edge{"e_1", 17.9f, 0}, Edge{"e_1", 30.7f, -13}, Edge{"e_4", 25.6f, 13}}) {
        SCOPED_TRACE(std::string(e.level) + " at x " + std::to_string(e.x));
        startLevel(e.level);
        dino->transform().setEulerAngles({0, 0, e.tilt});
        placeDino(e.x);
    }
}

TEST_F(LevelsTest, WinterCakeMachineMakesACakeAtATapAndFeedsItAtTheNext) {
    startLevel("e_4");
    DanGao* machine = findObjectOfType<DanGao>();
    ASSERT_NE(machine, nullptr);
    GameObject* button = obj("Play Button");
    const Dino::State before = dino->GetState();
    tap(button);
    ASSERT_EQ(machine->Cakes().size(), 1u);
    EXPECT_EQ(dino->GetState(), before) << "the press on the button never walks the Dino";
    stepSeconds(1.2);
    tap(button);
    EXPECT_TRUE(runUntil([&] { return machine->Cakes().empty(); }, 15)) << "the Dino never ate the cake";
}

}  // namespace
