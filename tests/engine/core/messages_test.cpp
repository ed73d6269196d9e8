// Messages by method name.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"
#include "tests/engine/core/test_components.h"
#include "tests/support/engine_fixture.h"

using namespace dt;
using dt::test::LoudRecorder;
using dt::test::Recorder;

// Sends messages by name to game objects and checks which components handle them, with what
// argument and in what order. Recorder components append what they handle to their received list,
// so a test sends first and then compares the lists. Wrecker and Relay derive from Recorder and
// act from inside a handler: they destroy objects, send further messages or add a component while
// the outer send is still under way.
class Messages : public dt::test::EngineTest {};

TEST_F(Messages, ReachEveryComponentDisabledOnesIncluded) {
    GameObject* g = GameObject::create("a");
    auto* a = g->addComponent<Recorder>();
    auto* b = g->addComponent<Recorder>();
    b->setEnabled(false);
    g->sendMessage("Ping");
    g->sendMessage("Take", 7);
    // The handler takes the number as an integer, so 2.9 arrives as 2.
    g->sendMessage("Take", 2.9f);  // numbers convert
    g->sendMessage("Say", std::string("hi"));
    g->sendMessage("NobodyAnswers");
    std::vector<std::string> want = {"Ping", "Take:7", "Take:2", "Say:hi"};
    EXPECT_EQ(a->received, want);
    EXPECT_EQ(b->received, want);
    // A message that nobody handles is not an error and logs nothing.
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(Messages, InactiveObjectsGetNothingAndWrongArgumentsAreLogged) {
    GameObject* g = GameObject::create("a");
    auto* a = g->addComponent<Recorder>();
    g->setActive(false);
    g->sendMessage("Ping");
    EXPECT_TRUE(a->received.empty());
    // Active again before the next send, so the list can stay empty only because of the argument's
    // type.
    g->setActive(true);
    g->sendMessage("Take", std::string("seven"));
    EXPECT_TRUE(a->received.empty());
    EXPECT_EQ(log->count("argument of the wrong type"), 1);
}

TEST_F(Messages, DerivedTypesOverrideByName) {
    GameObject* g = GameObject::create("a");
    auto* l = g->addComponent<LoudRecorder>();
    g->sendMessage("Ping");
    g->sendMessage("Take", 1);
    // The derived handler replaces the base one of the same name instead of running beside it,
    // while Take is inherited.
    EXPECT_EQ(l->received, (std::vector<std::string>{"LoudPing", "Take:1"}));
}

TEST_F(Messages, BroadcastAndUpwards) {
    GameObject* root = GameObject::create("root");
    GameObject* mid = GameObject::create("mid", root);
    GameObject* leaf = GameObject::create("leaf", mid);
    GameObject* off = GameObject::create("off", root);
    auto* r = root->addComponent<Recorder>();
    auto* m = mid->addComponent<Recorder>();
    auto* l = leaf->addComponent<Recorder>();
    auto* o = off->addComponent<Recorder>();
    off->setActive(false);
    root->broadcastMessage("Ping");
    // One Ping each for root, mid and leaf; the inactive child of root is passed over.
    EXPECT_EQ(r->received.size() + m->received.size() + l->received.size(), 3u);
    EXPECT_TRUE(o->received.empty());
    // Climbs from leaf through mid to root.
    leaf->sendMessageUpwards("Take", 3);
    EXPECT_EQ(r->received.back(), "Take:3");
    EXPECT_EQ(m->received.back(), "Take:3");
}

namespace {
// Destroys its sibling component and another object while handling a message.
struct Wrecker : Recorder {
    DT_COMPONENT(Wrecker, Recorder)
public:
    // Registering Ping again puts wreck() in the place of the Recorder handler.
    static void describe(TypeBuilder<Wrecker>& b) { b.message("Ping", &Wrecker::wreck); }
    Weak<Component> sibling;
    Weak<GameObject> other;
    // Uses destroyImmediate(), so the targets are gone before the handler returns and not at the
    // end of the frame. The send in progress then has to pass over a receiver that no longer
    // exists.
    void wreck() {
        received.push_back("wreck");
        destroyImmediate(sibling.get());
        destroyImmediate(other.get());
    }
};
DT_DEFINE_COMPONENT(Wrecker)
}  // namespace

TEST_F(Messages, AReceiverMayDestroyWhatTheMessageWouldReachNext) {
    GameObject* g = GameObject::create("a");
    GameObject* other = GameObject::create("b");
    auto* w = g->addComponent<Wrecker>();
    auto* victim = g->addComponent<Recorder>();
    w->sibling = victim;
    w->other = other;
    // The Wrecker was added first and so hears the message first, while victim is still waiting
    // for it. After this line victim points to a destroyed component and must not be used.
    g->sendMessage("Ping");
    EXPECT_EQ(w->received, (std::vector<std::string>{"wreck"}));
    EXPECT_EQ(g->components().size(), 1u);
}

namespace {
struct Payload {
    std::vector<int> data;
};
// Takes a payload by reference or by value, and relays a ping to another object while adding a
// component to its own.
struct Relay : Recorder {
    DT_COMPONENT(Relay, Recorder)
public:
    static void describe(TypeBuilder<Relay>& b) {
        b.message("Hold", &Relay::hold).message("Copy", &Relay::copy).message("Ping", &Relay::relay);
    }
    // Kept only to compare addresses. It may point to an argument that is already gone, so it must
    // not be read through.
    const Payload* seen = nullptr;
    Payload copied;
    Weak<GameObject> next;
    void hold(const Payload& p) { seen = &p; }
    void copy(Payload p) { copied = std::move(p); }
    // Both nested sends finish before the component is added, and all of it happens while the
    // outer Ping still has the next component of this object to reach.
    void relay() {
        received.push_back("relay");
        if (GameObject* n = next.get()) {
            n->sendMessage("Ping");
            n->broadcastMessage("Take", 4);
        }
        gameObject()->addComponent<Recorder>();
    }
};
DT_DEFINE_COMPONENT(Relay)
}  // namespace

TEST_F(Messages, ArgumentsMayBeLentAndSendsMayNestWithTheirOwnTargets) {
    GameObject* a = GameObject::create("a");
    GameObject* b = GameObject::create("b");
    auto* relay = a->addComponent<Relay>();
    auto* after = a->addComponent<Recorder>();
    auto* far = b->addComponent<Recorder>();
    relay->next = b;

    // A lent argument reaches a const-reference receiver as itself, a by-value one as a copy.
    const Payload big{{1, 2, 3}};
    // Nothing is copied here, so big has to outlive the send.
    a->sendMessage("Hold", MessageArg::borrow(big));
    EXPECT_EQ(relay->seen, &big);
    a->sendMessage("Copy", MessageArg::borrow(big));
    EXPECT_EQ(relay->copied.data, big.data);
    a->sendMessage("Hold", MessageArg(big));
    EXPECT_NE(relay->seen, &big) << "a held argument is the message's own copy";

    // The nested sends reach the other object; the outer one goes on with its own targets only.
    a->sendMessage("Ping");
    EXPECT_EQ(relay->received, (std::vector<std::string>{"relay"}));
    EXPECT_EQ(after->received, (std::vector<std::string>{"Ping"}));
    // The nested Ping and the broadcast arrive in the order in which relay() sent them.
    EXPECT_EQ(far->received, (std::vector<std::string>{"Ping", "Take:4"}));
    // The Relay, the Recorder that follows it and, at index 2, the one added by relay().
    ASSERT_EQ(a->components().size(), 3u);
    EXPECT_TRUE(static_cast<Recorder*>(a->components()[2].get())->received.empty()) << "added during the send";
}
