// Props: the balloon's drift and pop, the one-time props, the ball's bump sound, drifting
// clouds and the props of particular levels.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "engine/ui/tweens.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "game/play/level/collider2d_event.h"
#include "game/play/mechanisms/props.h"
#include "tests/support/mechanism_fixture.h"

using namespace dt;

namespace {
// Loads small props one level at a time and triggers them by moving the Dino, sending click
// messages or handing over made-up contacts, then checks sounds, animation and physics state. The
// helpers cover the two recurring needs: bringing the Dino into a trigger or a contact, and
// finding the audio sources that one-shot sounds leave in the scene. Many tests repeat a trigger
// on purpose, because a prop that acts once must stay quiet the second time. Others put the same
// prop off screen and on screen, where its behaviour differs.
class PropsTest : public MechanismTest {
protected:
    void dinoTo(float x, float y) {
        dino->SetState(Dino::State::Drag);
        dino->transform().setPosition({x, y, 0});
        // The new position takes effect in the stepped frames, which give the physics time to
        // report zones entered or left.
        step(2);
    }
    // A bump by the Dino as the contact dispatch hands it over.
    Collision2D bumpByDino() const {
        // Just the object and its collider are filled in, so this contact suits handlers that ask
        // who bumped them, not how hard.
        Collision2D c;
        c.gameObject = dino->gameObject();
        c.collider = dino->getComponent<Collider2D>();
        return c;
    }
    std::vector<AudioSource*> oneShots(const std::string& clip) const {
        std::vector<AudioSource*> out;
        // Without the root object no one-shot sound has been played, and the result is an empty
        // list.
        if (GameObject* r = findGameObject("MultAudio Root"))
            for (auto& c : r->children())
                if (c->name() == "MultAudio:" + clip) out.push_back(c->getComponent<AudioSource>());
        return out;
    }
};
}  // namespace

TEST_F(PropsTest, ABalloonDriftsOnlyOnScreenAndPopsOnceWhenTheDinoTouchesIt) {
    loadLevel(R"({"template": "Prefabs/Meadow/Balloon", "position": [40, 3, 0]})", -6);
    GameObject* g = obj("Balloon");
    auto* balloon = g->getComponent<Balloon>();
    step(4 * 60);
    EXPECT_FALSE(g->getComponent<UITweenPosition>()) << "no drift off screen";
    g->transform().setPosition({0, 3, 0});
    step(2);
    // Seen: it drifts at once, around where it started.
    UITweenPosition* drift = g->getComponent<UITweenPosition>();
    ASSERT_TRUE(drift);
    // The target stays within 1 of the loaded position (40, 3), not of x 0 where the balloon was
    // just put.
    EXPECT_LE(std::fabs(drift->to.x - 40), 1.0f);
    EXPECT_LE(std::fabs(drift->to.y - 3), 1.0f);

    // The drift has already begun pulling towards x 40, so the balloon is put back before the Dino
    // comes to it.
    g->transform().setPosition({0, 3, 0});
    Weak<GameObject> w(g);
    dinoTo(0, 2);
    EXPECT_TRUE(balloon->Popped());
    EXPECT_EQ(sounds("ballon_break"), 1);
    EXPECT_FALSE(obj("Tail"));
    EXPECT_TRUE(obj("Pop")) << "the pop shows";
    EXPECT_FALSE(g->getComponent<SpriteRenderer>()->enabled());
    EXPECT_FALSE(g->getComponent<Collider2D>()->enabled());
    // The zone has no enter handlers left, so walking in again cannot start a second pop.
    EXPECT_TRUE(obj("Balloon Zone")->getComponent<Collider2DEvent>()->Event_TriggerEnter2D.empty());
    // Leaving and coming back makes a fresh zone entry, and the click tries the other way to pop
    // it.
    dinoTo(-6, 2);
    dinoTo(0, 2);
    g->sendMessage("OnClick");
    EXPECT_EQ(sounds("ballon_break"), 1) << "pops once";
    // The moves above took 6 frames after the pop's own steps began, so with these 60 the
    // one-second removal is past.
    step(60);
    EXPECT_FALSE(w) << "gone 1 s after the pop";
}

TEST_F(PropsTest, OneTimePropsActOnTheirFirstTriggerOnly) {
    loadLevel(R"({"template": "Prefabs/Winter/Firework", "position": [0, 1.5, 0]},
                 {"template": "Prefabs/Meadow/Flower", "position": [4, 0.6, 0]},
                 {"name": "Fruit", "position": [8, 4, 0], "components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D"},
                   {"type": "HingeJoint2D"}, {"type": "Fruit"}]},
                 {"name": "Pond", "tag": "Water", "position": [20, 1, 0], "components": [{"type": "BoxCollider2D", "fields": {"isTrigger": true}}]},
                 {"name": "Box", "position": [0, 6, 0], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D", "fields": {"size": [0.3, 0.3]}}]})",
              -8);
    Animator* fw = obj("Firework")->getComponent<Animator>();
    step(60);  // a falling box is not the Dino
    EXPECT_FALSE(fw->enabled());
    dinoTo(0, 1.5f);
    EXPECT_TRUE(fw->enabled());
    EXPECT_EQ(sounds("magic_cartoon"), 1);
    // The Dino has to leave before it can enter again; staying inside would not test a second
    // trigger.
    dinoTo(-8, 1.5f);
    dinoTo(0, 1.5f);
    EXPECT_EQ(sounds("magic_cartoon"), 1);

    GameObject* flower = obj("Flower");
    flower->sendMessage("OnClick");
    EXPECT_TRUE(flower->getComponent<Animator>()->isName("Idle"));
    EXPECT_FALSE(flower->getComponent<Collider2D>()->enabled()) << "no second tap";
    EXPECT_EQ(sounds("coin_magic"), 1);

    GameObject* fruit = obj("Fruit");
    fruit->sendMessage("OnClick");
    // The second click finds the joint already released and must not play the sound again.
    fruit->sendMessage("OnClick");
    EXPECT_FALSE(fruit->getComponent<HingeJoint2D>()->enabled());
    EXPECT_EQ(sounds("take_it"), 1);
    step(30);
    EXPECT_LT(fruit->transform().position().y, 3.0f) << "falls";
    // This puts the falling fruit straight into the trigger tagged Water, which sets off the
    // splash.
    fruit->transform().setPosition({20, 1, 0});
    step(2);
    auto splash = oneShots("water_down");
    ASSERT_EQ(splash.size(), 1u);
    EXPECT_GE(splash[0]->time(), 0.5f) << "starts part-way into the clip";
}

namespace {
// One bump and the loudness expected from it: 5 m/s gives about half volume and 14 gives full
// volume. The off-screen case repeats 14 m/s at x 35, so position alone accounts for its silence.
struct BumpCase {
    const char* name;
    float speed;   // downwards, m/s, just above the land
    float volume;  // < 0: silent
    float x;       // on screen or not
};
class BallBumpTest : public PropsTest, public ::testing::WithParamInterface<BumpCase> {};
}  // namespace

TEST_P(BallBumpTest, ABumpOnLandSoundsAsLoudAsItIsHard) {
    const BumpCase& c = GetParam();
    // Gravity is off so that the speed set below is the speed of the contact. The ball's lowest
    // point starts at 0.45 - 0.4 = 0.05.
    loadLevel(R"({"name": "Ball", "tag": "Ball", "position": [)" + std::to_string(c.x) + R"(, 0.45, 0], "components": [
                 {"type": "Rigidbody2D", "fields": {"gravityScale": 0}}, {"type": "CircleCollider2D", "fields": {"radius": 0.4}},
                 {"type": "SpriteRenderer", "fields": {"sprite": "Sprites/meadow/stone_1"}}, {"type": "Ball"}]})");
    step(3);
    // The velocity is set after the first frames, so the bump comes from this known speed and not
    // from loading.
    obj("Ball")->getComponent<Rigidbody2D>()->setVelocity({0, -c.speed});
    step(4);
    AudioSource* s = App::GetMgrAudio()->FindAudio("rubber_ball");
    // A negative volume marks a silent case, where no audio source for the clip may exist at all.
    if (c.volume < 0) {
        EXPECT_FALSE(s);
    } else {
        ASSERT_TRUE(s);
        EXPECT_NEAR(s->volume(), c.volume, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Bumps, BallBumpTest,
                         ::testing::Values(BumpCase{"Gentle", 0.6f, -1, 3}, BumpCase{"Medium", 5, 0.5f, 3},
                                           BumpCase{"Hard", 14, 1, 3}, BumpCase{"OffScreen", 14, -1, 35}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PropsTest, ACloudKeepsItsSpeedUntilItWrapsToTheFarSide) {
    loadLevel(R"({"name": "Sky", "position": [0, 5, 0], "children": [{"name": "Cloud", "position": [9, 1, 3],
                 "components": [{"type": "CloudMove", "fields": {"_MoveWidth": 20, "_MinSpeed": 2, "_MaxSpeed": 4}}]}]})");
    auto* cloud = comp<CloudMove>("Cloud");
    GameObject* g = cloud->gameObject();
    // The speed is picked between the two limits, so the test reads it once and measures the
    // movement against it.
    const float speed = cloud->Speed();
    EXPECT_GE(speed, 2.0f);
    EXPECT_LE(speed, 4.0f);
    float last = g->transform().localPosition().x;
    bool wrapped = false;
    // 120 frames are 2 s, in which even the slowest cloud covers 4 units. The loop ends at the
    // first wrap, so the speed after it is not checked.
    for (int i = 0; i < 120 && !wrapped; ++i) {
        step();
        const float x = g->transform().localPosition().x;
        // A cloud moves to the right, so a smaller x can only mean the wrap.
        if (x < last) {
            wrapped = true;
            // The far side is half of the width 20 to the left, -10. The height stays 1, while the
            // depth goes from 3 to 0.
            EXPECT_FLOAT_EQ(x, -10);
            EXPECT_FLOAT_EQ(g->transform().localPosition().y, 1);
            EXPECT_FLOAT_EQ(g->transform().localPosition().z, 0);
        } else {
            EXPECT_NEAR(x - last, speed / 60, 1e-3f) << "steady speed before the wrap";
            EXPECT_EQ(cloud->Speed(), speed);
        }
        last = x;
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(PropsTest, TheBoneCreaksOnAboutHalfOfTheDinosBumps) {
    loadLevel(R"({"template": "Prefabs/Meadow/Bone", "position": [5, 0.4, 0]})");
    auto* bone = comp<E_1_Bone>("E_1_Bone");
    Collision2D other;
    other.gameObject = obj("Ground");
    bone->OnCollisionEnter2D(other);
    EXPECT_TRUE(oneShots("wood_heavy_loop").empty()) << "only the Dino";
    // The calls come without a frame between them, so the creaks of all 40 bumps can be counted
    // together afterwards.
    for (int i = 0; i < 40; ++i) bone->OnCollisionEnter2D(bumpByDino());
    auto creaks = oneShots("wood_heavy_loop");
    // The creak is random. At one half, 40 bumps give 20 on average with a spread of about 3.2, so
    // these bounds lie nearly four spreads away and a chance failure is rare.
    EXPECT_GT(creaks.size(), 8u);
    EXPECT_LT(creaks.size(), 32u);
    for (AudioSource* s : creaks) EXPECT_GE(s->time(), 1.5f);
}

TEST_F(PropsTest, TheTreeCreaksForTwoSecondsOnTheFirstBumpOnly) {
    loadLevel(R"({"name": "Tree", "position": [5, 2, 0], "components": [{"type": "E_2_Tree"}]})");
    auto* tree = comp<E_2_Tree>("Tree");
    tree->OnCollisionEnter2D(bumpByDino());
    AudioSource* s = App::GetMgrAudio()->FindAudio("wood_rotate");
    ASSERT_TRUE(s);
    Weak<AudioSource> first(s);
    step(60);
    // This bump comes one second into the sound. If it restarted the two seconds, the sound would
    // still be playing at the last check, at 60 + 65 = 125 frames.
    tree->OnCollisionEnter2D(bumpByDino());
    EXPECT_EQ(App::GetMgrAudio()->FindAudio("wood_rotate"), s) << "no second sound";
    step(65);
    EXPECT_FALSE(App::GetMgrAudio()->FindAudio("wood_rotate")) << "cut after 2 s";
}

TEST_F(PropsTest, TheDinosaurHeadRoarsOnlyWhileSeen) {
    loadLevel(R"({"name": "Head", "position": [40, 2, 0], "components": [
                 {"type": "SpriteRenderer", "fields": {"sprite": "Sprites/meadow/stone_1"}}, {"type": "E_2_DinoHead"}]})");
    GameObject* head = obj("Head");
    // The message is sent by hand, so the position of the head is what decides between silence and
    // the roar.
    head->sendMessage("AE_Dino");
    EXPECT_FALSE(App::GetMgrAudio()->FindAudio("big_dinosaur"));
    head->transform().setPosition({2, 2, 0});
    // The frames let the head's visibility catch up with its new position before the message is
    // sent again.
    step(2);
    head->sendMessage("AE_Dino");
    EXPECT_TRUE(App::GetMgrAudio()->FindAudio("big_dinosaur"));
}
