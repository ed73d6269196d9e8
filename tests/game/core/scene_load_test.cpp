// Scene changes through the level manager: refusing a second load, the timelines of the load
// routines in both asset sources, failed loads, and the clean-up of the old scene.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>

#include "engine/core/files.h"
#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/widgets.h"
#include "game/core/fade_scene.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_level.h"
#include "game/core/mgr_tool.h"
#include "tests/game/core/broken_bundles.h"
#include "tests/game/core/scene_fixture.h"

using namespace dt;

// Something of the old scene that keeps scheduling work every frame.
class OldSceneProbe : public Component {
    DT_COMPONENT(OldSceneProbe, Component)
public:
    static void describe(TypeBuilder<OldSceneProbe>&) {}
    static inline int lateCalls = 0;
    bool chatty = false;
    Weak<GameObject> keeper;  // survives scene changes

protected:
    void update() override {
        if (!chatty) return;
        // Unbound: nothing but the clean-up can stop it.
        App::GetMgrTool()->DelayCall(nullptr, 0.05f, [] { ++lateCalls; });
        App::GetMgrAudio()->PlayAudio("button_press", true, 1.0f, false);
        if (GameObject* k = keeper.get()) Tween::moveBy(k, Vec3{1, 0, 0}, 10.0f);
    }
};
DT_DEFINE_COMPONENT(OldSceneProbe)

namespace {

struct Frame {
    float t;
    float alpha, direction;
    std::string scene;
    bool busy;
};

}  // namespace

class SceneLoadTest : public test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        writeScene("Home", {"HomeThing"});
        writeScene("Target", {"FromFile"});
    }
    // Creates the application object and starts in "Home".
    void start() {
        level = App::GetMgrLevel();
        ASSERT_NE(level, nullptr);
        engine->scenes().loadScene("Home");
        step(2);
        log->clear();
    }
    void targetBundle(const std::string& scene, const std::string& object) {
        writeBundle(scene, {{AssetKind::Scene, scene, sceneText({object})}});
    }
    std::string active() { return engine->scenes().activeScene().name(); }
    // Steps frames and records the overlay, the scene and the busy flag after each.
    std::vector<Frame> record(float seconds) {
        std::vector<Frame> v;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            step();
            FadeScene* f = FadeScene::Existing();
            v.push_back({Time::time(), f ? f->alpha() : 0, f ? f->_Direction : 0, active(), level->_IsLoading});
        }
        return v;
    }
    // The time of the first recorded frame from `from` on that matches.
    template <class P> static std::optional<float> first(const std::vector<Frame>& v, float from, P pred) {
        for (auto& f : v)
            if (f.t >= from - 1e-4f && pred(f)) return f.t;
        return std::nullopt;
    }
    MgrLevel* level = nullptr;
};

// Two frames' slack for a step that waits on game time measured in 1/60 s frames.
constexpr float kSlack = 2.0f / 60.0f + 1e-3f;

TEST_F(SceneLoadTest, ASecondLoadInTheSameFrameIsRefused) {
    start();
    std::vector<std::string> started;
    level->LoadStarted.Subscribe(nullptr, [&](const std::string& s) { started.push_back(s); });
    EXPECT_TRUE(level->LoadLevel("Target", 0, 0, LoadType::LoadingCacheStreamFadeAsync));
    EXPECT_FALSE(level->LoadLevel("Target", 0, 0, LoadType::LoadingCacheStreamFadeAsync));
    EXPECT_FALSE(level->LoadLevel("Home", 0, LoadType::Default, 0, true, true));
    EXPECT_EQ(started, std::vector<std::string>{"Target"});
    ASSERT_TRUE(stepUntil([&] { return !level->_IsLoading; }));
    EXPECT_EQ(active(), "Target");
    EXPECT_TRUE(level->LoadLevel("Home", 0, LoadType::Default, 0, true, true));
}

class SceneLoadTimeline : public SceneLoadTest, public ::testing::WithParamInterface<AssetType> {
protected:
    bool onBundles() const { return GetParam() == AssetType::Bundle; }
    // Starts in "Home" on the build's asset source, loads "Target" with the type and the delay
    // (no hold) and records the frames of `seconds`; cleanedUp gets the time of the clean-up.
    std::vector<Frame> loadTarget(LoadType type, float delay, float seconds) {
        if (onBundles()) {
            useBundles();
            targetBundle("Target", "FromBundle");
        }
        start();
        level->BeforeSceneChange.Subscribe(nullptr, [this](const std::string&) { cleanedUp = Time::time(); });
        t0 = Time::time();
        EXPECT_TRUE(level->LoadLevel("Target", delay, 0, type));
        return record(seconds);
    }
    // The target came from the build's asset source (its bundle fetched once), and the bundle
    // and its request are gone again.
    void expectArrivedCleanly() {
        EXPECT_NE(findGameObject(onBundles() ? "FromBundle" : "FromFile"), nullptr);
        EXPECT_EQ(log->count("Target load over !"), onBundles() ? 1 : 0);
        EXPECT_EQ(AssetBundle::loadedCount(), 0u);
        EXPECT_EQ(level->_Request, nullptr);
        EXPECT_TRUE(log->texts(LogLevel::Error).empty());
    }
    std::optional<float> cleanedUp;
    float t0 = 0;
};

TEST_P(SceneLoadTimeline, LoadingCacheStreamFadeAsync) {
    const bool bundle = onBundles();
    auto v = loadTarget(LoadType::LoadingCacheStreamFadeAsync, 0.5f, 4.0f);

    auto white1 = first(v, t0, [](const Frame& f) { return f.direction > 0; });
    ASSERT_TRUE(white1);
    EXPECT_NEAR(*white1 - t0, 0.5f, kSlack);
    ASSERT_TRUE(cleanedUp);
    EXPECT_NEAR(*cleanedUp - *white1, 0.3f, kSlack);
    EXPECT_EQ(v[0].scene, "Home");

    // "Loading" arrives within a few frames and clears from white over it.
    auto onLoading = first(v, t0, [](const Frame& f) { return f.scene == "Loading"; });
    ASSERT_TRUE(onLoading);
    EXPECT_LT(*onLoading - *cleanedUp, 0.1f);
    auto clearing = first(v, *onLoading, [](const Frame& f) { return f.direction < 0; });
    ASSERT_TRUE(clearing);
    EXPECT_LE(*clearing - *onLoading, kSlack);

    auto white2 = first(v, *clearing, [](const Frame& f) { return f.direction > 0; });
    ASSERT_TRUE(white2);
    if (bundle) {
        // Fetch and background load to 0.85: a handful of frames, no fixed wait.
        EXPECT_LT(*white2 - *onLoading, 0.2f);
    } else {
        EXPECT_NEAR(*white2 - *onLoading, 1.0f, kSlack + 0.05f);  // hold + 1.0 s
    }
    auto onTarget = first(v, *white2, [](const Frame& f) { return f.scene == "Target"; });
    ASSERT_TRUE(onTarget);
    // Under white: switched 0.3 s after the second fade began (plus the load's frames).
    EXPECT_GE(*onTarget - *white2, 0.3f - kSlack);
    EXPECT_LE(*onTarget - *white2, 0.3f + 0.1f);
    auto atTarget = *std::find_if(v.begin(), v.end(), [&](const Frame& f) { return f.t == *onTarget; });
    EXPECT_GE(atTarget.alpha, 0.9f);  // 0.3 s of a 1/3 s fade

    auto fadeIn = first(v, *onTarget, [](const Frame& f) { return f.direction < 0; });
    ASSERT_TRUE(fadeIn);
    EXPECT_NEAR(*fadeIn - *onTarget, bundle ? 0.3f : 0.0f, kSlack);
    EXPECT_FLOAT_EQ(v.back().alpha, 0.0f);

    // Busy on "Loading" too, until 0.3 s after the target scene arrived.
    for (auto& f : v)
        if (f.t < *onTarget) {
            EXPECT_TRUE(f.busy) << "at " << f.t;
        }
    auto idle = first(v, *onTarget, [](const Frame& f) { return !f.busy; });
    ASSERT_TRUE(idle);
    EXPECT_NEAR(*idle - *onTarget, 0.3f, kSlack);

    expectArrivedCleanly();
}

TEST_P(SceneLoadTimeline, InAsyncEndsUnderTheOverlay) {
    auto v = loadTarget(LoadType::LoadingCacheStreamFadeInAsync, 0, 3.0f);
    EXPECT_EQ(v.back().scene, "Target");
    EXPECT_FLOAT_EQ(v.back().alpha, 1.0f);
    EXPECT_FALSE(v.back().busy);
}

// Start to title: a white fade framing the switch (and on a bundle build the fetch of the
// scene's bundle under the white).
TEST_P(SceneLoadTimeline, StreamFadeAsyncSwitchesUnderWhite) {
    auto v = loadTarget(LoadType::StreamFadeAsync, 0.1f, 1.5f);

    auto white = first(v, t0, [](const Frame& f) { return f.direction > 0; });
    ASSERT_TRUE(white);
    EXPECT_NEAR(*white - t0, 0.1f, kSlack);
    ASSERT_TRUE(cleanedUp);
    EXPECT_NEAR(*cleanedUp - *white, 0.3f, kSlack);
    auto onTarget = first(v, t0, [](const Frame& f) { return f.scene == "Target"; });
    ASSERT_TRUE(onTarget);
    EXPECT_LT(*onTarget - *cleanedUp, 0.1f);  // the load's (and fetch's) frames, no wait
    for (auto& f : v) {
        EXPECT_NE(f.scene, "Loading");
        if (f.t < *onTarget) {
            EXPECT_TRUE(f.scene == "Home" && f.direction >= 0) << "at " << f.t;
        }
    }
    // The target arrives under full white and the white clears over it at once.
    auto atTarget = *std::find_if(v.begin(), v.end(), [&](const Frame& f) { return f.t == *onTarget; });
    EXPECT_GE(atTarget.alpha, 0.9f);
    auto clearing = first(v, *onTarget, [](const Frame& f) { return f.direction < 0; });
    ASSERT_TRUE(clearing);
    EXPECT_LE(*clearing - *onTarget, kSlack);
    EXPECT_FLOAT_EQ(v.back().alpha, 0.0f);
    auto idle = first(v, *onTarget, [](const Frame& f) { return !f.busy; });
    ASSERT_TRUE(idle);
    EXPECT_NEAR(*idle - *onTarget, 0.3f, kSlack);

    expectArrivedCleanly();
}

// The logo scene's way on: no overlay at all; a bundle build fetches the scene's bundle after
// the clean-up, a build with its scenes inside switches at once.
TEST_P(SceneLoadTimeline, StreamAsyncSwitchesWithoutAFade) {
    const bool bundle = onBundles();
    auto v = loadTarget(LoadType::StreamAsync, 0.2f, 1.0f);

    ASSERT_TRUE(cleanedUp);
    EXPECT_NEAR(*cleanedUp - t0, 0.2f, kSlack);
    auto onTarget = first(v, t0, [](const Frame& f) { return f.scene == "Target"; });
    ASSERT_TRUE(onTarget);
    EXPECT_LE(*onTarget - *cleanedUp, bundle ? 0.1f : kSlack);
    for (auto& f : v) {
        EXPECT_FLOAT_EQ(f.alpha, 0.0f) << "at " << f.t;
        EXPECT_NE(f.scene, "Loading");
    }
    auto idle = first(v, *onTarget, [](const Frame& f) { return !f.busy; });
    ASSERT_TRUE(idle);
    EXPECT_NEAR(*idle - *onTarget, 0.3f, kSlack);

    expectArrivedCleanly();
}

INSTANTIATE_TEST_SUITE_P(BothAssetSources, SceneLoadTimeline, ::testing::Values(AssetType::Resource, AssetType::Bundle),
                         [](const auto& i) { return i.param == AssetType::Bundle ? "Bundle" : "Resource"; });

// The custom loads: the hold between the clean-up (or the interstitial) and the switch, one
// CustomLoaded call once the scene is there, and the end of every LoadStarted and CustomLoaded
// subscription (BeforeSceneChange keeps its subscribers).
struct CustomCase {
    const char* name;
    AssetType source;
    LoadType type;
    bool interstitial;
};

class CustomLoad : public SceneLoadTest, public ::testing::WithParamInterface<CustomCase> {};

TEST_P(CustomLoad, HoldsThenAnnouncesTheSceneOnceAndDropsTheAnnouncementSubscribers) {
    const CustomCase& c = GetParam();
    const bool bundle = c.source == AssetType::Bundle;
    if (bundle) {
        useBundles();
        targetBundle("Target", "FromBundle");
        targetBundle("Home", "HomeFromBundle");
    }
    start();
    int started = 0, before = 0;
    std::optional<float> cleanedUp;
    struct Announcement {
        std::string scene, active;
        float t;
    };
    std::vector<Announcement> announced;
    level->LoadStarted.Subscribe(nullptr, [&](const std::string&) { ++started; });
    level->CustomLoaded.Subscribe(nullptr, [&](const std::string& s) {
        announced.push_back({s, active(), Time::time()});
    });
    level->BeforeSceneChange.Subscribe(nullptr, [&](const std::string&) { ++before, cleanedUp = Time::time(); });

    const float t0 = Time::time(), hold = 0.5f;
    ASSERT_TRUE(level->LoadLevel("Target", 0.2f, c.type, hold, true, true));
    EXPECT_EQ(started, 1);
    auto v = record(2.0f);

    ASSERT_TRUE(cleanedUp);
    EXPECT_NEAR(*cleanedUp - t0, 0.2f, kSlack);
    auto onTarget = first(v, t0, [](const Frame& f) { return f.scene == "Target"; });
    ASSERT_TRUE(onTarget);
    const float held = hold + (c.interstitial ? 0.3f : 0.0f);
    EXPECT_GE(*onTarget - *cleanedUp, held - kSlack);
    EXPECT_LE(*onTarget - *cleanedUp, held + 0.15f);  // plus the loads' (and fetch's) frames
    auto onLoading = first(v, t0, [](const Frame& f) { return f.scene == "Loading"; });
    EXPECT_EQ(onLoading.has_value(), c.interstitial);
    if (onLoading) {
        EXPECT_LT(*onLoading - *cleanedUp, 0.1f);
    }
    for (auto& f : v) EXPECT_FLOAT_EQ(f.alpha, 0.0f) << "at " << f.t;  // no fade in a custom load

    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].scene, "Target");
    EXPECT_EQ(announced[0].active, "Target");
    EXPECT_LE(announced[0].t - *onTarget, kSlack);
    EXPECT_FALSE(level->LoadStarted.HasSubscribers());
    EXPECT_FALSE(level->CustomLoaded.HasSubscribers());
    EXPECT_TRUE(level->BeforeSceneChange.HasSubscribers());
    EXPECT_FALSE(v.back().busy);
    EXPECT_NE(findGameObject(bundle ? "FromBundle" : "FromFile"), nullptr);
    EXPECT_EQ(AssetBundle::loadedCount(), 0u);
    EXPECT_EQ(level->_Request, nullptr);

    // The next custom load reaches only the subscribers it finds.
    ASSERT_TRUE(level->LoadLevel("Home", 0, c.type, 0, true, true));
    ASSERT_TRUE(stepUntil([&] { return active() == "Home" && !level->_IsLoading; }));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_EQ(before, 2);
    EXPECT_TRUE(log->texts(LogLevel::Error).empty());

    // A custom load that fails (a bad scene file; on a bundle build a missing bundle of a scene
    // the build lacks too) announces nothing and leaves the subscribers in place.
    writeFile(root / "Scenes" / "Bad.json", "{ \"objects\": [ { \"name\": 3 } ] }");
    level->CustomLoaded.Subscribe(nullptr, [&](const std::string& s) {
        announced.push_back({s, active(), Time::time()});
    });
    ASSERT_TRUE(level->LoadLevel(bundle ? "NoBundle" : "Bad", 0, c.type, 0, true, true));
    step(120);
    EXPECT_EQ(log->texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_TRUE(level->CustomLoaded.HasSubscribers());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CustomLoad,
    ::testing::Values(CustomCase{"CustomAsyncResource", AssetType::Resource, LoadType::CustomAsync, false},
                      CustomCase{"CustomAsyncBundle", AssetType::Bundle, LoadType::CustomAsync, false},
                      CustomCase{"LoadingCustomAsyncResource", AssetType::Resource, LoadType::LoadingCustomAsync, true},
                      CustomCase{"LoadingCustomAsyncBundle", AssetType::Bundle, LoadType::LoadingCustomAsync, true}),
    [](const auto& i) { return std::string(i.param.name); });

// LoadingFadeAsync with the caller's flags: without the first fade the old scene gives way to
// "Loading" at once (which still clears from white); without the last one the target stays
// under the white overlay.
TEST_F(SceneLoadTest, LoadingFadeAsyncFollowsItsTwoFadeFlags) {
    struct Case {
        bool fadeOutFirst, fadeInAfter;
    };
    start();
    std::optional<float> cleanedUp;
    level->BeforeSceneChange.Subscribe(nullptr, [&](const std::string&) { cleanedUp = Time::time(); });
    std::string from = "Home", to = "Target";
    for (Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(std::string("fade out first ") + (c.fadeOutFirst ? "on" : "off") + ", fade in after " +
                     (c.fadeInAfter ? "on" : "off"));
        FadeScene::Instance()->Clear();
        cleanedUp.reset();
        const float t0 = Time::time();
        ASSERT_TRUE(level->LoadLevel(to, 0.2f, LoadType::LoadingFadeAsync, 0, c.fadeOutFirst, c.fadeInAfter));
        auto v = record(2.5f);

        ASSERT_TRUE(cleanedUp);
        EXPECT_NEAR(*cleanedUp - t0, c.fadeOutFirst ? 0.5f : 0.2f, kSlack);
        auto onLoading = first(v, t0, [](const Frame& f) { return f.scene == "Loading"; });
        ASSERT_TRUE(onLoading);
        for (auto& f : v)
            if (f.t < *onLoading) {
                EXPECT_EQ(f.scene, from);
                if (!c.fadeOutFirst) {
                    EXPECT_FLOAT_EQ(f.alpha, 0.0f) << "at " << f.t;
                }
            }
        // "Loading" clears from white either way, as soon as it is there.
        auto clearing = first(v, *onLoading, [](const Frame& f) { return f.direction < 0; });
        ASSERT_TRUE(clearing);
        EXPECT_LE(*clearing - *onLoading, kSlack);
        auto atClearing = *std::find_if(v.begin(), v.end(), [&](const Frame& f) { return f.t == *clearing; });
        EXPECT_GE(atClearing.alpha, 0.9f);

        auto white = first(v, *clearing, [](const Frame& f) { return f.direction > 0; });
        ASSERT_TRUE(white);
        EXPECT_NEAR(*white - *onLoading, 1.0f, kSlack + 0.05f);
        auto onTarget = first(v, *white, [&](const Frame& f) { return f.scene == to; });
        ASSERT_TRUE(onTarget);
        EXPECT_NEAR(*onTarget - *white, 0.3f, 0.1f);
        if (c.fadeInAfter) {
            EXPECT_FLOAT_EQ(v.back().alpha, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(v.back().alpha, 1.0f);
            EXPECT_GE(v.back().direction, 0);
        }
        EXPECT_EQ(v.back().scene, to);
        EXPECT_FALSE(v.back().busy);
        std::swap(from, to);
    }
    EXPECT_TRUE(log->texts(LogLevel::Error).empty());
}

struct FailCase {
    const char* name;
    AssetType source;
    LoadType type;
    std::string scene;
    const char* error;  // start of the one error line
};

class SceneLoadFailure : public SceneLoadTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(SceneLoadFailure, LogsOneLineAndLeavesTheGameUsable) {
    const FailCase& c = GetParam();
    if (c.source == AssetType::Bundle) useBundles();
    // The build has no scene of the bundles' names to fall back on.
    writeFile(root / "Scenes" / "Bad.json", "{ \"objects\": [ { \"name\": 3 } ] }");
    writeFile(streamingPath("Broken"), "garbage, not an archive");
    targetBundle("Target", "FromBundle");
    start();
    level->LoadLevel(c.scene, 0, 0, c.type);
    step(200);

    auto errors = log->texts(LogLevel::Error);
    std::string all;
    for (auto& e : errors) all += e + "\n";
    ASSERT_EQ(errors.size(), 1u) << all;
    EXPECT_TRUE(errors[0].starts_with(c.error)) << errors[0];
    EXPECT_FALSE(level->_IsLoading);
    EXPECT_EQ(active(), "Home");
    EXPECT_NE(findGameObject("HomeThing"), nullptr);
    if (FadeScene* f = FadeScene::Existing()) {
        EXPECT_FLOAT_EQ(f->alpha(), 0.0f);
    }
    EXPECT_EQ(level->_Request, nullptr);

    // The next load works.
    ASSERT_TRUE(level->LoadLevel("Target", 0, 0, c.type));
    ASSERT_TRUE(stepUntil([&] { return active() == "Target" && !level->_IsLoading; }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoadFailure,
    ::testing::Values(
        FailCase{"NoSuchScene", AssetType::Resource, LoadType::Default, "Nowhere", "MgrLevel: no scene"},
        FailCase{"BadSceneFile", AssetType::Resource, LoadType::LoadingFadeAsync, "Bad", "scene \"Bad\""},
        FailCase{"BadSceneFileDirect", AssetType::Resource, LoadType::FadeAsync, "Bad", "scene \"Bad\""},
        FailCase{"BadSceneFileAtOnce", AssetType::Resource, LoadType::Default, "Bad", "scene \"Bad\""},
        FailCase{"MissingBundle", AssetType::Bundle, LoadType::LoadingCacheStreamFadeAsync, "NoBundle", "NoBundle : "},
        FailCase{"MissingBundleNoInterstitial", AssetType::Bundle, LoadType::StreamFadeAsync, "NoBundle",
                 "NoBundle : "},
        FailCase{"UnreadableBundle", AssetType::Bundle, LoadType::LoadingCustomAsync, "Broken", "Broken : "}),
    [](const auto& i) { return std::string(i.param.name); });

// A step of the load that throws (here a subscriber of the clean-up) ends the load as a failed
// one: one line, the busy flag cleared, the overlay gone, back on the scene it started from.
TEST_F(SceneLoadTest, AStepThatThrowsEndsTheLoadCleanly) {
    useBundles();
    targetBundle("Target", "FromBundle");
    start();
    int throwing = 1;
    level->BeforeSceneChange.Subscribe(nullptr, [&](const std::string&) {
        if (throwing-- > 0) throw std::runtime_error("boom");
    });
    ASSERT_TRUE(level->LoadLevel("Target", 0, 0, LoadType::LoadingCacheStreamFadeAsync));
    step(120);
    auto errors = log->texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "MgrLevel: the load of \"Target\" failed: boom");
    EXPECT_FALSE(level->_IsLoading);
    EXPECT_EQ(active(), "Home");
    if (FadeScene* f = FadeScene::Existing()) {
        EXPECT_FLOAT_EQ(f->alpha(), 0.0f);
    }
    ASSERT_TRUE(level->LoadLevel("Target", 0, 0, LoadType::LoadingCacheStreamFadeAsync));
    ASSERT_TRUE(stepUntil([&] { return active() == "Target" && !level->_IsLoading; }));
    EXPECT_NE(findGameObject("FromBundle"), nullptr);
}

// A scene bundle that cannot be read, whatever is wrong with it, gives way to the build's own
// scene of that name: one warning naming the bundle file, and the load goes on as usual.
TEST_F(SceneLoadTest, AnUnreadableSceneBundleGivesWayToTheBuiltInScene) {
    useBundles();
    targetBundle("Target", "FromBundle");
    const auto good = *Files::readBytes(streamingPath("Target"));
    start();
    bool withProgress = false;
    for (const test::BrokenCase& c : test::brokenBundles()) {
        SCOPED_TRACE(c.name);
        withProgress = !withProgress;
        test::writeBroken(streamingPath("Target"), good, c.kind);
        log->clear();
        ASSERT_TRUE(level->LoadLevel("Target", 0, 0,
                                     withProgress ? LoadType::StreamAsync : LoadType::LoadingCacheStreamFadeAsync));
        ASSERT_TRUE(stepUntil([&] { return active() == "Target" && !level->_IsLoading; }));
        EXPECT_NE(findGameObject("FromFile"), nullptr);
        EXPECT_TRUE(log->texts(LogLevel::Error).empty());
        auto warnings = log->texts(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].starts_with("Target : file://")) << warnings[0];
        EXPECT_NE(warnings[0].find("/Target.dtbundle: "), std::string::npos) << warnings[0];
        EXPECT_TRUE(warnings[0].ends_with("; the built-in scene \"Target\" is used instead")) << warnings[0];
        stepSeconds(1);
        if (FadeScene* f = FadeScene::Existing()) {
            EXPECT_FLOAT_EQ(f->alpha(), 0.0f);
        }
        ASSERT_TRUE(level->LoadLevel("Home", 0, 0, LoadType::Default));
        ASSERT_TRUE(stepUntil([&] { return active() == "Home" && !level->_IsLoading; }));
    }
}

TEST_F(SceneLoadTest, TheCleanUpDropsWhatTheOldSceneLeftAndWhatItStartsAfterwards) {
    start();
    GameObject* thing = findGameObject("HomeThing");
    GameObject* keeper = GameObject::create("Keeper");
    keeper->markSurviveSceneChange();
    keeper->addComponent<UISprite>();
    keeper->addComponent<UIEventListener>();
    thing->addComponent<UITexture>();
    auto* probe = thing->addComponent<OldSceneProbe>();
    probe->keeper = keeper;
    MgrTool* tool = App::GetMgrTool();
    MgrAudio* audio = App::GetMgrAudio();
    int delayed = 0, repeats = 0;
    tool->DelayCall(thing, 2.0f, [&] { ++delayed; });
    tool->AddRandomRepeat(
        thing, [&] { ++repeats; }, 0.01f, 0.02f);
    ASSERT_NE(audio->PlayAudio("button_press", true, 1.0f, false), nullptr);
    Tween::moveTo(thing, Vec3{5, 0, 0}, 10.0f);
    step(5);
    ASSERT_GT(repeats, 0);

    // Steps 1-3 run before the event of step 4.
    std::vector<bool> cleanBeforeEvent;
    int repeatsBefore = -1;
    level->BeforeSceneChange.Subscribe(nullptr, [&](const std::string&) {
        repeatsBefore = repeats;
        cleanBeforeEvent = {tool->_RepeatLists.empty(), App::GetMgrBundle()->_Bundles.empty(),
                            !audio->FindAudio("button_press")};
    });
    ASSERT_TRUE(level->LoadLevel("Target", 0, LoadType::FadeAsync, 0, true, true));
    ASSERT_TRUE(stepUntil([&] { return repeatsBefore >= 0; }));
    // Cleaned up while the old scene is still there: tweens, widgets and listeners are gone,
    // those of the surviving object too.
    ASSERT_EQ(active(), "Home");
    EXPECT_EQ(cleanBeforeEvent, (std::vector<bool>{true, true, true}));  // tool, bundles, audio
    EXPECT_EQ(Tween::count(thing), 0);
    EXPECT_EQ(keeper->getComponent<UISprite>(), nullptr);
    EXPECT_EQ(keeper->getComponent<UIEventListener>(), nullptr);
    EXPECT_EQ(thing->getComponent<UITexture>(), nullptr);

    // From now on the old scene schedules work every frame until it is left.
    OldSceneProbe::lateCalls = 0;
    probe->chatty = true;
    ASSERT_TRUE(stepUntil([&] { return active() == "Target"; }));
    step(150);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(repeats, repeatsBefore);
    EXPECT_EQ(OldSceneProbe::lateCalls, 0);
    EXPECT_EQ(Tween::count(keeper), 0);
    EXPECT_EQ(audio->FindAudio("button_press"), nullptr);
    EXPECT_TRUE(log->texts(LogLevel::Error).empty());
}

TEST_F(SceneLoadTest, BeforeSceneChangeIsNotCalledForAnEmptyTarget) {
    start();
    int calls = 0;
    level->BeforeSceneChange.Subscribe(nullptr, [&](const std::string&) { ++calls; });
    level->PrepareSceneChange();
    EXPECT_EQ(calls, 0);
    level->_TargetScene = "Target";
    level->PrepareSceneChange();
    EXPECT_EQ(calls, 1);
}

TEST_F(SceneLoadTest, TheBuildsPackedBundlesServeABundleBuild) {
    // The build's own StreamingAssets, as the game finds it among its asset roots.
    Assets::setRoots(savedRoots);
    MgrBundle::SetStreamingAssetsPath(std::nullopt);
    ASSERT_TRUE(std::filesystem::exists(MgrBundle::StreamingAssetsPath() / "Start.dtbundle"));
    useBundles();
    start();
    ASSERT_TRUE(level->LoadLevel("Start", 0, 0, LoadType::StreamAsync));
    ASSERT_TRUE(stepUntil([&] { return active() == "Start" && !level->_IsLoading; }));
    EXPECT_TRUE(log->contains("Start load over !"));
    EXPECT_TRUE(log->texts(LogLevel::Error).empty());
}
