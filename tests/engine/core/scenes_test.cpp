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

// Runs each scene test against its own assets folder. SetUp points the engine's asset roots at
// that folder and TearDown puts the earlier roots back, so a test sees only the scenes and
// templates it writes itself.
class Scenes : public dt::test::EngineTest {
protected:
    // The base SetUp runs first, so the engine is up before anything else is touched. The roots
    // are global, so they are saved before being replaced; saving them afterwards would store the
    // test folder. The journal is global too, and is emptied so that entries from an earlier test
    // cannot satisfy or break a check here.
    void SetUp() override {
        EngineTest::SetUp();
        dt::test::registerTestComponents();
        root = dt::test::freshDir("assets");
        savedRoots = Assets::roots();
        Assets::setRoots({root});
        journal().clear();
    }
    // The engine is torn down first, while the test's roots still apply. Templates left in the
    // cache are dropped last: tests reuse names such as "Prefabs/Thing" and "Prefabs/A" with
    // different contents, and a cached one could otherwise answer for a later test's file.
    void TearDown() override {
        EngineTest::TearDown();
        Assets::setRoots(savedRoots);
        Resources::unloadUnused();
    }
    // Creates missing folders on the way and replaces a file that already exists, which lets a
    // loop rewrite "Scenes/bad.json" for each case. The stream is a temporary, so the text is
    // flushed and the file closed before this returns and a load can read it.
    void write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    std::filesystem::path root;
    std::vector<std::filesystem::path> savedRoots;
};

// The hero names "goal" and "goalRec" before either is declared, so loading it works only if
// references are resolved after all the objects have been read. Position and scale are given with
// two numbers to cover the short form.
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
    // The file gives the layer by name; "UI" must come out as number 5.
    EXPECT_EQ(hero->layer(), 5);
    EXPECT_NEAR(hero->transform().eulerAngles().z, 90, 1e-3);
    auto* r = hero->getComponent<Recorder>();
    EXPECT_EQ(r->count, 3);
    EXPECT_FLOAT_EQ(r->speed, 1.5f);
    EXPECT_EQ(r->offset, (Vec3{1, 2, 3}));
    // The last two hex digits are alpha: 80 is 128, and 128 / 255 is about 0.502, hence the
    // tolerance of 0.01 around 0.5.
    EXPECT_NEAR(r->tint.a, 0.5f, 0.01f);
    EXPECT_EQ(r->numbers, (std::vector<int>{1, 2, 3}));
    GameObject* goal = findGameObject("goal");
    EXPECT_EQ(r->target.get(), goal);
    EXPECT_EQ(r->peer.get(), goal->getComponent<Recorder>());
    // A scale of two numbers leaves z at 1, not 0, so [2, 3] reads as (2, 3, 1).
    EXPECT_EQ(goal->transform().localScale(), (Vec3{2, 3, 1}));
    EXPECT_FALSE(hero->transform().find("hand")->gameObject().activeSelf());
    // Creation steps ran after every field was set.
    EXPECT_EQ(journal()[0], "hero:awake");
}

// An object with objects inside it `levels` deep, and a scene file of it.
std::string nestedObject(int levels) {
    // Builds the text in a loop rather than by recursion, so 100000 levels cost no stack here.
    // There are `levels` wrappers plus the leaf: nestedObject(1) gives
    // {"name":"n","children":[{"name":"leaf"}]}, which is two objects deep.
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"name":"n","children":[)";
    s += R"({"name":"leaf"})";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s;
}
std::string nestedScene(int levels) { return R"({"objects":[)" + nestedObject(levels) + "]}"; }

// Each case is loaded over a running scene. It must log exactly one line holding the expected text
// and the file name, keep the old scene, and leave the number of live objects unchanged.
TEST_F(Scenes, BadFilesNameFileAndKeyAndBuildNothing) {
    // The case table keeps only c_str() pointers into these two strings, so they must be named
    // variables that outlive it. The two sizes reach different limits: each wrapper adds an object
    // and an array, so 100 levels make about 200 levels of JSON, under the 256 allowed, and fail
    // on the 64 objects instead.
    const std::string nested = nestedScene(100000), deep = nestedScene(100);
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
        // Templates holding themselves, and nesting past its limits, would overflow the stack.
        {"template in itself", R"({"objects":[{"name":"a"},{"template":"Prefabs/Self"}]})",
         "objects[1].children[0].template: template \"Prefabs/Self\" holds itself (Prefabs/Self > Prefabs/Self, in "},
        {"template in a template in itself", R"({"objects":[{"template":"Prefabs/A"}]})",
         "objects[0].children[0].children[0].template: template \"Prefabs/A\" holds itself (Prefabs/A > Prefabs/B > "
         "Prefabs/A, in "},
        {"template based on itself", R"({"objects":[{"template":"Prefabs/Loop"}]})",
         "objects[0]<Prefabs/Loop>.template: template \"Prefabs/Loop\" holds itself"},
        {"100000 nested children", nested.c_str(), "objects[0]: nested more than 256 levels deep"},
        {"100 nested objects", deep.c_str(), ".children[0]: objects nested more than 64 deep"},
    };
    // Four templates for the cycle cases: Self holds itself as a child, A and B hold each other,
    // and Loop is based on itself. Self carries a Recorder, so a half-built copy would have a
    // component to leave behind as well as an object.
    write("Resources/Prefabs/Self.json",
          R"({"object":{"name":"Self","components":[{"type":"Recorder"}],"children":[{"template":"Prefabs/Self"}]}})");
    write("Resources/Prefabs/A.json", R"({"object":{"name":"A","children":[{"template":"Prefabs/B"}]}})");
    write("Resources/Prefabs/B.json", R"({"object":{"name":"B","children":[{"template":"Prefabs/A"}]}})");
    write("Resources/Prefabs/Loop.json", R"({"object":{"template":"Prefabs/Loop"}})");
    write("Scenes/ok.json", R"({"objects":[{"name":"keeper","components":[{"type":"Recorder"}]}]})");
    engine->scenes().loadScene("ok");
    step();
    // Counted once the good scene is in place, so the baseline includes the keeper and its
    // component. A failed load must come back to exactly this number.
    size_t live = Object::liveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("Scenes/bad.json", c.text);
        log->clear();
        engine->scenes().loadScene("bad");
        step();
        // An assertion, not an expectation, because the next lines read entries()[0], which does
        // not exist when nothing was logged.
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

// A number beyond what its value may reach leaves out only the scene entry that holds it, with
// one line naming the file and the key; the rest of the scene loads and runs, and references
// to what was left out read as empty.
TEST_F(Scenes, NumbersBeyondTheirBoundLeaveOutOnlyTheirObject) {
    write("Resources/Prefabs/Thing.json", R"({"object":{"name":"Thing","components":[{"type":"Recorder",
        "fields":{"tag":"thing"}}]}})");
    // Objects 1 to 4 and 6 each hold one number out of bounds, in a position, a scale, a field or
    // a child. Object 5 sits exactly on the limits, 100000 for position and 1000 for scale, and
    // must load, as must its rotation of 1e9. 1e39 is too large for a float, while 1e30 would fit
    // one but is beyond the bound for positions.
    write("Scenes/edge.json", R"({"objects":[
        {"name":"keeper","components":[{"type":"Recorder","fields":{"tag":"keeper",
            "target":{"ref":"far"},"peer":{"ref":"farRec"}}}]},
        {"name":"far","id":"far","position":[1e30,0],"components":[{"type":"Recorder","id":"farRec","fields":{"tag":"far"}}]},
        {"name":"big","scale":[1,2000],"components":[{"type":"Recorder","fields":{"tag":"big"}}]},
        {"name":"fast","components":[{"type":"Recorder","fields":{"tag":"fast","speed":1e39}}]},
        {"template":"Prefabs/Thing","name":"thing","children":[{"name":"deepFar","position":[0,-2e5,0]}]},
        {"name":"edge","id":"edge","position":[-100000,100000],"scale":1000,"rotation":1e9,
         "components":[{"type":"Recorder","fields":{"tag":"edge"}}]},
        {"name":"late","components":[{"type":"Recorder","fields":{"tag":"late","target":{"ref":"edge"}}}],
         "children":[{"name":"lateChild","position":[1e6,0]}]}]})");
    engine->scenes().loadScene("edge");
    step();
    const std::vector<std::string> reasons = {
        "objects[1].position: 1e+30 is beyond ±100000, the most this value may be; objects[1] is left out",
        "objects[2].scale: 2000 is beyond ±1000, the most this value may be; objects[2] is left out",
        "objects[3].components[0].fields.speed: 1e+39 is beyond ±3.40282e+38, the most this value may be; objects[3] "
        "is left out",
        "objects[4].children[0].position: -200000 is beyond ±100000, the most this value may be; objects[4] is left "
        "out",
        // Its reference, asked for before the child was read, goes with it.
        "objects[6].children[0].position: 1e+06 is beyond ±100000, the most this value may be; objects[6] is left out",
    };
    auto errors = log->texts(LogLevel::Error);
    // The errors are compared by index below, so they must also come in the order of the entries
    // in the file.
    ASSERT_EQ(errors.size(), reasons.size());
    for (size_t i = 0; i < reasons.size(); ++i) {
        EXPECT_TRUE(errors[i].starts_with("scene \"edge\": " + (root / "Scenes/edge.json").string() + ": "))
            << errors[i];
        EXPECT_TRUE(errors[i].ends_with(reasons[i])) << errors[i];
    }
    // "Thing" is the template's own name and "thing" the name the scene gives it. Both are looked
    // up, so a copy left behind before its renaming would be noticed too.
    for (const char* gone : {"far", "big", "fast", "thing", "Thing", "deepFar", "late"})
        EXPECT_EQ(findGameObject(gone), nullptr) << gone;
    GameObject* keeper = findGameObject("keeper");
    ASSERT_NE(keeper, nullptr);
    EXPECT_FALSE(keeper->getComponent<Recorder>()->target);
    EXPECT_FALSE(keeper->getComponent<Recorder>()->peer);
    EXPECT_NE(findGameObject("edge"), nullptr);
    step(3);
    // A left-out object must not have run any step, not even its awake. Each journal entry starts
    // with the recorder's tag, so an entry with another tag would betray one.
    for (const std::string& entry : journal())
        EXPECT_TRUE(entry.starts_with("keeper:") || entry.starts_with("edge:")) << entry;
    EXPECT_GE(std::count(journal().begin(), journal().end(), "edge:update"), 3);
}

TEST_F(Scenes, SwitchTearsDownTheOldSceneAndKeepsSurvivors) {
    write("Scenes/a.json", R"({"objects":[{"name":"inA","components":[{"type":"Recorder","fields":{"tag":"a"}}]}]})");
    write("Scenes/b.json", R"({"objects":[{"name":"inB"}]})");
    engine->scenes().loadScene("a");
    step();
    GameObject* keep = GameObject::create("keep");
    keep->markSurviveSceneChange();
    // A weak reference can be tested after the switch without touching a destroyed object; a raw
    // pointer could not tell.
    Weak<GameObject> wa(findGameObject("inA"));
    int loaded = 0;
    // The listener belongs to the object that survives the switch, and counts only scene "b", so
    // the final value of 1 means that it was told once about the new scene.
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
    // Set before the first step, so the load has no chance to activate. Ten steps then show that
    // it waits: progress stays from 0.85 to just under 1, and no object of the scene can be found.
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
    // A load that fails still counts as done, so code waiting on isDone() does not wait for ever;
    // failed() tells the two endings apart.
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
    // The part sits at x = 1 inside the copy, and the parent at x = 10, so its world position is
    // 11: the copy keeps its local place under the new parent.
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
    // The scene's Recorder entry changes the template's Recorder instead of replacing it: count
    // becomes 4 while the tag "thing" from the template stays.
    EXPECT_EQ(one->getComponent<Recorder>()->count, 4);
    EXPECT_EQ(one->getComponent<Recorder>()->tag, "thing");
    // Inside the second copy "me" still means that copy, although the scene gives the id "me" to
    // the first.
    EXPECT_EQ(two->getComponent<Recorder>()->target.get(), two);
    // The watcher stands outside both copies, so its "me" is the id written in the scene, which is
    // that of "one".
    EXPECT_EQ(findGameObject("watcher")->getComponent<Recorder>()->target.get(), one);
    EXPECT_NE(two->transform().find("extra"), nullptr);

    write("Resources/Prefabs/Loop.json", R"({"object":{"template":"Prefabs/Loop"}})");
    Resources::unloadUnused();
    write("Scenes/loop.json", R"({"objects":[{"template":"Prefabs/Loop"}]})");
    log->clear();
    engine->scenes().loadScene("loop");
    step();
    EXPECT_TRUE(log->contains("template \"Prefabs/Loop\" holds itself"));
}

// What is no cycle loads: a template used twice side by side, or again among the children a
// use of it adds; objects as deep as the limit allows.
TEST_F(Scenes, TemplatesUsedAgainOutsideThemselvesLoad) {
    write("Resources/Prefabs/Leaf.json", R"({"object":{"name":"Leaf"}})");
    write("Resources/Prefabs/Pair.json",
          R"({"object":{"name":"Pair","children":[{"template":"Prefabs/Leaf"},{"template":"Prefabs/Leaf"}]}})");
    write("Scenes/s.json", R"({"objects":[
        {"template":"Prefabs/Pair","children":[{"template":"Prefabs/Pair","name":"inner"}]}]})");
    engine->scenes().loadScene("s");
    step();
    EXPECT_TRUE(log->texts(LogLevel::Error).empty());
    GameObject* pair = findGameObject("Pair");
    ASSERT_NE(pair, nullptr);
    // Children added by a use join those of the template: two leaves plus "inner" make three.
    // "inner" is a Pair itself and has its own two leaves.
    EXPECT_EQ(pair->transform().childCount(), 3u);
    EXPECT_EQ(pair->transform().find("inner")->childCount(), 2u);

    // 63 wrappers and the leaf make 64 objects, the deepest nesting still accepted.
    write("Scenes/deep.json", nestedScene(63));
    engine->scenes().loadScene("deep");
    step();
    EXPECT_TRUE(log->texts(LogLevel::Error).empty());
    EXPECT_NE(findGameObject("leaf"), nullptr);
}

// A template that holds itself, made at run time, or one nested past the limit: nothing is
// made, nothing of it is left, one line names the file and the key.
TEST_F(Scenes, TemplatesThatHoldThemselvesOrNestTooDeepMakeNothing) {
    write("Resources/Prefabs/A.json",
          R"({"object":{"name":"A","components":[{"type":"Recorder"}],"children":[{"template":"Prefabs/B"}]}})");
    write("Resources/Prefabs/B.json", R"({"object":{"name":"B","children":[{"template":"Prefabs/A"}]}})");
    auto t = Resources::loadTemplate("Prefabs/A");
    // Reading A succeeds because the cycle only shows once the nested templates are followed,
    // which happens in instantiate.
    ASSERT_TRUE(t);
    const size_t live = Object::liveCount();
    EXPECT_EQ(instantiate(*t), nullptr);
    step();
    ASSERT_EQ(log->entries().size(), 1u);
    // The key path follows the expanded objects: the first children[0] is B inside A, the second
    // is A again inside B. The line starts with the file being instantiated and ends with B.json,
    // where the repeated use is written.
    EXPECT_NE(log->entries()[0].text.find("A.json: object.children[0].children[0].template: template "
                                          "\"Prefabs/A\" holds itself (Prefabs/A > Prefabs/B > Prefabs/A, in "),
              std::string::npos)
        << log->entries()[0].text;
    EXPECT_NE(log->entries()[0].text.find("B.json)"), std::string::npos) << log->entries()[0].text;
    EXPECT_EQ(Object::liveCount(), live);
    // A's Recorder would have written to the journal on waking, so an empty journal shows that no
    // creation step ran before the cycle was found.
    EXPECT_TRUE(journal().empty());

    // Copying a template this deep would overflow the stack: it is refused as it is read.
    write("Resources/Prefabs/Deep.json", R"({"object":)" + nestedObject(100000) + "}");
    log->clear();
    EXPECT_EQ(Resources::loadTemplate("Prefabs/Deep"), nullptr);
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_NE(log->entries()[0].text.find("Deep.json: object: nested more than 256 levels deep"), std::string::npos)
        << log->entries()[0].text;
}

TEST_F(Scenes, UnloadUnusedFreesTemplatesNobodyHolds) {
    write("Resources/Prefabs/A.json", R"({"object":{"name":"A"}})");
    auto held = Resources::loadTemplate("Prefabs/A");
    Resources::unloadUnused();
    EXPECT_EQ(Resources::cachedTemplates(), 1u);
    // The cache gives up a template only when nobody else holds it: the first unload leaves one
    // because `held` still points to it, and after this reset the second unload leaves none.
    held.reset();
    Resources::unloadUnused();
    EXPECT_EQ(Resources::cachedTemplates(), 0u);
    EXPECT_EQ(Resources::loadTemplate("Prefabs/Missing"), nullptr);
}
