/*
 * Builds the text of a small test scene and loads it through the base fixture. The fixed head with
 * camera and ground leaves its object list open; loadScene adds the caller's objects and closes
 * it, and chainJson writes one such object, a whole rope, to be passed in.
 */
#include "tests/game/play/ropes/ropes_fixture.h"

#include "engine/core/random.h"

using namespace dt;

namespace {
const char* kSceneHead = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 3, -10],
   "components": [{"type": "Camera", "fields": {"orthographicSize": 6}}]},
  {"name": "Ground", "layer": "Ground", "position": [0, -1, 0],
   "components": [{"type": "BoxCollider2D", "fields": {"size": [80, 2], "friction": 0.8}}]})";
}  // namespace

void RopesTest::SetUp() {
    ScenarioTest::SetUp();
    // The same seed before each test makes random choices repeat from run to run.
    Random::seed(11);
    installModules(false);  // no test here reads the picture
}

void RopesTest::loadScene(const std::string& objects) {
    std::string text = kSceneHead;
    if (!objects.empty()) text += ",\n" + objects;
    text += "\n]}";
    loadSceneText(text, "ropes test", "ropes test scene");
}

std::string RopesTest::chainJson(const std::string& name, Vec2 top, int links, float spacing) {
    std::string s = R"({"name": ")" + name + R"(", "children": [)";
    for (int i = 0; i < links; ++i) {
        const std::string id = name + "_" + std::to_string(i + 1);
        // With the top at y 6 and a spacing of 0.5, "chain 4" lies at 6 - 0.5 * 3 = 4.5.
        const float y = top.y - spacing * static_cast<float>(i);
        s += i ? ",\n" : "\n";
        s += R"({"name": "chain )" + std::to_string(i + 1) + R"(", "id": ")" + id +
             R"(", "tag": "rope2D", "layer": "Rope", "position": [)" + std::to_string(top.x) + ", " +
             std::to_string(y) + R"(, 0], "components": [)";
        s += R"({"type": "Rigidbody2D", "fields": {"bodyType": ")" + std::string(i == 0 ? "Kinematic" : "Dynamic") +
             R"(", "mass": 0.2}}, {"type": "BoxCollider2D", "fields": {"size": [0.2, )" +
             std::to_string(spacing * 0.9f) +
             R"(]}}, {"type": "SpriteRenderer", "fields": {"sprite": "Sprites/ropes/rope_link"}})";
        // The anchor is half a spacing below the link's centre, midway to the next link. The
        // reference points to a link written later in the text, and the last link has none to
        // point to.
        if (i + 1 < links)
            s += R"(, {"type": "HingeJoint2D", "fields": {"anchor": [0, )" + std::to_string(-spacing / 2) +
                 R"(], "connectedBody": {"ref": ")" + name + "_" + std::to_string(i + 2) + R"("}}})";
        s += "]}";
    }
    return s + "]}";
}
