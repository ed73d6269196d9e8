// Animator controllers and the Animator component under the manual clock.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/render/renderers.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

namespace {

// Records the animation events it receives; some of them act on the animator or the object.
struct EventLog : Component {
    DT_COMPONENT(EventLog, Component)
public:
    // The names given here are what a clip's "function" field is matched against; the method
    // behind each name may take nothing, a string, an int or a float. A handler that is not listed
    // here gets no event.
    static void describe(TypeBuilder<EventLog>& b) {
        b.message("AE_Hit", &EventLog::hit)
            .message("AE_Say", &EventLog::say)
            .message("AE_Num", &EventLog::num)
            .message("AE_Real", &EventLog::real)
            .message("AE_Destroy", &EventLog::destroyObject)
            .message("AE_DropAnimator", &EventLog::dropAnimator)
            .message("AE_GoWalk", &EventLog::goWalk);
    }
    // Arrivals in the order they came. Tests compare the whole list, so a missing, doubled or
    // reordered event fails them.
    std::vector<std::string> got;
    // The frame count shows which update sent the event: "hit@30" came in the thirtieth step of a
    // test.
    void hit() { got.push_back("hit@" + std::to_string(Time::frameCount())); }
    void say(std::string s) { got.push_back("say:" + s); }
    void num(int i) { got.push_back("num:" + std::to_string(i)); }
    // std::to_string writes six decimals, so 0.25 becomes "0.250000" and its first four characters
    // "0.25".
    void real(float f) { got.push_back("real:" + std::to_string(f).substr(0, 4)); }
    // The entry is recorded before the destroy call, because this log is a component of the object
    // that goes away.
    void destroyObject() {
        got.push_back("destroy");
        destroy(gameObject());
    }
    // Removes the animator at once, while it is still sending the events of this update. The log
    // itself stays on the object, so a test can read what arrived afterwards.
    void dropAnimator() {
        got.push_back("drop");
        destroyImmediate(getComponent<Animator>());
    }
    void goWalk() {
        got.push_back("goWalk");
        getComponent<Animator>()->play("Walk");
    }
};
DT_DEFINE_COMPONENT(EventLog)

class AnimatorTest : public dt::test::EngineTest {
protected:
    // The temporary root goes in front of the build's own, so a file written by a test is found
    // first. The earlier list is kept before the change, for TearDown to put back.
    void SetUp() override {
        EngineTest::SetUp();
        root = dt::test::freshDir("assets");
        savedRoots = Assets::roots();
        Assets::addRootFront(root);
    }
    // The asset roots are static and would outlast the test, so they are restored here, ahead of
    // the base class's teardown.
    void TearDown() override {
        AnimatorControllers::unloadUnused();
        Assets::setRoots(savedRoots);
        EngineTest::TearDown();
    }
    // `rel` is relative to the root's Resources folder. The folders are created first, since an
    // ofstream does not make them, and the temporary stream closes at the end of its statement, so
    // the file is complete before a load follows.
    void write(const std::string& rel, const std::string& body) {
        auto p = root / "Resources" / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << body;
    }
    // An object with an animator on the controller "Animations/<name>" written from json.
    Animator* make(const std::string& name, const std::string& controllerJson, bool withRenderer = false) {
        write("Animations/" + name + ".json", controllerJson);
        GameObject* g = GameObject::create(name);
        if (withRenderer) g->addComponent<SpriteRenderer>();
        // `events` follows the latest object made: a second call to make() points it at the new
        // log, and the pointer does not notice when that object is destroyed.
        events = g->addComponent<EventLog>();
        Animator* a = g->addComponent<Animator>();
        // Setting the controller also enters its default state and poses the object, so a renderer
        // or log has to be on the object before this line if the first pose or event is to reach
        // it.
        EXPECT_TRUE(a->setController("Animations/" + name));
        return a;
    }

    std::filesystem::path root;
    // Also the list of roots without the temporary one, which the test of the shipped controllers
    // walks.
    std::vector<std::filesystem::path> savedRoots;
    EventLog* events = nullptr;
};

// Idle loops 1 s; Walk loops 0.5 s; Jump plays once 0.5 s then returns to Idle.
const char* kLocomotion = R"({
  "parameters": [ {"name": "Walk", "type": "bool"}, {"name": "Jump", "type": "trigger"},
                  {"name": "Mood", "type": "int", "default": 2}, {"name": "Speed", "type": "float"} ],
  "defaultState": "Idle",
  "states": [
    {"name": "Walk", "clip": {"length": 0.5, "loop": true},
     "transitions": [ {"to": "Idle", "conditions": [ {"parameter": "Walk", "mode": "IfNot"} ]} ]},
    {"name": "Idle", "clip": {"length": 1, "loop": true},
     "transitions": [ {"to": "Walk", "conditions": [ {"parameter": "Walk", "mode": "If"} ]} ]},
    {"name": "Jump", "clip": {"length": 0.5},
     "transitions": [ {"to": "Idle", "exitTime": 1} ]}
  ],
  "anyState": [ {"to": "Jump", "conditions": [ {"parameter": "Jump", "mode": "If"} ]} ]
})";

}  // namespace

TEST_F(AnimatorTest, ParametersDriveTransitionsAndTriggersAreConsumed) {
    Animator* a = make("Loco", kLocomotion);
    EXPECT_TRUE(a->isName("Idle"));  // the default state, not the first listed
    EXPECT_EQ(a->getInteger("Mood"), 2);
    a->setFloat("Speed", 1.5f);
    EXPECT_FLOAT_EQ(a->getFloat("Speed"), 1.5f);

    // The transitions between Idle and Walk have conditions and no exit time, so a single step is
    // enough to take them in either direction.
    a->setBool("Walk", true);
    step();
    EXPECT_TRUE(a->isName("Walk"));
    a->setBool("Walk", false);
    step();
    EXPECT_TRUE(a->isName("Idle"));

    // A trigger reads as a bool while it is pending. It goes through the "anyState" list, so Jump
    // can be entered from whichever state is current.
    a->setTrigger("Jump");
    EXPECT_TRUE(a->getBool("Jump"));
    step();
    EXPECT_TRUE(a->isName("Jump"));
    EXPECT_FALSE(a->getBool("Jump"));  // consumed by the transition
    step(25);                          // 0.417 s of a 0.5 s clip
    EXPECT_TRUE(a->isName("Jump"));
    // 25 + 6 steps make 31/60 = 0.517 s, just past the 0.5 s clip, so the exit time of 1 is
    // reached and Idle follows without a condition.
    step(6);
    EXPECT_TRUE(a->isName("Idle"));  // exit time 1 reached

    // Set and withdrawn between two updates, the trigger is not seen by the transition and Idle
    // stays.
    a->setTrigger("Jump");
    a->resetTrigger("Jump");
    step();
    EXPECT_TRUE(a->isName("Idle"));

    // Unknown names and wrong types are logged once per name and change nothing.
    a->setBool("Mood", true);
    // The repeated call is what the count of 1 below rests on: "Mood" is an int, so both calls are
    // refused but a single line is logged.
    a->setBool("Mood", true);
    a->setInteger("Nope", 1);
    EXPECT_EQ(a->getInteger("Mood"), 2);
    EXPECT_EQ(log->count("\"Mood\""), 1);
    EXPECT_EQ(log->count("\"Nope\""), 1);
}

// Each row builds a two-state controller, sets the one parameter and checks after a step whether A
// gave way to B.
TEST_F(AnimatorTest, ConditionModesAgainstThresholds) {
    struct Case {
        const char* type;
        const char* mode;
        float threshold;
        float value;
        bool taken;
    };
    // The rows with value equal to threshold show that Greater and Less are strict. 0.5 has an
    // exact binary form, so writing it as text and reading it back does not blur that comparison.
    const Case cases[] = {
        {"float", "Greater", 0.5f, 0.6f, true}, {"float", "Greater", 0.5f, 0.5f, false},
        {"float", "Less", 0.5f, 0.4f, true},    {"float", "Less", 0.5f, 0.5f, false},
        {"int", "Greater", 1, 2, true},         {"int", "Less", 1, 1, false},
        {"int", "Equals", 3, 3, true},          {"int", "Equals", 3, 2, false},
        {"int", "NotEqual", 3, 2, true},        {"int", "NotEqual", 3, 3, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.mode + " " + std::to_string(c.value));
        // No "defaultState" is given, so the first state, A, is the starting one. The threshold is
        // written with decimals for int parameters too: 3 goes into the file as 3.000000.
        std::string doc = std::string(R"({"parameters": [{"name": "P", "type": ")") + c.type + R"("}],
          "states": [ {"name": "A", "transitions": [ {"to": "B", "conditions": [
                        {"parameter": "P", "mode": ")" +
                          c.mode + R"(", "threshold": )" + std::to_string(c.threshold) + R"(} ]} ]},
                      {"name": "B"} ]})";
        // The counter gives each row a controller key of its own, so no row can meet the
        // controller loaded for another.
        Animator* a = make("Cond" + std::to_string(n++), doc);
        // The setter has to match the declared type; with the wrong one the value would stay at
        // its default and the row would test nothing.
        if (std::string(c.type) == "int")
            a->setInteger("P", static_cast<int>(c.value));
        else
            a->setFloat("P", c.value);
        step();
        EXPECT_EQ(a->isName("B"), c.taken);
    }
}

// Both the exit time and the condition have to hold. The first half lets the condition wait for
// the fraction, the second lets the fraction wait for the condition.
TEST_F(AnimatorTest, ExitTimeBelowOneOpensEveryCycleOfALoop) {
    Animator* a = make("Exit", R"({
      "parameters": [ {"name": "Tired", "type": "bool"} ],
      "states": [ {"name": "Idle", "clip": {"length": 1, "loop": true},
                   "transitions": [ {"to": "Yawn", "exitTime": 0.5,
                                     "conditions": [ {"parameter": "Tired", "mode": "If"} ]} ]},
                  {"name": "Yawn", "clip": {"length": 1}} ]})");
    step(12);  // 0.2 of the first cycle
    a->setBool("Tired", true);
    step(17);  // 0.483
    EXPECT_TRUE(a->isName("Idle"));
    // 12 + 17 + 2 steps are 31/60 = 0.517 of the 1 s clip, while the 29 before gave 0.483, so the
    // change falls in these two steps.
    step(2);  // past 0.5
    EXPECT_TRUE(a->isName("Yawn"));

    // In a later cycle: condition set after the fraction passed still counts until the cycle ends.
    a->setBool("Tired", false);
    // 1.7 means the second cycle at fraction 0.7, already beyond 0.5. The step without Tired stays
    // in Idle; once Tired is set, the next one leaves at about 0.73.
    a->play("Idle", 1.7f);
    step();
    a->setBool("Tired", true);
    step();
    EXPECT_TRUE(a->isName("Yawn"));
}

// Neither clip states a length, so it comes from the last key: 2 s for Loop and 1 s for Once. Keys
// may have two or three components.
TEST_F(AnimatorTest, NormalizedTimeLoopsAndClampsThePose) {
    Animator* a = make("Time", R"({
      "states": [ {"name": "Loop", "clip": {"loop": true, "position": [ {"time": 0, "value": [0, 0]},
                                                                        {"time": 2, "value": [4, 2]} ]}},
                  {"name": "Once", "clip": {"position": [ {"time": 0, "value": [0, 0]},
                                                          {"time": 1, "value": [10, 0, 5]} ]}} ]})");
    Transform& t = a->transform();
    AnimatorStateInfo s = a->currentState();
    EXPECT_EQ(s.name, "Loop");
    EXPECT_FLOAT_EQ(s.length, 2);
    EXPECT_TRUE(s.loop);
    step(150);  // 2.5 s: a quarter into the second cycle
    s = a->currentState();
    // 2.5 s over a length of 2 s is 1.25. The whole part counts cycles and the fraction poses the
    // object: a quarter of the way to (4, 2) is (1, 0.5).
    EXPECT_NEAR(s.normalizedTime, 1.25f, 1e-3f);
    EXPECT_NEAR(t.localPosition().x, 1.0f, 1e-3f);
    EXPECT_NEAR(t.localPosition().y, 0.5f, 1e-3f);

    a->play("Once", 0.5f);
    EXPECT_NEAR(t.localPosition().x, 5.0f, 1e-4f);  // posed at once
    // 120 steps are 2 s, or two lengths of this clip, on top of the 0.5 it was started at: 2.5.
    step(120);
    s = a->currentState();
    EXPECT_FALSE(s.loop);
    EXPECT_NEAR(s.normalizedTime, 2.5f, 1e-3f);      // keeps counting past the end
    EXPECT_EQ(t.localPosition(), (Vec3{10, 0, 5}));  // held on the last key

    // Speed 0 freezes the state's time, so ten more steps leave the 2.5 as it was.
    a->speed = 0;
    step(10);
    EXPECT_NEAR(a->currentState().normalizedTime, 2.5f, 1e-3f);
    // An unknown state name is logged and leaves the current state running.
    a->play("Missing");
    EXPECT_TRUE(a->isName("Once"));
    EXPECT_EQ(log->count("no state \"Missing\""), 1);
}

// The events are listed out of order on purpose of the check: they go out by time, and the two at
// 0.3 s keep their order in the list, AE_Say before AE_Num.
TEST_F(AnimatorTest, EventsReachMethodsByNameWithTheirArguments) {
    Animator* a = make("Events", R"({
      "states": [ {"name": "Talk", "clip": {"length": 0.5, "loop": true, "events": [
          {"time": 0.3, "function": "AE_Say", "string": "hello"},
          {"time": 0, "function": "AE_Hit"},
          {"time": 0.3, "function": "AE_Num", "int": 7},
          {"time": 0.4, "function": "AE_Real", "float": 0.25},
          {"time": 0.45, "function": "AE_NobodyListens"} ]}} ]})");
    step(1);  // the event at the start goes out on the first update
    EXPECT_EQ(events->got, (std::vector<std::string>{"hit@1"}));
    // 1 + 29 steps are 0.5 s, one full length. The wrap sends the event at time 0 again, in frame
    // 30, after those left over from the first cycle.
    step(29);  // exactly one cycle: the next start at 0.5 s
    EXPECT_EQ(events->got, (std::vector<std::string>{"hit@1", "say:hello", "num:7", "real:0.25", "hit@30"}));
    // AE_NobodyListens has no receiver and must not be logged. The front() after << is evaluated
    // when the check fails, so it does not touch an empty list.
    EXPECT_TRUE(log->all().empty()) << log->all().front();
    (void)a;
}

TEST_F(AnimatorTest, HandlersMayDestroyOrRedirectTheAnimator) {
    // This is a snprintf format: %s takes the handler's name, and a literal percent sign would
    // have to be doubled. The result must fit the 512-byte buffer below, or the JSON is cut off.
    const char* doc = R"({
      "states": [ {"name": "Act", "clip": {"length": 1, "events": [
                     {"time": 0.1, "function": "%s"}, {"time": 0.1, "function": "AE_Hit"},
                     {"time": 0.5, "function": "AE_Hit"} ]}},
                  {"name": "Walk", "clip": {"length": 1}} ]})";
    // `want` holds the handler's own entry and no "hit@", although one AE_Hit is due at the same
    // 0.1 s and another at 0.5 s.
    struct Case {
        const char* handler;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"AE_Destroy", {"destroy"}},
        {"AE_DropAnimator", {"drop"}},
        {"AE_GoWalk", {"goWalk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        char buf[512];
        std::snprintf(buf, sizeof buf, doc, c.handler);
        Animator* a = make(std::string("Wreck") + c.handler, buf);
        // Weak handles turn false once their target is destroyed, where `a` and `events` would
        // dangle. They let the checks below skip a log that has gone.
        Weak<GameObject> obj(a->gameObject());
        Weak<EventLog> ev(events);
        step(10);  // 0.167 s: the handler runs; the events due after it are dropped
        if (ev) {
            EXPECT_EQ(ev->got, c.want);
        }
        // 50 steps in all are 0.833 s, past the second AE_Hit at 0.5 s. It does not arrive, since
        // Act is no longer playing or its animator is gone.
        step(40);  // later frames: nothing left to send, nothing touches freed memory
        if (ev) {
            EXPECT_EQ(ev->got, c.want);
        }
        // AE_DropAnimator takes the component and leaves the object, so AE_Destroy is the one case
        // in which the object itself must be gone.
        EXPECT_EQ(static_cast<bool>(obj), std::string(c.handler) != "AE_Destroy");
        // Survivors are switched off so that they do not run along in the next case.
        if (obj) obj->setActive(false);
    }
}

TEST_F(AnimatorTest, UnscaledModeRunsWhileTheGameIsPaused) {
    const char* doc = R"({"states": [ {"name": "S", "clip": {"length": 1, "loop": true}} ]})";
    Animator* scaled = make("Scaled", doc);
    Animator* unscaled = make("Unscaled", doc);
    unscaled->updateMode = AnimatorUpdateMode::UnscaledTime;
    // With the scale at 0, scaled time stands still while 30 steps still bring the unscaled
    // animator 0.5 s, half of its 1 s clip. The scale is static, so it is set back right after the
    // steps.
    Time::setTimeScale(0);
    step(30);
    Time::setTimeScale(1);
    EXPECT_FLOAT_EQ(scaled->currentState().normalizedTime, 0);
    EXPECT_NEAR(unscaled->currentState().normalizedTime, 0.5f, 1e-3f);
}

TEST_F(AnimatorTest, SpriteFramesAndColourDriveTheRenderer) {
    const char* svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#f00"/></svg>)";
    write("Sprites/walk/w_0.svg", svg);
    write("Sprites/walk/w_1.svg", svg);
    // This image lies in an atlas folder, and the controller names it "dino:w_2", atlas and
    // sprite, instead of by its path.
    write("Atlases/dino/w_2.svg", svg);
    Animator* a = make("Frames", R"({
      "states": [ {"name": "Walk", "clip": {"loop": true, "frameRate": 10,
                    "frames": ["Sprites/walk/w_0", "Sprites/walk/w_1", "dino:w_2", "Sprites/walk/none"],
                    "color": [ {"time": 0, "value": [1, 1, 1, 1]}, {"time": 0.4, "value": [1, 1, 1, 0]} ]}} ]})",
                       true);
    auto* r = a->getComponent<SpriteRenderer>();
    ASSERT_TRUE(r->sprite);
    EXPECT_EQ(r->sprite->key(), "Sprites/walk/w_0");  // posed on entry
    // At 10 frames a second an image lasts 0.1 s, so 7, 13 and 19 steps land on indices 1, 2 and
    // 3. Alpha falls linearly to 0 at 0.4 s: at 0.117 s it is about 0.71.
    step(7);                                          // 0.117 s
    EXPECT_EQ(r->sprite->key(), "Sprites/walk/w_1");
    EXPECT_NEAR(r->color.a, 1 - 0.117f / 0.4f, 1e-2f);
    step(6);  // 0.217 s
    EXPECT_EQ(r->sprite->name(), "w_2");
    step(6);  // 0.317 s: a missing frame keeps the previous sprite and is logged once
    EXPECT_EQ(r->sprite->name(), "w_2");
    // 49 steps are 0.817 s, so the missing fourth frame has come due again between 0.7 and 0.8 s.
    // The count of 1 shows that it is not logged each time.
    step(30);
    EXPECT_EQ(log->count("Sprites/walk/none"), 1);
}

// A clip names its images without saying how to cut them. The cut comes from the sprite the
// renderer already has, so an animated object keeps the size and anchor its scene gave it.
TEST_F(AnimatorTest, FramesKeepTheSizeAndPivotOfTheRenderersSprite) {
    const char* svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="40" height="20" fill="#0a0"/></svg>)";
    write("Sprites/snake/s_0.svg", svg);
    write("Sprites/snake/s_1.svg", svg);
    const char* controller = R"({"states": [ {"name": "Walk", "clip": {"loop": true, "frameRate": 10,
                                   "frames": ["Sprites/snake/s_0", "Sprites/snake/s_1"]}} ]})";
    struct Case {
        const char* name;
        SpriteOptions cut;  // what the scene gave the renderer
    } cases[] = {{"default cut", {}}, {"feet anchored, half scale", {50, {0.5f, 0.1f}, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("Animations/Snake.json", controller);
        GameObject* g = GameObject::create("snake");
        // The renderer gets its sprite, and its bounds are measured, before the animator is added:
        // entering the state poses the renderer at once and would replace the sprite.
        auto* r = g->addComponent<SpriteRenderer>();
        r->sprite = Sprites::load("Sprites/snake/s_0", c.cut);
        ASSERT_TRUE(r->sprite);
        ASSERT_TRUE(r->worldBounds());
        const Rect bounds = *r->worldBounds();
        ASSERT_TRUE(g->addComponent<Animator>()->setController("Animations/Snake"));
        step(7);  // the second frame
        ASSERT_EQ(r->sprite->key(), "Sprites/snake/s_1");
        EXPECT_EQ(r->sprite->options(), c.cut);
        // If the bounds are missing, the empty Rect makes the comparisons fail instead of reading
        // an empty optional.
        const Rect now = r->worldBounds().value_or(Rect{});
        EXPECT_NEAR(now.x, bounds.x, 1e-4f);
        EXPECT_NEAR(now.y, bounds.y, 1e-4f);
        EXPECT_NEAR(now.w, bounds.w, 1e-4f);
        EXPECT_NEAR(now.h, bounds.h, 1e-4f);
        // The step after destroy() lets the object go before the next case makes its own.
        destroy(g);
        step();
    }
}

TEST_F(AnimatorTest, BadControllerFilesAreLoggedWithTheirKeyAndLeaveTheAnimatorInert) {
    // `key` is text the log line must contain: for most rows the path of the offending field, such
    // as states[0].transitions[0].to, so that an author can find it.
    struct Case {
        const char* doc;
        const char* key;
    };
    // Some rows are well-formed but make no sense: Greater on a bool, a transition with neither
    // exit time nor condition, or a single position key at time 0, which derives a length of 0 and
    // is reported as clip.length.
    const Case cases[] = {
        {"{ not json", "not valid JSON"},
        {R"({"states": []})", "states: no state"},
        {R"({"states": [ {"name": "A", "transitions": [ {"to": "B", "exitTime": 1} ]} ]})",
         "states[0].transitions[0].to"},
        {R"({"parameters": [{"name": "P", "type": "bool"}],
             "states": [ {"name": "A", "transitions": [ {"to": "A", "conditions": [
                           {"parameter": "P", "mode": "Bigger"} ]} ]} ]})",
         "states[0].transitions[0].conditions[0].mode"},
        {R"({"parameters": [{"name": "P", "type": "bool"}],
             "states": [ {"name": "A", "transitions": [ {"to": "A", "conditions": [
                           {"parameter": "P", "mode": "Greater", "threshold": 1} ]} ]} ]})",
         "states[0].transitions[0].conditions[0].mode"},
        {R"({"states": [ {"name": "A", "transitions": [ {"to": "A"} ]} ]})", "states[0].transitions[0]"},
        {R"({"parameters": [{"name": "P", "type": "vector"}], "states": [ {"name": "A"} ]})", "parameters[0].type"},
        {R"({"states": [ {"name": "A", "clip": {"sprites": [ {"time": -1, "sprite": "x"} ]}} ]})",
         "states[0].clip.sprites[0].time"},
        {R"({"states": [ {"name": "A", "clip": {"position": [ {"time": 0, "value": [1, 2]} ]}} ]})",
         "states[0].clip.length"},
        {R"({"states": [ {"name": "A", "clip": {"length": 1, "events": [ {"time": 0, "function": "F", "int": 1.5} ]}} ]})",
         "states[0].clip.events[0].int"},
        {R"({"states": [ {"name": "A", "clip": "nowhere"} ]})", "states[0].clip"},
        {R"({"defaultState": "Z", "states": [ {"name": "A"} ]})", "defaultState"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        std::string name = "Bad" + std::to_string(n++);
        write("Animations/" + name + ".json", c.doc);
        log->clear();
        GameObject* g = GameObject::create(name);
        Animator* a = g->addComponent<Animator>();
        EXPECT_FALSE(a->setController("Animations/" + name));
        // One fault gives exactly one line. The check is an ASSERT because the next lines read
        // entry 0.
        ASSERT_EQ(log->entries().size(), 1u);
        EXPECT_NE(log->entries()[0].text.find(name + ".json"), std::string::npos) << log->entries()[0].text;
        EXPECT_NE(log->entries()[0].text.find(c.key), std::string::npos) << log->entries()[0].text;
        EXPECT_FALSE(a->hasController());
        // Calls on an animator without a controller do nothing and log nothing, so the state name
        // stays empty and the log stays at one line.
        a->setBool("P", true);
        a->play("A");
        step();
        EXPECT_EQ(a->currentState().name, "");
        EXPECT_EQ(log->entries().size(), 1u);
    }

    log->clear();
    GameObject* g = GameObject::create("nofile");
    g->addComponent<Animator>()->setController("Animations/Nowhere");
    EXPECT_EQ(log->count("no animator controller \"Animations/Nowhere\""), 1);
}

TEST_F(AnimatorTest, SceneFilesSetTheControllerField) {
    write("Animations/Field.json", R"({"states": [ {"name": "Only"} ]})");
    write("Prefabs/Animated.json", R"({"object": {"name": "Animated", "components": [
        {"type": "Animator", "fields": {"controller": "Animations/Field", "speed": 2, "updateMode": "UnscaledTime"}} ]}})");
    // The prefab names the component type as text, so the types are registered before the template
    // is loaded and instantiated.
    registerAnimComponents();
    auto t = Resources::loadTemplate("Prefabs/Animated");
    ASSERT_TRUE(t);
    GameObject* g = instantiate(*t);
    ASSERT_TRUE(g);
    Animator* a = g->getComponent<Animator>();
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isName("Only"));
    EXPECT_EQ(a->updateMode, AnimatorUpdateMode::UnscaledTime);
    step(15);
    EXPECT_NEAR(a->currentState().normalizedTime, 0.5f, 1e-3f);  // empty state: 1 s at speed 2
}

namespace {
// Receives the AE_ResetState event of the shipped Dino clips and counts it, so the test can tell
// one delivery from none or several.
struct ResetCounter : Component {
    DT_COMPONENT(ResetCounter, Component)
public:
    static void describe(TypeBuilder<ResetCounter>& b) { b.message("AE_ResetState", &ResetCounter::reset); }
    int resets = 0;
    void reset() { ++resets; }
};
DT_DEFINE_COMPONENT(ResetCounter)
}  // namespace

TEST_F(AnimatorTest, ShippedControllersLoadAndTheDinoHasWhatItPlays) {
    int files = 0;
    // Walks the roots saved in SetUp, which leaves out the test's empty one. The error_code form
    // makes a root without an Animations folder an empty walk instead of an exception.
    for (const auto& r : savedRoots) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(r / "Resources/Animations", ec)) {
            if (e.path().extension() != ".json") continue;
            SCOPED_TRACE(e.path().string());
            EXPECT_TRUE(AnimatorControllers::load("Animations/" + e.path().stem().string()));
            ++files;
        }
    }
    // Without this, a wrong folder would let the loop check nothing and pass.
    ASSERT_GT(files, 0);
    EXPECT_TRUE(log->entries().empty()) << log->all().front();

    GameObject* g = GameObject::create("Dino");
    auto* resets = g->addComponent<ResetCounter>();
    Animator* a = g->addComponent<Animator>();
    ASSERT_TRUE(a->setController("Animations/Dino"));
    for (const char* p : {"Walk", "WalkState", "EatState"}) EXPECT_TRUE(a->hasParameter(p)) << p;
    for (const char* s : {"Eat", "UpWater", "Jump", "Slide", "Scare", "Drag", "FallDown", "FallDownEnd", "HitBall",
                          "Idle1", "Idle2", "Idle3", "Idle4"}) {
        a->play(s);
        EXPECT_TRUE(a->isName(s)) << s;
    }
    // Eating picks its variant, ends by resetting the Dino's state and stands again.
    a->play("Eat");
    // Eat is a way in: with EatState at 2 the next step moves on to Eat2. The 1.5 s that follow
    // must cover the rest of that clip and the return to Idle.
    a->setInteger("EatState", 2);
    step();
    EXPECT_TRUE(a->isName("Eat2"));
    stepSeconds(1.5);
    EXPECT_EQ(resets->resets, 1);
    EXPECT_TRUE(a->isName("Idle"));
    // Walk says that the Dino moves and WalkState picks how; 2 leads from Idle to Swim within one
    // step.
    a->setBool("Walk", true);
    a->setInteger("WalkState", 2);
    step();
    EXPECT_TRUE(a->isName("Swim"));
}
