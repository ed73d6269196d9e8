// Every level played by a child's random fingers (child_fingers.h) from its first frame, on a
// phone's 16:9 screen and a tablet's 4:3: holds, taps, bursts, walks back and drags all along the
// level, then a finger held on the right. The Dino must reach the flag in time, and never stand
// still under a finger held on its right: 10 s of such a finger without the Dino getting a unit
// further right is a Dino stuck.
//
// A failure names the seed and where the Dino stood, and prints the input script of the play
// with the command that replays it. DT_PLAY_SEEDS (e.g. "1-200" or "4,9") replaces the seeds
// below, and DT_PLAY_SIZES (e.g. "2400x1080") the screens, for a look at many more plays than CI
// runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/component_type.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/box_collider.h"
#include "game/core/app.h"
#include "game/play/dino/dino.h"
#include "game/play/items/drag_object.h"
#include "tests/game/play/levels/child_fingers.h"
#include "tests/support/scenario_fixture.h"

using namespace dt;

namespace {

struct PlayCase {
    std::string level;
    int width, height;
    uint32_t seed;
};

// Frames: the random play starts once the Dino has dropped onto the level (1 s) and lasts until
// the Dino is within kNearFlag units of the flag, or 150 s at most; then the held finger has
// 90 s, more than the longest level's walk from its start held all the way (about 65 s).
constexpr int kRandomFrom = 60, kRandomFrames = 150 * 60, kWalkFrames = 90 * 60;
constexpr float kNearFlag = 10;
constexpr int kStuckFrames = 10 * 60;
constexpr uint32_t kGameSeed = 1;  // the game's own random draws, the same in every play

void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << c.level << " " << c.width << "x" << c.height << " seed " << c.seed;
}

class RandomPlayTest : public test::ScenarioTest, public ::testing::WithParamInterface<PlayCase> {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        App::Overrides().exportType = ExportType::GooglePaid;  // no ad feeds: nothing goes out
        installModules(false, GetParam().width, GetParam().height);
        Random::seed(kGameSeed);  // as `dinotrek --seed` does right before the first scene
        engine->scenes().loadScene(GetParam().level);
    }

    ChildSight sight() const {
        ChildSight s;
        s.screen = {static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)};
        s.dino = screenOf(dino->transform().position());
        s.mouth = dino->_MousePos ? screenOf(dino->_MousePos->transform().position()) : s.dino;
        auto onScreen = [&](Vec2 p) { return p.x >= 0 && p.x < s.screen.x && p.y >= 0 && p.y < s.screen.y; };
        for (DragObject* d : findObjectsOfType<DragObject>())
            if (Vec2 p = screenOf(d->transform().position()); d->enabled() && onScreen(p)) s.items.push_back(p);
        for (auto& root : engine->scenes().activeScene().roots()) eachObject(root.get(), s, onScreen);
        return s;
    }
    void eachObject(GameObject* go, ChildSight& s, const std::function<bool(Vec2)>& onScreen) const {
        if (!go->activeInHierarchy()) return;
        if (go->tag() == "Prop") {
            for (auto& c : go->components())
                if (c->componentType().findMessage("OnClick") || c->componentType().findMessage("OnPress")) {
                    if (Vec2 p = screenOf(go->transform().position()); onScreen(p)) s.props.push_back(p);
                    break;
                }
        } else if (go->tag() == "UI") {
            if (auto* box = go->getComponent<BoxCollider>()) s.controls.push_back(screenBox(*box));
        }
        for (auto& ch : go->children()) eachObject(ch.get(), s, onScreen);
    }
    // The screen rectangle of a button's box through the front-most camera that shows it.
    static ChildSight::Box screenBox(const BoxCollider& box) {
        ChildSight::Box b{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        const BoxCollider::WorldBox w = box.worldBox();
        std::vector<Camera*> cams = Camera::all();
        for (auto it = cams.rbegin(); it != cams.rend(); ++it) {
            Camera* cam = *it;
            const Vec3 v = cam->worldToViewport(w.center);
            if (!cam->seesLayer(box.gameObject()->layer()) || v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) continue;
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) {
                    const Vec3 corner = w.center + w.axis[0] * (sx * w.half[0]) + w.axis[1] * (sy * w.half[1]);
                    const Vec3 p = cam->worldToScreen(corner);
                    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
                    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
                }
            break;
        }
        return b;
    }

    std::string sceneName() const { return engine->scenes().activeScene().name(); }
    std::string where() const {
        std::ostringstream o;
        const Vec3 p = dino->transform().position();
        float tilt = dino->transform().angle();
        if (tilt > 180) tilt -= 360;
        o << "the Dino at x " << p.x << ", y " << p.y << ", tilted " << tilt << " degrees, in "
          << name(dino->GetState()) << " (" << name(dino->GetMoveMode()) << ")"
          << (dino->ControlLocked() ? ", control locked" : "");
        if (GameObject* parent = dino->gameObject()->parent()) o << ", on " << parent->name();
        return o.str();
    }
    template <class E> static std::string name(E v) {
        for (auto& [n, e] : EnumNames<E>::list())
            if (e == v) return n;
        return std::to_string(static_cast<int>(v));
    }
    // The command that replays the play, and the script written where it says.
    std::string replay(const ChildFingers& child, int frames) const {
        const PlayCase& c = GetParam();
        const std::string file =
            (test::freshDir("replay") / (c.level + "-seed" + std::to_string(c.seed) + ".txt")).string();
        std::ofstream(file) << child.script();
        std::ostringstream o;
        o << "dinotrek --headless --scene " << c.level << " --size " << c.width << "x" << c.height
          << " --channel GooglePaid --language English --seed " << kGameSeed << " --frames " << frames << " --input "
          << file << " --screenshot shot.png\n"
          << child.script();
        return o.str();
    }
};

TEST_P(RandomPlayTest, TheDinoReachesTheFlagAndIsNeverStuckUnderAHeldFinger) {
    const PlayCase& c = GetParam();
    ChildFingers child(c.seed);
    ScriptedInput& in = fingers();
    const int limit = kRandomFrom + kRandomFrames + kWalkFrames;
    float flagX = 0;
    bool random = true;  // the random play; then the finger held on the right
    float mark = 1e9f;   // the Dino's lowest x since it last got a unit further right
    int stuck = 0;       // frames of a finger held on its right since then
    std::string fault;
    int frame = 0;
    for (; frame < limit && fault.empty(); ++frame) {
        if (!dino && (dino = findObjectOfType<Dino>())) {
            GameObject* flag = obj("Destination");
            ASSERT_TRUE(flag) << c.level << " has no flag";
            flagX = flag->transform().position().x;
        }
        if (dino && frame >= kRandomFrom && !child.busy(frame)) {
            random =
                random && frame < kRandomFrom + kRandomFrames && flagX - dino->transform().position().x > kNearFlag;
            if (random)
                child.play(frame, sight(), in);
            else
                child.holdRight(frame, sight(), in);
        }
        step();
        if (!dino) {
            if (frame > kRandomFrom) fault = "the level was left for \"" + sceneName() + "\"";
            continue;
        }
        if (dino->GetState() == Dino::State::End) return;
        const float x = dino->transform().position().x;
        mark = std::min(mark, x);
        if (!child.walkHeld(frame)) continue;
        if (x > mark + 1) {
            mark = x;
            stuck = 0;
        } else if (++stuck >= kStuckFrames) {
            fault = "stuck: no progress in 10 s under a finger held on its right";
        }
    }
    if (fault.empty()) fault = "never reached the flag in " + std::to_string(limit / 60) + " s";
    ADD_FAILURE() << c.level << " at " << c.width << "x" << c.height << ", seed " << c.seed << ", frame " << frame
                  << ": " << fault << "; " << (dino ? where() : "no Dino") << "\nreplay: " << replay(child, frame + 1);
}

// "1-5,9" as 1 2 3 4 5 9 (sizes: "1280x720,2400x1080"); the default when the variable is unset
// or does not read.
std::vector<uint32_t> seeds(const std::vector<uint32_t>& fallback) {
    const char* env = std::getenv("DT_PLAY_SEEDS");
    if (!env || !*env) return fallback;
    std::vector<uint32_t> out;
    std::stringstream list(env);
    for (std::string part; std::getline(list, part, ',');) {
        unsigned a = 0, b = 0;
        if (std::sscanf(part.c_str(), "%u-%u", &a, &b) == 2)
            for (unsigned s = a; s <= b; ++s) out.push_back(s);
        else if (std::sscanf(part.c_str(), "%u", &a) == 1)
            out.push_back(a);
    }
    return out.empty() ? fallback : out;
}

std::vector<std::pair<int, int>> sizes() {
    const std::vector<std::pair<int, int>> fallback{{1280, 720}, {1024, 768}};
    const char* env = std::getenv("DT_PLAY_SIZES");
    if (!env || !*env) return fallback;
    std::vector<std::pair<int, int>> out;
    std::stringstream list(env);
    for (std::string part; std::getline(list, part, ',');)
        if (int w = 0, h = 0; std::sscanf(part.c_str(), "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64)
            out.push_back({w, h});
    return out.empty() ? fallback : out;
}

std::vector<PlayCase> cases() {
    // A few seeds of each level, from a run of a hundred a level: plays that met a fault (a finger
    // held through a fall, a drop onto a bed's dry edge or onto the tortoise, the fountain taking
    // the Dino on its way to food) and plays through the hills' cart, doors and chain bridge.
    const std::vector<std::pair<const char*, std::vector<uint32_t>>> levels = {
        {"e_1", {1, 39, 48}}, {"e_2", {3, 84, 98}}, {"e_3", {2, 12, 46, 47}}, {"e_4", {3, 30, 98}}};
    std::vector<PlayCase> out;
    for (const auto& [level, fallback] : levels)
        for (auto [w, h] : sizes())
            for (uint32_t seed : seeds(fallback)) out.push_back({level, w, h, seed});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, RandomPlayTest, ::testing::ValuesIn(cases()), [](const auto& p) {
    std::string level = p.param.level;
    level.erase(std::remove(level.begin(), level.end(), '_'), level.end());
    return level + "_" + std::to_string(p.param.width) + "x" + std::to_string(p.param.height) + "_seed" +
           std::to_string(p.param.seed);
});

}  // namespace
