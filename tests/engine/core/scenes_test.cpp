// Scene files and templates: building, references, errors, switching.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "tests/engine/core/test_components.h"
#include "tests/support/engine_fixture.h"

using namespace dt;
using dt::test::journal;
using dt::test::Recorder;

namespace {

class Scenes : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dt::test::registerTestComponents();
        root = dt::test::freshDir("assets");
        savedRoots = Assets::roots();
        Assets::setRoots({root});
        journal().clear();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Assets::setRoots(savedRoots);
        Resources::unloadUnused();
    }
    void write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    std::filesystem::path root;
    std::vector<std::filesystem::path> savedRoots;
};

const char* kGood = R"({
  "objects": [
    { "name": "hero", "id": "hero", "tag": "Dino", "layer": "UI", "position": [1, 2], "rotation": 90,
      "components": [ { "type": "Recorder", "id": "heroRec",
                        "fields": { "tag": "hero", "count": 3, "speed": 1.5, "offset": [1, 2, 3],
                                    "tint": "#FF000080", "numbers": [1, 2, 3], "target": { "ref": "goal" },
                                    "peer": { "ref": "goalRec" } } } ],
      "children": [ { "name": "hand", "active": false } ] },
    { "name": "goal", "id": "goal", "scale": [2, 3],
      "components": [ { "type": "LoudRecorder", "id": "goalRec", "fields": { "tag": "goal", "volume": 9 } } ] }
  ]
})";

}  // namespace

TEST_F(Scenes, LoadBuildsObjectsWithFieldsAndReferences) {
    write("Scenes/one.json", kGood);
    engine->scenes().loadScene("one");
    step();
    GameObject* hero = findGameObject("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->tag(), "Dino");
    EXPECT_EQ(hero->layer(), 5);
    EXPECT_NEAR(hero->transform().eulerAngles().z, 90, 1e-3);
    auto* r = hero->getComponent<Recorder>();
    EXPECT_EQ(r->count, 3);
    EXPECT_FLOAT_EQ(r->speed, 1.5f);
    EXPECT_EQ(r->offset, (Vec3{1, 2, 3}));
    EXPECT_NEAR(r->tint.a, 0.5f, 0.01f);
    EXPECT_EQ(r->numbers, (std::vector<int>{1, 2, 3}));
    GameObject* goal = findGameObject("goal");
    EXPECT_EQ(r->target.get(), goal);
    EXPECT_EQ(r->peer.get(), goal->getComponent<Recorder>());
    EXPECT_EQ(goal->transform().localScale(), (Vec3{2, 3, 1}));
    EXPECT_FALSE(hero->transform().find("hand")->gameObject().activeSelf());
    // Creation steps ran after every field was set.
    EXPECT_EQ(journal()[0], "hero:awake");
}

TEST_F(Scenes, BadFilesNameFileAndKeyAndBuildNothing) {
    struct Case {
        const char* what;
        const char* text;
        const char* expect;
    };
    const Case cases[] = {
        {"json", "{ \"objects\": [ ", "not valid JSON"},
        {"no objects", "{ }", "objects: missing"},
        {"type", R"({"objects":[{"name":"a","components":[{"type":"Nope"}]}]})", "objects[0].components[0].type"},
        {"field", R"({"objects":[{"name":"a","components":[{"type":"Recorder","fields":{"cuont":1}}]}]})",
         "objects[0].components[0].fields.cuont"},
        {"value", R"({"objects":[{"name":"a","components":[{"type":"Recorder","fields":{"count":"x"}}]}]})",
         "expected an integer"},
        {"range", R"({"objects":[{"name":"a","components":[{"type":"Recorder","fields":{"count":99999999999}}]}]})",
         "out of range"},
        {"ref", R"({"objects":[{"name":"a","components":[{"type":"Recorder","fields":{"target":{"ref":"zz"}}}]}]})",
         "no object with id \"zz\""},
        {"dup", R"({"objects":[{"name":"a","id":"x"},{"name":"b","id":"x"}]})", "used twice"},
        {"component dup", R"({"objects":[{"name":"a","id":"x","components":[{"type":"Recorder","id":"x"}]}]})",
         "objects[0].components[0].id: id \"x\" used twice"},
        {"name", R"({"objects":[{"name":5}]})", "objects[0].name: expected a string"},
        {"tag", R"({"objects":[{"name":"a","tag":true}]})", "objects[0].tag: expected a string"},
        {"active", R"({"objects":[{"name":"a","active":"yes"}]})", "objects[0].active: expected true or false"},
        {"enabled", R"({"objects":[{"name":"a","components":[{"type":"Recorder","enabled":1}]}]})",
         "objects[0].components[0].enabled: expected true or false"},
        {"key", R"({"objects":[{"name":"a","postion":[1,2]}]})", "objects[0].postion: unknown key"},
        {"layer", R"({"objects":[{"name":"a","layer":"Nowhere"}]})", "unknown layer"},
        {"child", R"({"objects":[{"name":"a","children":[{"name":"b","scale":"big"}]}]})",
         "objects[0].children[0].scale"},
    };
    write("Scenes/ok.json", R"({"objects":[{"name":"keeper","components":[{"type":"Recorder"}]}]})");
    engine->scenes().loadScene("ok");
    step();
    size_t live = Object::liveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("Scenes/bad.json", c.text);
        log->clear();
        engine->scenes().loadScene("bad");
        step();
        ASSERT_EQ(log->entries().size(), 1u);
        EXPECT_NE(log->entries()[0].text.find(c.expect), std::string::npos) << log->entries()[0].text;
        EXPECT_NE(log->entries()[0].text.find("bad.json"), std::string::npos);
        // The running scene stays and nothing half-built is left.
        EXPECT_NE(findGameObject("keeper"), nullptr);
        EXPECT_EQ(Object::liveCount(), live);
    }
    log->clear();
    engine->scenes().loadScene("missing");
    step();
    EXPECT_TRUE(log->contains("scene \"missing\": no such scene"));
}

TEST_F(Scenes, SwitchTearsDownTheOldSceneAndKeepsSurvivors) {
    write("Scenes/a.json", R"({"objects":[{"name":"inA","components":[{"type":"Recorder","fields":{"tag":"a"}}]}]})");
    write("Scenes/b.json", R"({"objects":[{"name":"inB"}]})");
    engine->scenes().loadScene("a");
    step();
    GameObject* keep = GameObject::create("keep");
    keep->markSurviveSceneChange();
    Weak<GameObject> wa(findGameObject("inA"));
    int loaded = 0;
    engine->scenes().onSceneLoaded(Weak<Object>(keep), [&](Scene& s) { loaded += s.name() == "b"; });
    engine->scenes().loadScene("b");
    step();
    EXPECT_FALSE(wa);
    EXPECT_NE(findGameObject("inB"), nullptr);
    EXPECT_NE(findGameObject("keep"), nullptr);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "a:destroy"), 1);
}

TEST_F(Scenes, AsyncLoadHoldsBelowOneUntilActivationIsAllowed) {
    write("Scenes/a.json", R"({"objects":[{"name":"inA"}]})");
    auto op = engine->scenes().loadSceneAsync("a");
    op->allowActivation = false;
    step(10);
    EXPECT_FALSE(op->isDone());
    EXPECT_GE(op->progress(), 0.85f);
    EXPECT_LT(op->progress(), 1.0f);
    EXPECT_EQ(findGameObject("inA"), nullptr);
    op->allowActivation = true;
    step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_NE(findGameObject("inA"), nullptr);
    auto bad = engine->scenes().loadSceneAsync("none");
    step();
    EXPECT_TRUE(bad->isDone());
    EXPECT_TRUE(bad->failed());
}

TEST_F(Scenes, TemplatesInstantiateAndNestWithPrivateIds) {
    write("Resources/Prefabs/Thing.json", R"({"object":{"name":"Thing","id":"me",
        "components":[{"type":"Recorder","fields":{"tag":"thing","target":{"ref":"me"}}}],
        "children":[{"name":"part","position":[1,0]}]}})");
    auto t = Resources::loadTemplate("Prefabs/Thing");
    ASSERT_TRUE(t);
    GameObject* parent = GameObject::create("parent");
    parent->transform().setLocalPosition({10, 0, 0});
    GameObject* a = instantiate(*t, parent);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "Thing(Clone)");
    EXPECT_EQ(a->parent(), parent);
    EXPECT_NEAR(a->transform().find("part")->position().x, 11, 1e-4);
    EXPECT_EQ(a->getComponent<Recorder>()->target.get(), a);

    // Two uses of the template in one scene, with overrides: ids stay private to each use.
    write("Scenes/s.json", R"({"objects":[
        {"template":"Prefabs/Thing","name":"one","id":"me","position":[5,0],
         "components":[{"type":"Recorder","fields":{"count":4}}]},
        {"template":"Prefabs/Thing","name":"two","children":[{"name":"extra"}]},
        {"name":"watcher","components":[{"type":"Recorder","fields":{"target":{"ref":"me"}}}]}]})");
    engine->scenes().loadScene("s");
    step();
    GameObject* one = findGameObject("one");
    GameObject* two = findGameObject("two");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->getComponent<Recorder>()->count, 4);
    EXPECT_EQ(one->getComponent<Recorder>()->tag, "thing");
    EXPECT_EQ(two->getComponent<Recorder>()->target.get(), two);
    EXPECT_EQ(findGameObject("watcher")->getComponent<Recorder>()->target.get(), one);
    EXPECT_NE(two->transform().find("extra"), nullptr);

    write("Resources/Prefabs/Loop.json", R"({"object":{"template":"Prefabs/Loop"}})");
    Resources::unloadUnused();
    write("Scenes/loop.json", R"({"objects":[{"template":"Prefabs/Loop"}]})");
    log->clear();
    engine->scenes().loadScene("loop");
    step();
    EXPECT_TRUE(log->contains("nested too deeply"));
}

TEST_F(Scenes, UnloadUnusedFreesTemplatesNobodyHolds) {
    write("Resources/Prefabs/A.json", R"({"object":{"name":"A"}})");
    auto held = Resources::loadTemplate("Prefabs/A");
    Resources::unloadUnused();
    EXPECT_EQ(Resources::cachedTemplates(), 1u);
    held.reset();
    Resources::unloadUnused();
    EXPECT_EQ(Resources::cachedTemplates(), 0u);
    EXPECT_EQ(Resources::loadTemplate("Prefabs/Missing"), nullptr);
}
