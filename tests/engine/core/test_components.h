// Small components shared by the core tests: they record their life-cycle calls and messages.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt::test {

// Every call appends "<tag>:<call>" to a shared journal.
std::vector<std::string>& journal();

class Recorder : public Component {
    DT_COMPONENT(Recorder, Component)
public:
    static void describe(TypeBuilder<Recorder>& b);
    std::string tag = "r";
    int count = 0;
    float speed = 0;
    Vec3 offset;
    Color tint;
    std::vector<int> numbers;
    Weak<GameObject> target;
    Weak<Recorder> peer;
    std::vector<std::string> received;

    void Ping() { received.push_back("Ping"); }
    void Take(int v) { received.push_back("Take:" + std::to_string(v)); }
    void Say(std::string s) { received.push_back("Say:" + s); }

protected:
    void awake() override { journal().push_back(tag + ":awake"); }
    void onEnable() override { journal().push_back(tag + ":enable"); }
    void start() override { journal().push_back(tag + ":start"); }
    void update() override { journal().push_back(tag + ":update"); }
    void lateUpdate() override { journal().push_back(tag + ":late"); }
    void onDisable() override { journal().push_back(tag + ":disable"); }
    void onDestroy() override { journal().push_back(tag + ":destroy"); }
};

// A derived type: answers Ping with its own receiver and inherits the rest.
class LoudRecorder : public Recorder {
    DT_COMPONENT(LoudRecorder, Recorder)
public:
    static void describe(TypeBuilder<LoudRecorder>& b);
    int volume = 1;
    void LoudPing() { received.push_back("LoudPing"); }
};

void registerTestComponents();

}  // namespace dt::test
