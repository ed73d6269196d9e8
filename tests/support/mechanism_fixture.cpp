/*
 * Puts a level together as scene text from a fixed head, the caller's objects and the closing
 * brackets, then steps until the Dino reaches its Stop state, for at most 120 frames (2 s).
 */
#include "tests/support/mechanism_fixture.h"

#include "engine/core/random.h"

using namespace dt;

namespace {
const char* kLevelHead = R"({"objects": [
  {"name": "Main Camera", "id": "camera", "tag": "MainCamera", "position": [0, 2, -10],
   "components": [{"type": "Camera", "fields": {"orthographicSize": 6}},
                  {"type": "UICamera", "fields": {"eventType": "Sprite_2D"}}]},
  {"name": "Ground", "tag": "Land", "layer": "Ground", "position": [0, -1, 0],
   "components": [{"type": "BoxCollider2D", "fields": {"size": [80, 2], "friction": 0.8}}]},
  {"template": "Prefabs/Dino", "id": "dino", "position": [DINO_X, 1, 0]},
  {"name": "MS_Exp", "components": [{"type": "MS_Exp", "fields": {"_Dino": {"ref": "dino"}}}]})";
}  // namespace

void MechanismTest::SetUp() {
    ScenarioTest::SetUp();
    // Comes after the base SetUp, so this seed is the one in force when the modules go in.
    Random::seed(7);
    installModules(drawFrames);  // only tests that read the picture draw it
}

void MechanismTest::loadLevel(const std::string& objects, float dinoX) {
    std::string text = kLevelHead;
    // A dinoX of -6 is written as "-6.000000", which is a valid JSON number.
    text.replace(text.find("DINO_X"), 6, std::to_string(dinoX));
    // The head ends without a comma, so one is added only when objects follow; a trailing comma
    // would break the JSON.
    if (!objects.empty()) text += ",\n" + objects;
    text += "\n]}";
    loadSceneText(text, "mechanisms", "mechanism test level");
    dino = comp<Dino>("Dino");
    ASSERT_TRUE(dino);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120)) << "the Dino never stood";
}
