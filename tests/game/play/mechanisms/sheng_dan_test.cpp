// The decorated tree: its swing schedule, and ornaments that come off with a press and feed
// the Dino like food.
#include <gtest/gtest.h>

#include <map>

#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/play/mechanisms/sheng_dan.h"
#include "tests/support/mechanism_fixture.h"

using namespace dt;

namespace {
// Builds decorated trees, either bare ones from generated ornaments or the full template, and
// follows each ornament from swinging to coming off and being eaten. The tree keeps a list of
// ornaments and swings them in turn; a press takes an ornament off that list and makes it solid.
// The swing tests sample the animators frame by frame to recover the order. The others tap, drop
// or destroy ornaments and watch the Dino, the body and the collider.
std::string ornament(const char* name, float x) {
    return std::string(R"({"name": ")") + name + R"(", "tag": "Prop", "layer": "Ignore", "position": [)" +
           std::to_string(x) +
           R"(, 0, 0], "components": [{"type": "Rigidbody2D", "fields": {"bodyType": "Kinematic"}},
             {"type": "CircleCollider2D", "fields": {"radius": 0.4, "isTrigger": true}},
             {"type": "SpriteRenderer", "fields": {"sprite": "Sprites/winter/cookie_star", "orderInLayer": 24}},
             {"type": "Animator", "fields": {"controller": "Animations/Winter/Ornament"}}, {"type": "ShengDan"}]})";
}

class ShengDanTest : public MechanismTest {
protected:
    void loadTree(int ornaments) {
        std::string children;
        const char* names[] = {"A", "B", "C"};
        // Ornaments sit at -1.5, 0 and 1.5 from the tree. There are three names, so the count must
        // not exceed 3.
        for (int i = 0; i < ornaments; ++i) children += (i ? ", " : "") + ornament(names[i], -1.5f + 1.5f * i);
        loadLevel(R"({"name": "Tree", "position": [3, 3, 0], "components": [{"type": "ShengDanShu"}], "children": [)" +
                  children + "]}");
        tree = comp<ShengDanShu>("Tree");
    }
    // Names of the ornaments whose swing started, in order, over `seconds`.
    std::string swings(double seconds) {
        std::string out;
        // A name seen for the first time reads as 0, so a swing already running on the first
        // sampled frame is not counted as a start.
        std::map<std::string, float> last;
        for (int f = 0; f < seconds * 60; ++f) {
            step();
            for (const char* n : {"A", "B", "C"}) {
                Animator* a = comp<Animator>(n);
                // A destroyed ornament has no animator to find and simply adds nothing to the
                // result.
                if (!a) continue;
                AnimatorStateInfo s = a->currentState();
                // Outside the swing the time is set to 99, so a start shows as a drop, for example
                // from 99 to 0.02. Going on from 0.02 to 0.04 is no start, while a restarted swing
                // drops again and counts.
                const float t = s.isName("Swing") ? s.normalizedTime : 99;
                if (t < last[n]) out += n;
                last[n] = t;
            }
        }
        return out;
    }
    ShengDanShu* tree = nullptr;
};
}  // namespace

TEST_F(ShengDanTest, TwoOrnamentsSwingInTurnOnePerSecondUntilOneIsPressed) {
    loadTree(2);
    std::string seen = swings(6.05);
    // At one swing a second about six are expected in 6.05 s; one either way is allowed for where
    // the sampling begins.
    ASSERT_GE(seen.size(), 5u);
    EXPECT_LE(seen.size(), 7u);
    // With two ornaments, taking turns means that the same letter never comes twice in a row.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << seen;

    auto* a = comp<ShengDan>("A");
    a->OnPress(true);
    // The ornament leaves the schedule on the press itself, before any frame has run.
    EXPECT_EQ(tree->ItemCount(), 1u);
    EXPECT_FALSE(a->getComponent<Collider2D>()->isTrigger()) << "solid once pressed";
    // Either of the two click sounds may play, but just one of them.
    EXPECT_EQ(sounds("bubble_click1") + sounds("bubble_click2"), 1);
    seen = swings(4.05);
    EXPECT_EQ(seen.find('A'), std::string::npos) << "a pressed ornament is off the schedule: " << seen;
    EXPECT_GE(seen.size(), 3u);
}

TEST_F(ShengDanTest, AnOrnamentEatenWithoutAPressIsSkipped) {
    loadTree(3);
    // No press comes first here, so the tree still had this ornament on its schedule when it
    // vanished.
    destroyImmediate(obj("B"));
    std::string seen = swings(4.05);
    EXPECT_EQ(seen.find('B'), std::string::npos);
    EXPECT_GE(seen.size(), 3u);
    destroyImmediate(obj("A"));
    destroyImmediate(obj("C"));
    // 70 frames are longer than the one-second turn, so the tree reaches a turn with an empty
    // schedule.
    step(70);  // nothing left to swing
    EXPECT_EQ(tree->ItemCount(), 0u);
}

TEST_F(ShengDanTest, AStandingDinoIsCalledOnlyOnceTheOrnamentHasComeOff) {
    loadLevel(R"({"template": "Prefabs/Winter/ChristmasTree", "position": [4, 3.5, 0]})", -3);
    Weak<GameObject> cookie(obj("Gingerbread"));
    ASSERT_TRUE(cookie);
    tap(cookie.get());
    step(5);
    EXPECT_EQ(dino->GetState(), Dino::State::Stop) << "the first tap only swings it";
    EXPECT_TRUE(cookie->getComponent<Animator>()->isName("Swing"));
    EXPECT_FALSE(cookie->getComponent<ShengDan>()->Released());
    step(60);  // fallen, not yet released
    // This tap comes 65 frames after the first check began. A standing Dino must ignore it, since
    // the ornament is loose but not yet released.
    tap(cookie.get());
    step(5);
    EXPECT_EQ(dino->GetState(), Dino::State::Stop);
    ASSERT_TRUE(stepUntil([&] { return cookie->getComponent<ShengDan>()->Released(); }, 80));
    tap(cookie.get());
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::AutoWalk; }, 10)) << "called once released";
    ASSERT_TRUE(stepUntil([&] { return !cookie; }, 900)) << "eaten";
}

TEST_F(ShengDanTest, AWalkingDinoIsCalledByTheFirstTap) {
    loadLevel(R"({"template": "Prefabs/Winter/ChristmasTree", "position": [4, 3.5, 0]})", -3);
    GameObject* cane = obj("Candy Cane");
    dino->SetState(Dino::State::Walk);
    // The handler is called directly and no frame follows, so the call to a walking Dino does not
    // wait for the ornament to be released.
    cane->getComponent<ShengDan>()->OnTap();
    EXPECT_EQ(dino->GetState(), Dino::State::AutoWalk);
}

TEST_F(ShengDanTest, LetGoOverLandItBouncesUpAndIsSolidAgainASecondLater) {
    loadTree(1);
    GameObject* a = obj("A");
    auto* orn = a->getComponent<ShengDan>();
    a->transform().setPosition({3, -0.5f, 0});  // inside the land
    orn->OnDragEnd();
    step();
    // With its collider off the ornament can rise out of the land it was dropped into. The upward
    // velocity is checked in the same frame.
    EXPECT_FALSE(a->getComponent<Collider2D>()->enabled());
    EXPECT_EQ(a->getComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Dynamic);
    EXPECT_GT(a->getComponent<Rigidbody2D>()->velocity().y, 0.0f);
    EXPECT_EQ(a->getComponent<SpriteRenderer>()->orderInLayer, 25);
    // With the frame above this makes 61, just past the second after which the collider and the
    // old drawing order, 24 instead of 25, come back.
    step(60);
    EXPECT_TRUE(a->getComponent<Collider2D>()->enabled());
    EXPECT_EQ(a->getComponent<SpriteRenderer>()->orderInLayer, 24);
}
