/*
 * Builds small physics scenes for tests and logs the contact messages their objects get. The
 * message handlers funnel into trigger or collision, which record first and then call react, so a
 * callback finds its own entry already in the log.
 */
#include "tests/engine/physics/physics_fixture.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/scene.h"

namespace dt::test {

DT_DEFINE_COMPONENT(ContactLog)

void ContactLog::describe(TypeBuilder<ContactLog>& b) {
    b.message("OnTriggerEnter2D", &ContactLog::triggerEnter)
        .message("OnTriggerStay2D", &ContactLog::triggerStay)
        .message("OnTriggerExit2D", &ContactLog::triggerExit)
        .message("OnCollisionEnter2D", &ContactLog::collisionEnter)
        .message("OnCollisionStay2D", &ContactLog::collisionStay)
        .message("OnCollisionExit2D", &ContactLog::collisionExit);
}

// The colon is part of the prefix, so a message name that merely begins another one does not
// match; the object named after it is ignored.
int ContactLog::count(const std::string& msg) const {
    return static_cast<int>(
        std::count_if(got.begin(), got.end(), [&](const std::string& s) { return s.rfind(msg + ":", 0) == 0; }));
}

// A null collider is logged as "?", and react then gets a null object.
void ContactLog::trigger(const std::string& msg, Collider2D* other) {
    GameObject* g = other ? other->gameObject() : nullptr;
    got.push_back(msg + ":" + (g ? g->name() : "?"));
    if (react) react(msg, g);
}

void ContactLog::collision(const std::string& msg, const Collision2D& c) {
    got.push_back(msg + ":" + (c.gameObject ? c.gameObject->name() : "?"));
    collisions.push_back(c);
    if (react) react(msg, c.gameObject);
}

void PhysicsTest::loadSceneText(const std::string& name, const std::string& text) {
    // The source ignores the name it is asked for and answers with this one text. It holds copies,
    // since it is called after the arguments may be gone.
    engine->scenes().setSceneSource([text, source = name + ".json"](const std::string&) {
        return std::optional<std::pair<std::string, std::string>>({text, source});
    });
    engine->scenes().loadScene(name);
    step();
}

void PhysicsTest::SetUp() {
    EngineTest::SetUp();
    physics = engine->addModule(std::make_unique<Physics2D>());
    registerPhysicsComponents();
}

GameObject* PhysicsTest::box(const std::string& name, Vec2 at, Vec2 size, RigidbodyType2D type, bool trigger) {
    GameObject* g = GameObject::create(name);
    g->transform().setPosition(Vec3(at));
    auto* rb = g->addComponent<Rigidbody2D>();
    rb->setBodyType(type);
    auto* c = g->addComponent<BoxCollider2D>();
    c->setSize(size);
    c->setTrigger(trigger);
    g->addComponent<ContactLog>();
    return g;
}

GameObject* PhysicsTest::ground(Vec2 at, float width) {
    GameObject* g = GameObject::create("ground");
    g->transform().setPosition(Vec3(at));
    // No Rigidbody2D is added, so this collider stays fixed. It is 1 high and centred on the
    // object: at the default y of 0 its top is at 0.5.
    g->addComponent<BoxCollider2D>()->setSize({width, 1});
    g->addComponent<ContactLog>();
    return g;
}

}  // namespace dt::test
