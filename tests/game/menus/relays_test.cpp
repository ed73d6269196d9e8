// Visibility relays on real renderers under a camera, and the safe form of opening web pages.
#include <gtest/gtest.h>

#include "engine/core/platform.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "game/play/level/particle_depth.h"
#include "game/play/level/visible_event.h"
#include "game/play/level/visible_range.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

// Each marker is a real sprite under the scene's camera, so a test makes it seen or unseen by
// moving it and then stepping frames; nothing calls the visibility callbacks by hand.
class RelaysTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        start("select");  // any scene with a main camera at the origin, 10 units high
    }
    // A sprite at world (x, 0): on screen for |x| < 8, off screen far away.
    GameObject* marker(const std::string& name, float x, GameObject* parent = nullptr) {
        GameObject* g = GameObject::create(name, parent);
        // Set after parenting and in world space, so x decides what the camera sees even when the
        // marker hangs under another object.
        g->transform().setPosition({x, 0, 0});
        auto* r = g->addComponent<SpriteRenderer>();
        r->sprite = Sprites::load("Sprites/menu/e3_rock");
        return g;
    }
};

TEST_F(RelaysTest, VisibleEventRelaysToEveryHandlerOfOneRelay) {
    GameObject* g = marker("rock", 100);
    VisibleEvent* relay = VisibleEvent::Get(g);
    // Asking twice must give the same relay. Handlers added through separate Get calls then share
    // one list and run in the order they were added.
    EXPECT_EQ(VisibleEvent::Get(g), relay);
    std::vector<std::string> heard;
    relay->Event_BecameVisible.add(nullptr, [&] { heard.push_back("a shown"); });
    VisibleEvent::Get(g)->Event_BecameVisible.add(nullptr, [&] { heard.push_back("b shown"); });
    relay->Event_BecameInvisible.add(relay, [&] { heard.push_back("hidden"); });
    step(2);
    // The rock starts at x = 100, out of view, and that starting state is not reported as a
    // change: even the hidden handler stays silent until the rock has been seen once.
    EXPECT_TRUE(heard.empty());
    g->transform().setPosition({0, 0, 0});
    step(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a shown", "b shown"}));
    g->transform().setPosition({100, 0, 0});
    step(2);
    EXPECT_EQ(heard.back(), "hidden");

    GameObject* quiet = marker("quiet", 0);  // a relay with no handlers does nothing
    VisibleEvent::Get(quiet);
    step(2);
    EXPECT_TRUE(log->texts(LogLevel::Error).empty());
}

TEST_F(RelaysTest, VisibleRangeSwitchesItsTargetAndSharesOneRoot) {
    GameObject* far = GameObject::create("far part");
    GameObject* near = GameObject::create("near part");
    GameObject* m1 = marker("far marker", 100, far);
    GameObject* m2 = marker("near marker", 0, near);
    m1->addComponent<VisibleRange>();
    m2->addComponent<VisibleRange>();
    step();
    EXPECT_FALSE(far->activeSelf()) << "a marker that starts off screen deactivates its target at once";
    GameObject* root = obj("Visible Root");
    ASSERT_NE(root, nullptr);
    // The marker leaves its target for the shared root. If it stayed a child of the part it
    // switches off, it would go inactive too and could not notice coming back into view.
    EXPECT_EQ(m1->parent(), root);
    EXPECT_EQ(m2->parent(), root);
    EXPECT_EQ(m1->name(), "( -  - )   far marker");
    step(2);
    EXPECT_TRUE(near->activeSelf());
    EXPECT_EQ(m2->name(), "( 0 0 )   near marker");
    // Moving only the marker from 100 to 1 must wake the part, which shows that the link to the
    // old parent outlives the reparenting. The name prefix changes from dashes to zeros with it.
    m1->transform().setPosition({1, 0, 0});
    step(2);
    EXPECT_TRUE(far->activeSelf());
    EXPECT_EQ(m1->name(), "( 0 0 )   far marker");
}

TEST_F(RelaysTest, ParticlesDrawInTheSpritesLayerAndOrder) {
    GameObject* g = marker("sparkle", 0);
    auto* sprite = g->getComponent<SpriteRenderer>();
    // Only the sprite gets these values, so finding them on the emitter after one step proves that
    // ParticleDepth copied them.
    sprite->sortingLayer = "Front";
    sprite->orderInLayer = 7;
    auto* particles = g->addComponent<ParticleEmitter>();
    g->addComponent<ParticleDepth>();
    step();
    EXPECT_EQ(particles->sortingLayer, "Front");
    EXPECT_EQ(particles->orderInLayer, 7);
}

TEST(OpenUrl, OnlyWebPagesReachTheOpener) {
    std::vector<std::string> opened;
    // The opener captures a local vector by reference, so it must be removed before the test
    // returns. The checks below are all EXPECT, which lets a failing case still reach that
    // cleanup.
    Platform::setUrlOpener([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://www.dinotrek.example.com/terms/", true},
        {"http://www.dinotrek.example.cn/contact/", true},
        {"", false},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"HTTPS://upper.example.com", false},
        {"https://a.example.com/ --new-window", false},
        {"https://a.example.com/\n", false},
        {"-https://a.example.com", false},
    };
    Log::setTerminalSink(false);
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        EXPECT_EQ(Platform::openUrl(c.url), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    }
    // Nine of the eleven addresses are refused, and each refusal logs once, the empty address
    // included.
    EXPECT_EQ(log.count("refused"), 9);
    Platform::setUrlOpener(nullptr);
    Log::setTerminalSink(true);
}

}  // namespace
