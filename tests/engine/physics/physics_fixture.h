// An engine with the physics module, stepped in whole physics steps, and a component that
// records the contact messages its object receives.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "tests/support/engine_fixture.h"

namespace dt::test {

// Appends "<message>:<other object>" for each contact message; `react` runs after recording.
class ContactLog : public Component {
    DT_COMPONENT(ContactLog, Component)
public:
    static void describe(TypeBuilder<ContactLog>& b);
    std::vector<std::string> got;
    std::vector<Collision2D> collisions;  // every collision message, as received
    std::function<void(const std::string& msg, GameObject* other)> react;

    int count(const std::string& msg) const;
    void clear() {
        got.clear();
        collisions.clear();
    }

private:
    void trigger(const std::string& msg, Collider2D* other);
    void collision(const std::string& msg, const Collision2D& c);
    void triggerEnter(Collider2D* o) { trigger("OnTriggerEnter2D", o); }
    void triggerStay(Collider2D* o) { trigger("OnTriggerStay2D", o); }
    void triggerExit(Collider2D* o) { trigger("OnTriggerExit2D", o); }
    void collisionEnter(const Collision2D& c) { collision("OnCollisionEnter2D", c); }
    void collisionStay(const Collision2D& c) { collision("OnCollisionStay2D", c); }
    void collisionExit(const Collision2D& c) { collision("OnCollisionExit2D", c); }
};

class PhysicsTest : public EngineTest {
protected:
    void SetUp() override;
    // n physics steps (one per frame of 0.02 s).
    void steps(int n = 1) { engine->step(n, Engine::kFixedStep); }

    GameObject* box(const std::string& name, Vec2 at, Vec2 size, RigidbodyType2D type, bool trigger = false);
    GameObject* ground(Vec2 at = {0, 0}, float width = 20);
    // Loads the scene `name` of `text`, as the file "<name>.json", and runs its first frame.
    void loadSceneText(const std::string& name, const std::string& text);

    Physics2D* physics = nullptr;
};

}  // namespace dt::test
