/*
 * Runs a one-button cake dispenser whose state is the press handler on the button and the weak
 * pointer m_Food. A making press spawns a cake, removes the handler and starts a delay, after
 * which a feeding handler goes on if the cake still waits. Messages from the cakes close the
 * cycle: a drop empties the outlet and rearms the button, an eaten cake rearms it later. m_Cakes
 * keeps the order of making, the waiting cake included, so its front is the oldest.
 */
#include "game/play/mechanisms/dan_gao.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/tweens.h"
#include "game/core/app.h"
#include "game/core/mgr_tool.h"
#include "game/play/dino/dino.h"
#include "game/play/items/food.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(DanGao)

namespace {
constexpr int kReadyOrder = 25;
// The shrink must end before the object goes: the tween takes 0.25 s, destruction comes at 0.3 s.
constexpr float kShrinkSeconds = 0.25f, kGoneAfter = 0.3f;

bool dinoFree(Dino::State s) {
    return s == Dino::State::Stop || s == Dino::State::Walk || s == Dino::State::FadeToStop;
}
}  // namespace

void DanGao::describe(TypeBuilder<DanGao>& b) {
    b.field("_FoodPrefabs", &DanGao::_FoodPrefabs)
        .field("_Play", &DanGao::_Play)
        .field("_FoodRoot", &DanGao::_FoodRoot);
    b.message("OnCakeDropped", &DanGao::OnCakeDropped)
        .message("RemoveCake", &DanGao::RemoveCake)
        .message("OnCakeEaten", &DanGao::OnCakeEaten);
}

void DanGao::start() {
    if (GameObject* play = _Play.get()) m_PlayPulse = play->getComponent<UITweenScale>();
    installMake();
}

Food* DanGao::WaitingCake() const { return m_Food.get(); }

std::vector<Food*> DanGao::Cakes() const {
    std::vector<Food*> out;
    for (const Weak<Food>& c : m_Cakes)
        if (Food* f = c.get()) out.push_back(f);
    return out;
}

void DanGao::installMake() {
    Weak<DanGao> self(this);
    if (UIEventListener* l = UIEventListener::Get(_Play.get()))
        l->setPress(this, [self](GameObject* g, bool pressed) {
            if (DanGao* d = self.get()) d->MakeCake(g, pressed);
        });
}

void DanGao::installFeed() {
    Weak<DanGao> self(this);
    if (UIEventListener* l = UIEventListener::Get(_Play.get()))
        l->setPress(this, [self](GameObject* g, bool pressed) {
            if (DanGao* d = self.get()) d->FeedCake(g, pressed);
        });
}

// The handler goes back first, so the button makes cakes again even when its pulse tween is gone.
void DanGao::rearm() {
    installMake();
    // A press pulse on the button removes this tween; it is not made again.
    UITweenScale* pulse = m_PlayPulse.get();
    if (!pulse) return;
    pulse->from = Vec3::one();
    pulse->to = Vec3::one() * 1.2f;
    pulse->duration = 0.5f;
    pulse->style = TweenStyle::PingPong;
    pulse->animationCurve = UICurve();
    pulse->setEnabled(true);
    pulse->resetToBeginning();
    pulse->playForward();
}

void DanGao::MakeCake(GameObject*, bool pressed) {
    // A press that fails before a cake exists leaves the make handler in place, so the next press
    // tries again.
    if (!pressed || m_Food.get()) return;
    GameObject* play = _Play.get();
    if (MgrTool* t = App::GetMgrTool()) t->PulseScale(play, 0.2f, 1.2f);
    mech::PlayAudio("press_button");
    if (_FoodPrefabs.empty()) {
        Log::warning("DanGao \"" + gameObject()->name() + "\": no cake templates");
        return;
    }
    const TemplateRef& tpl = _FoodPrefabs[static_cast<size_t>(Random::range(0, static_cast<int>(_FoodPrefabs.size())))];
    GameObject* outlet = _FoodRoot.get();
    GameObject* cakeObj = mech::Spawn(tpl, (outlet ? outlet : gameObject())->transform().position(),
                                      "DanGao \"" + gameObject()->name() + "\"");
    if (!cakeObj) return;
    cakeObj->setParent(gameObject(), true);
    Food* cake = cakeObj->addComponent<Food>();
    cake->_FoodType = Food::FoodType::Cake;
    // From here m_Food marks the outlet as taken, and m_Cakes counts the cake towards the limit.
    m_Food = cake;
    m_Cakes.emplace_back(cake);
    mech::PlayAudio("make_cake");
    if (play)
        if (UIEventListener* l = play->getComponent<UIEventListener>()) l->clearPress();
    Weak<DanGao> self(this);
    mech::DelayCall(this, kReadySeconds, [self] {
        if (DanGao* d = self.get()) d->cakeReady();
    });
}

// A cake dragged away or destroyed during the first second has left m_Food empty; then the newest
// entry, if alive, gets the ready order and the button goes back to making.
void DanGao::cakeReady() {
    if (Food* waiting = m_Food.get()) {
        waiting->SetSortingOrder(kReadyOrder);
        installFeed();
        return;
    }
    if (!m_Cakes.empty())
        if (Food* last = m_Cakes.back().get()) last->SetSortingOrder(kReadyOrder);
    installMake();
}

// m_Food stays set after the call, so making is still refused; the cleared handler stops a second
// call. A refused press, for example while the Dino is busy, changes nothing and can be repeated.
void DanGao::FeedCake(GameObject*, bool pressed) {
    Food* waiting = m_Food.get();
    Dino* dino = Dino::Level();
    if (!pressed || !waiting || !dino || !dinoFree(dino->GetState())) return;
    if (MgrTool* t = App::GetMgrTool()) t->PulseScale(_Play.get(), 0.2f, 1.2f);
    waiting->CallDinoToEat();
    mech::PlayAudio("press_button");
    if (GameObject* play = _Play.get())
        if (UIEventListener* l = play->getComponent<UIEventListener>()) l->clearPress();
}

void DanGao::OnCakeDropped(GameObject* cake) {
    Food* waiting = m_Food.get();
    // Only the cake at the outlet counts; dropping an older one again changes nothing.
    if (!cake || !waiting || waiting->gameObject() != cake) return;
    m_Food.reset();
    rearm();
    // Cakes gone some other way do not count.
    std::erase_if(m_Cakes, [](const Weak<Food>& c) { return !c.get(); });
    // Expired entries are gone by now, so front() is a live cake. With 9 entries the first leaves
    // the list at once and 8 remain, while its object shrinks a moment longer.
    if (m_Cakes.size() > kMaxCakes) {
        Food* oldest = m_Cakes.front().get();
        m_Cakes.erase(m_Cakes.begin());
        if (UITweenScale* t = UITweenScale::Begin(oldest->gameObject(), kShrinkSeconds, Vec3::one() * 0.1f))
            t->style = TweenStyle::Once;
        destroy(oldest->gameObject(), kGoneAfter);
    }
}

void DanGao::RemoveCake(GameObject* cake) {
    // Expired entries go in the same pass; that test comes first because c->gameObject() needs a
    // live cake.
    std::erase_if(m_Cakes, [cake](const Weak<Food>& c) { return !c.get() || c->gameObject() == cake; });
}

void DanGao::OnCakeEaten() {
    Weak<DanGao> self(this);
    mech::DelayCall(this, kRearmAfterEaten, [self] {
        DanGao* d = self.get();
        // An older cake eaten while a new one waits must not take the button from it: making
        // is refused while a cake waits, so the button would do nothing until that cake is
        // dragged away. The waiting cake's own cycle keeps the button.
        if (d && !d->m_Food.get()) d->rearm();
    });
}
