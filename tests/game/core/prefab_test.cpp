// Objects from templates: placement, bundle requests that outlive their scene, sprites read
// from templates, destruction with clean-up, and the number lock's popup.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/type_builder.h"
#include "engine/render/texture.h"
#include "engine/ui/widgets.h"
#include "game/core/app.h"
#include "game/core/mgr_bundle.h"
#include "game/core/mgr_prefab.h"
#include "tests/game/core/broken_bundles.h"
#include "tests/game/core/scene_fixture.h"
#include "tests/support/game_fixture.h"
#include "tests/support/test_assets.h"

using namespace dt;

// Counts creation steps, to show which calls build objects.
class PrefabProbe : public Component {
    DT_COMPONENT(PrefabProbe, Component)
public:
    // Both counters are static, so they outlive the objects and the tests; the fixture's SetUp
    // sets them back to zero.
    static inline int awakes = 0;
    static inline int lockActions = 0;
    // Registering the method as a message lets the popup code hand over its callbacks by name,
    // without knowing this type.
    static void describe(TypeBuilder<PrefabProbe>& b) { b.message("SetLockActions", &PrefabProbe::SetLockActions); }
    void SetLockActions(NumLockActions a) {
        ++lockActions;
        actions = std::move(a);
    }
    NumLockActions actions;

protected:
    void awake() override { ++awakes; }
};
DT_DEFINE_COMPONENT(PrefabProbe)

namespace {

// Gives the tests a prefab manager over a temporary asset folder. By default templates come from
// resources and the callback runs inside the call; holdBundleRequests() swaps in a source that
// queues its answers until deliverBundles().
class MgrPrefabTest : public dt::test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The templates below name PrefabProbe as text, so the type has to be registered before
        // one of them is built.
        ComponentRegistry::add(PrefabProbe::staticType());
        PrefabProbe::awakes = PrefabProbe::lockActions = 0;
        App::Overrides().exportModel = ExportModel::Debug;
        assets = std::make_unique<dt::test::TestAssets>();
        // The position 7, 7, 0 differs from those the tests ask for, so a placement that kept the
        // template's own position would show.
        assets->write("Prefabs/Box.json", R"({"object": {"name": "Box", "position": [7, 7, 0],
            "components": [{"type": "PrefabProbe"}]}})");
        assets->write("Sprites/red.svg", dt::test::TestAssets::svg());
        assets->write("Prefabs/Picture.json", R"({"object": {"name": "Picture",
            "components": [{"type": "PrefabProbe"}, {"type": "SpriteRenderer", "fields": {"sprite": "Sprites/red"}}]}})");
        prefab = App::GetMgrPrefab();
        ASSERT_NE(prefab, nullptr);
        // Answers any scene name with an empty scene, so a test can change scenes without a scene
        // file.
        engine->scenes().setSceneSource([](const std::string& name) {
            return std::make_optional(std::make_pair(std::string(R"({"objects": []})"), "test scene " + name));
        });
    }
    void TearDown() override {
        assets.reset();
        GameTest::TearDown();
    }
    // A bundle source that answers only when the test says so.
    void holdBundleRequests() {
        prefab->BundleSource = [this](MgrPrefab&, const std::string& bundle, const std::string& asset,
                                      MgrPrefab::TemplateCallback done) {
            requested.push_back(bundle);
            // Asset and callback are copied into the closure, because the parameters are gone by
            // the time it runs. A template that is not found leaves the callback uncalled.
            pending.push_back([asset, done] {
                if (auto t = Resources::loadTemplate("Prefabs/" + asset)) done(t);
            });
        };
    }
    void deliverBundles() {
        // The queue is moved out before it is walked, so a callback that makes a new request adds
        // to the empty queue and waits for the next delivery instead of changing the vector under
        // the loop.
        auto now = std::move(pending);
        pending.clear();
        for (auto& f : now) f();
    }
    std::unique_ptr<dt::test::TestAssets> assets;
    MgrPrefab* prefab = nullptr;
    std::vector<std::string> requested;
    std::vector<std::function<void()>> pending;
};

TEST_F(MgrPrefabTest, TemplatesArePlacedByParentAndPosition) {
    GameObject* parent = GameObject::create("parent");
    parent->transform().setPosition({5, 5, 0});
    parent->transform().setLocalScale({2, 2, 2});

    GameObject* got = nullptr;
    prefab->CreateFromTemplate(parent, "Box", Vec3{1, 2, 0}, [&](GameObject* g) { got = g; });
    ASSERT_NE(got, nullptr);  // resource source: before the call returns
    EXPECT_EQ(got->name(), "Box(Clone)");
    EXPECT_EQ(got->parent(), parent);
    // The position is taken in the parent's space: in the world the box stands at 5 + 2 * 1 = 7
    // and 5 + 2 * 2 = 9.
    EXPECT_EQ(got->transform().localPosition(), (Vec3{1, 2, 0}));
    EXPECT_EQ(got->transform().localScale(), (Vec3{0.5f, 0.5f, 0.5f}));  // its world size was kept

    GameObject* plain = nullptr;
    prefab->CreateFromTemplate(parent, "Box", [&](GameObject* g) { plain = g; });
    ASSERT_NE(plain, nullptr);
    // Without a position the object goes to the parent's origin, not to the template's 7, 7, 0.
    EXPECT_EQ(plain->transform().localPosition(), (Vec3{0, 0, 0}));

    GameObject* loose = nullptr;
    prefab->CreateFromTemplate("Box", Vec3{1, 2, 0}, [&](GameObject* g) { loose = g; });
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->parent(), nullptr);
    EXPECT_EQ(loose->transform().position(), (Vec3{1, 2, 0}));

    bool called = false;
    prefab->CreateFromTemplate(parent, "NoSuchBox", [&](GameObject*) { called = true; });
    EXPECT_FALSE(called);
    // One awake for each of the three boxes; the call for the missing template built nothing.
    EXPECT_EQ(PrefabProbe::awakes, 3);
}

TEST_F(MgrPrefabTest, BundleTemplatesArriveLaterAndNeverIntoALeftScene) {
    // With this asset type, requests that name no load source go to BundleSource.
    App::GetInstance()->_AssetType = AssetType::Bundle;
    holdBundleRequests();
    GameObject* parent = GameObject::create("parent");
    int created = 0;
    GameObject* got = nullptr;
    prefab->CreateFromTemplate(parent, "Box", Vec3{1, 2, 0}, [&](GameObject* g) { ++created, got = g; });
    EXPECT_EQ(created, 0);  // the call returns before the bundle is there
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0], "Box");
    deliverBundles();
    ASSERT_EQ(created, 1);
    EXPECT_EQ(got->parent(), parent);
    EXPECT_EQ(got->transform().localPosition(), (Vec3{1, 2, 0}));

    // The scene is left before the next template arrives: nothing is made, the drop is logged.
    prefab->CreateFromTemplate(parent, "Box", [&](GameObject*) { ++created; });
    engine->scenes().loadScene("next");
    step();
    // Counted after the step, when the old scene and the parent in it are gone, so the late
    // delivery alone could change the number.
    const size_t live = Object::liveCount();
    deliverBundles();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(Object::liveCount(), live);
    EXPECT_TRUE(log->contains("arrived after its parent was destroyed"));

    // A bundle without the asset never calls back; the resource source is still there on request.
    prefab->CreateFromTemplate(nullptr, "NoSuchBox", [&](GameObject*) { ++created; });
    deliverBundles();
    prefab->CreateFromTemplate(
        nullptr, "Box", [&](GameObject*) { ++created; }, LoadSource::Resources);
    // The first delivery made one, and the explicit resource request made the second before its
    // call returned, even with the app set to bundles.
    EXPECT_EQ(created, 2);
}

TEST_F(MgrPrefabTest, BundleNamesAreTheEscapedNameWithoutPercentSigns) {
    EXPECT_EQ(MgrPrefab::BundleNameOf("Box"), "Box");
    // The slash escapes to %2F and loses its percent sign. In the next case the space gives 20 and
    // the percent sign itself gives 25.
    EXPECT_EQ(MgrPrefab::BundleNameOf("Lock/NumLockView"), "Lock2FNumLockView");
    EXPECT_EQ(MgrPrefab::BundleNameOf("a b%"), "a20b25");
}

TEST_F(MgrPrefabTest, SpritesAreReadFromTheTemplateWithoutBuildingIt) {
    const size_t live = Object::liveCount();
    std::vector<std::shared_ptr<Sprite>> got;
    prefab->LoadSprite("Picture", [&](std::shared_ptr<Sprite> s) { got.push_back(std::move(s)); });
    prefab->LoadSprite("Box", [&](std::shared_ptr<Sprite> s) { got.push_back(std::move(s)); });  // no renderer
    // Two requests but one answer: a template without a sprite renderer does not call back with
    // null, it does not call back.
    ASSERT_EQ(got.size(), 1u);
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0]->key(), "Sprites/red");
    EXPECT_EQ(PrefabProbe::awakes, 0);
    EXPECT_EQ(Object::liveCount(), live);

    std::shared_ptr<const Template> t;
    prefab->LoadObject("Picture", [&](std::shared_ptr<const Template> x) { t = std::move(x); });
    ASSERT_NE(t, nullptr);
    // The caller gives the bare name; the loaded template carries the path with its Prefabs/
    // folder.
    EXPECT_EQ(t->path, "Prefabs/Picture");
}

TEST_F(MgrPrefabTest, DestroyAndUnloadFreesWhatTheObjectHeldOnceItIsGone) {
    // The immediate form must remove the object and free the clip within the call, so that branch
    // takes no step. The deferred form gets one frame to remove the object and another before the
    // clip is checked.
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "immediate" : "end of frame");
        GameObject* g = GameObject::create("speaker");
        auto* source = g->addComponent<AudioSource>();
        source->setClip(AudioClips::load("Audios/bubble_click1"));
        // A weak pointer watches the clip without keeping it alive. The check on the next line
        // shows that something else still holds it, without which the final check would prove
        // nothing.
        std::weak_ptr<AudioClip> clip = source->clip();
        ASSERT_FALSE(clip.expired());
        Weak<GameObject> handle(g);
        if (immediate) {
            prefab->DestroyImmediateAndUnload(g, 0);
            EXPECT_FALSE(handle);
        } else {
            prefab->DestroyAndUnload(g, 0);
            EXPECT_TRUE(handle);  // removed at the end of the frame
            step();
            EXPECT_FALSE(handle);
            step();
        }
        EXPECT_TRUE(clip.expired());
    }
}

TEST_F(MgrPrefabTest, NumLockGoesUnderTheFirstRootNamedUIRoot) {
    // The position 3, 3, 0 makes the later check for 0, 0, 0 show that the popup was moved to the
    // root's origin.
    assets->write("Lock/NumLockView.json", R"({"object": {"name": "NumLockView", "position": [3, 3, 0],
        "components": [{"type": "PrefabProbe"}]}})");
    int passed = 0;
    EXPECT_EQ(prefab->ShowNumLock([&] { ++passed; }), nullptr);
    EXPECT_TRUE(log->contains("scenes is no UI Root !"));

    GameObject* canvas = GameObject::create("Canvas");
    canvas->addComponent<UIRoot>();
    EXPECT_EQ(prefab->ShowNumLock([&] { ++passed; }), nullptr);
    EXPECT_TRUE(log->contains("sences is UIRoot name is not UI Root !"));

    GameObject* first = GameObject::create("UI Root");
    first->addComponent<UIRoot>();
    // A layer set on the root alone, so the popup can have 5 only by taking it over from its
    // parent.
    first->setLayer(5);
    GameObject* second = GameObject::create("UI Root");
    second->addComponent<UIRoot>();
    GameObject* popup = prefab->ShowNumLock([&] { ++passed; });
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(prefab->ShowNumLock([&] { ++passed; }, [] {}), nullptr) << "one lock at a time";
    EXPECT_EQ(popup->parent(), first);
    EXPECT_EQ(popup->transform().localPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(popup->layer(), 5);
    // Still one after the refused second call: the open popup keeps the callbacks it was given
    // first.
    ASSERT_EQ(PrefabProbe::lockActions, 1);
    auto* probe = popup->getComponent<PrefabProbe>();
    ASSERT_TRUE(probe && probe->actions.pass);
    // The one-argument form leaves close empty, so a popup has to test it before calling it.
    EXPECT_FALSE(probe->actions.close);
    probe->actions.pass();
    // The count goes from 0 to 1 here, so neither the refused calls nor the opening ran a pass
    // callback.
    EXPECT_EQ(passed, 1);

    destroyImmediate(popup);  // once it is gone, the next one opens
    GameObject* again = prefab->ShowNumLock([&] { ++passed; }, [] {});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->parent(), first);
    EXPECT_TRUE(again->getComponent<PrefabProbe>()->actions.close);
}

// Writes no popup template of its own, so this one must load from the project's assets.
TEST_F(MgrPrefabTest, TheShippedNumLockTemplateLoads) {
    GameObject* root = GameObject::create("UI Root");
    root->addComponent<UIRoot>();
    GameObject* popup = prefab->ShowNumLock([] {});
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->name(), "NumLockView(Clone)");
}

}  // namespace

namespace {

class MgrPrefabBundleTest : public dt::test::SceneTest {};

TEST_F(MgrPrefabBundleTest, TemplatesComeOutOfTheirOwnBundleOnALaterFrame) {
    useBundles();
    // The file is named after the template it holds, as the manager looks a template up in the
    // bundle of its own name.
    writeBundle(MgrBundle::BundleNameOf("Props/Lamp"),
                {{AssetKind::Template, "Props/Lamp", R"({"object": {"name": "Lamp"}})"}});
    MgrPrefab* prefab = App::GetMgrPrefab();
    ASSERT_NE(prefab, nullptr);
    GameObject* parent = GameObject::create("parent");
    GameObject* got = nullptr;
    prefab->CreateFromTemplate(parent, "Props/Lamp", Vec3{1, 2, 0}, [&](GameObject* g) { got = g; });
    EXPECT_EQ(got, nullptr);
    ASSERT_TRUE(stepUntil([&] { return got != nullptr; }));
    EXPECT_EQ(got->name(), "Lamp(Clone)");
    EXPECT_EQ(got->parent(), parent);
    EXPECT_EQ(got->transform().localPosition(), (Vec3{1, 2, 0}));

    // No bundle of that name and no such template in the build: one line, nothing is called back.
    bool called = false;
    log->clear();
    prefab->LoadObject("Props/Nothing", [&](std::shared_ptr<const Template>) { called = true; });
    step(30);
    EXPECT_FALSE(called);
    ASSERT_EQ(log->texts(LogLevel::Error).size(), 1u);
    EXPECT_TRUE(log->texts(LogLevel::Error)[0].starts_with("Props2FNothing : ")) << log->texts(LogLevel::Error)[0];
}

// A template whose bundle cannot be read, whatever is wrong with it, comes from the build's
// resource folders instead, with one warning naming the bundle file.
TEST_F(MgrPrefabBundleTest, AnUnreadableBundleGivesWayToTheBuiltInTemplate) {
    useBundles();
    // The built-in copy has another object name, so the name of the created object tells which
    // source it came from.
    writeFile(root / "Resources" / "Prefabs" / "Props" / "Lamp.json", R"({"object": {"name": "BuiltInLamp"}})");
    writeBundle(MgrBundle::BundleNameOf("Props/Lamp"),
                {{AssetKind::Template, "Props/Lamp", R"({"object": {"name": "Lamp"}})"}});
    // The intact bytes are read once, before the loop overwrites the file. Each case then damages
    // a fresh copy, and faults do not add up.
    const auto good = *Files::readBytes(streamingPath("Props2FLamp"));
    MgrPrefab* prefab = App::GetMgrPrefab();
    ASSERT_NE(prefab, nullptr);
    for (const test::BrokenCase& c : test::brokenBundles()) {
        SCOPED_TRACE(c.name);
        test::writeBroken(streamingPath("Props2FLamp"), good, c.kind);
        // Cleared for each case, so the single warning expected below belongs to this bundle and
        // not to the one before.
        log->clear();
        GameObject* got = nullptr;
        prefab->CreateFromTemplate("Props/Lamp", Vec3{3, 0, 0}, [&](GameObject* g) { got = g; });
        ASSERT_TRUE(stepUntil([&] { return got != nullptr; }, 30));
        EXPECT_EQ(got->name(), "BuiltInLamp(Clone)");
        EXPECT_EQ(got->transform().position(), (Vec3{3, 0, 0}));
        // A fallback that worked is reported as a warning; an error is for a template found in
        // neither place, as with Props/Nothing above.
        EXPECT_TRUE(log->texts(LogLevel::Error).empty());
        auto warnings = log->texts(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].starts_with("Props2FLamp : file://")) << warnings[0];
        EXPECT_NE(warnings[0].find("/Props2FLamp.dtbundle: "), std::string::npos) << warnings[0];
        EXPECT_TRUE(warnings[0].ends_with("; the built-in template \"Prefabs/Props/Lamp\" is used instead"))
            << warnings[0];
        destroyImmediate(got);
    }
}

}  // namespace
