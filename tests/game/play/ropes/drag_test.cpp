// The spring drag: candies and tacks with a body are pulled on the spring and let go as a candy
// (falling) or a tack (fixed again); a tack without a body follows the pointer itself; anything
// else is left alone. By the right mouse button or by the first touch.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "game/play/ropes/drag.h"
#include "tests/game/play/ropes/ropes_fixture.h"

using namespace dt;

namespace {
// The three ways a press can end: the thing hangs on the spring, it is placed at the pointer
// directly, or nothing takes hold of it.
enum class Outcome { Pulled, Follows, Untouched };

struct DragCase {
    const char* name;
    const char* tag;
    const char* body;  // body type, or "" for none
    bool touch;        // the first touch instead of the right mouse button
    Outcome outcome;
    RigidbodyType2D afterRelease;  // for things with a body
};
class DragTest : public RopesTest, public ::testing::WithParamInterface<DragCase> {
protected:
    // Presses on `from`, moves to `to` over 20 frames and holds there for `hold` frames.
    void pressAndMove(bool touch, Vec2 from, Vec2 to, int hold) {
        // The press happens at once, the 20 moves are queued for the frames after it, and the step
        // at the end plays them before holding. The button or finger is still down on return, so
        // each call needs a release with the same `touch`.
        const Vec2 a = screenOf(from), b = screenOf(to);
        if (touch) {
            fingers().touchDown(a);
        } else {
            fingers().mouseMove(a);
            fingers().mouseButton(1, true);
        }
        for (int i = 1; i <= 20; ++i) {
            const Vec2 p = Vec2::lerp(a, b, static_cast<float>(i) / 20);
            if (touch)
                fingers().touchMove(p, 0, i);
            else
                fingers().mouseMove(p, i);
        }
        step(21 + hold);
    }
    void release(bool touch) {
        if (touch)
            fingers().touchUp();
        else
            fingers().mouseButton(1, false);
        // Steps before returning, so the release has taken effect when the caller looks.
        step(2);
    }
};
}  // namespace

TEST_P(DragTest, PullsCandiesAndTacksAndMovesBodylessTacks) {
    const DragCase& c = GetParam();
    std::string thing = R"({"name": "Thing", "tag": ")" + std::string(c.tag) +
                        R"(", "position": [0, 0.5, 0], "components": [{"type": "BoxCollider2D"})";
    // An empty body type leaves the Rigidbody2D out altogether, which is what sets the two kinds
    // of tack apart.
    if (*c.body) thing += R"(, {"type": "Rigidbody2D", "fields": {"bodyType": ")" + std::string(c.body) + R"("}})";
    thing += "]}";
    // The drag's camera has the same position and size as the main camera of the scene, so a
    // screen point stands for the same world point in both.
    loadScene(thing + R"(,
      {"template": "Prefabs/Ropes/Dragger", "id": "dragger"},
      {"name": "Drag Camera", "position": [0, 3, -10], "components": [
        {"type": "Camera", "fields": {"orthographicSize": 6, "depth": -1}},
        {"type": "Drag", "fields": {"dragger": {"ref": "dragger"}, "forTouchScreen": )" +
              std::string(c.touch ? "true" : "false") + "}}]}");
    Drag* drag = comp<Drag>("Drag Camera");
    GameObject* g = obj("Thing");
    ASSERT_TRUE(drag && g);
    auto* spring = obj("dragger")->getComponent<SpringJoint2D>();
    // Null in the cases without a body; the checks after the release branch on it.
    Rigidbody2D* body = g->getComponent<Rigidbody2D>();

    // The idle spring holds nothing: the physics world stays sound (no NaN from a massless pair).
    step(5);
    const Vec2 idle = obj("dragger")->getComponent<Rigidbody2D>()->velocity();
    EXPECT_TRUE(std::isfinite(idle.x) && std::isfinite(idle.y));

    const Vec2 target{2, 4};
    // The extra 60 frames give the spring a second to bring the thing to rest under the pointer.
    pressAndMove(c.touch, {0, 0.5f}, target, 60);
    const Vec3 p = g->transform().position();
    switch (c.outcome) {
        case Outcome::Pulled:
            EXPECT_TRUE(drag->grabbing());
            EXPECT_EQ(spring->connectedBody(), body);
            // Holds for a tack as well: it starts kinematic, must turn dynamic for the spring to
            // pull it, and is kinematic again after the release.
            EXPECT_EQ(body->bodyType(), RigidbodyType2D::Dynamic);
            EXPECT_LT(Vec2::distance(p.xy(), target), 0.6f) << "hangs on the spring under the pointer";
            break;
        // Placed directly with no spring between, hence a tolerance of 0.01 where a pulled thing
        // is allowed 0.6.
        case Outcome::Follows:
            EXPECT_TRUE(drag->movingTack());
            EXPECT_NEAR(p.x, target.x, 0.01f);
            EXPECT_NEAR(p.y, target.y, 0.01f);
            EXPECT_FLOAT_EQ(p.z, -1);
            break;
        case Outcome::Untouched:
            EXPECT_FALSE(drag->grabbing() || drag->movingTack());
            EXPECT_NEAR(p.x, 0, 0.05f);
            EXPECT_NEAR(p.y, 0.5f, 0.05f);
            break;
    }
    EXPECT_FLOAT_EQ(obj("dragger")->transform().position().x, target.x) << "the dragger follows the pointer";

    release(c.touch);
    EXPECT_FALSE(drag->grabbing() || drag->movingTack());
    EXPECT_EQ(spring->connectedBody(), nullptr);
    // Taken after the release has been played, so what is measured from here on is only what the
    // thing does by itself.
    const Vec3 letGo = g->transform().position();
    step(20);
    if (body) {
        EXPECT_EQ(body->bodyType(), c.afterRelease);
        // The untagged body is dynamic too, but it was never lifted and has nowhere to fall, so
        // only pulled things are checked.
        if (c.outcome == Outcome::Pulled && c.afterRelease == RigidbodyType2D::Dynamic) {
            EXPECT_LT(g->transform().position().y, letGo.y - 0.3f) << "a candy falls";
        }
        if (c.afterRelease == RigidbodyType2D::Kinematic) {
            EXPECT_LT(Vec3::distance(g->transform().position(), letGo), 1e-3f) << "a tack stays where it was let go";
        }
    } else {
        EXPECT_EQ(g->transform().position(), letGo) << "a body-less tack stays";
    }
}

// The last column means nothing for the tacks without a body, as it is compared only when there is
// one. Touch is run once for each way of moving a thing.
INSTANTIATE_TEST_SUITE_P(
    Things, DragTest,
    ::testing::Values(DragCase{"Candy", "candy", "Dynamic", false, Outcome::Pulled, RigidbodyType2D::Dynamic},
                      DragCase{"CandyByTouch", "candy", "Dynamic", true, Outcome::Pulled, RigidbodyType2D::Dynamic},
                      DragCase{"TackWithBody", "tack", "Kinematic", false, Outcome::Pulled, RigidbodyType2D::Kinematic},
                      DragCase{"TackWithoutBody", "tack", "", false, Outcome::Follows, RigidbodyType2D::Static},
                      DragCase{"TackWithoutBodyByTouch", "tack", "", true, Outcome::Follows, RigidbodyType2D::Static},
                      DragCase{"UntaggedBody", "Untagged", "Dynamic", false, Outcome::Untouched,
                               RigidbodyType2D::Dynamic}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RopesTest, DragMakesItsOwnDraggerWhenNoneIsSet) {
    loadScene(R"({"name": "Drag Camera", "components": [{"type": "Camera"}, {"type": "Drag"}]})");
    GameObject* d = obj("dragger");
    ASSERT_TRUE(d);
    EXPECT_EQ(comp<Drag>("Drag Camera")->dragger.get(), d);
    EXPECT_TRUE(d->getComponent<SpringJoint2D>());
    // Half a second, long enough for a dynamic body to have dropped visibly from y 0.
    step(30);
    EXPECT_FLOAT_EQ(d->transform().position().y, 0) << "its body is kinematic: it does not fall";
    EXPECT_TRUE(std::isfinite(d->getComponent<Rigidbody2D>()->velocity().x));
}

TEST_F(RopesTest, ADragWithoutItsCameraOrSpringSaysSo) {
    loadScene(R"({"name": "No Spring", "id": "bare"},
                 {"name": "Stray Drag", "components": [{"type": "Drag", "fields": {"dragger": {"ref": "bare"}}}]})");
    // Both messages are expected from one load, so finding the spring missing must not keep the
    // drag from reporting the camera too.
    EXPECT_EQ(log->count("Drag on \"Stray Drag\": its dragger \"No Spring\" has no SpringJoint2D"), 1);
    EXPECT_EQ(log->count("Drag on \"Stray Drag\": no Camera on its object"), 1);
    fingers().mouseButton(1, true);
    step(3);  // and nothing breaks while pressed
}
