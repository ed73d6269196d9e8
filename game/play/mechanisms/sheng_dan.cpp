/*
 * Swings the ornaments of a tree one at a time and turns a pressed ornament into food that can be
 * dragged and dropped. The tree gathers its ornaments once, when it starts, and every step purges
 * dead handles before picking one. An ornament finds its tree in its own start and, when pressed,
 * takes itself off the tree's list.
 */
#include "game/play/mechanisms/sheng_dan.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_tool.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(ShengDanShu)
DT_DEFINE_COMPONENT(ShengDan)

// ---- ShengDanShu ----

void ShengDanShu::start() {
    for (ShengDan* s : gameObject()->getComponentsInChildren<ShengDan>(true)) m_Items.emplace_back(s);
    Weak<ShengDanShu> self(this);
    mech::RandomRepeat(
        gameObject(),
        [self] {
            if (ShengDanShu* t = self.get()) t->SwingStep();
        },
        kSwingInterval, kSwingInterval);
}

void ShengDanShu::RemoveItem(ShengDan* item) {
    std::erase_if(m_Items, [item](const Weak<ShengDan>& w) { return w.get() == item; });
}

void ShengDanShu::SwingStep() {
    // Dead handles go first because the code below dereferences the entries without a check.
    std::erase_if(m_Items, [](const Weak<ShengDan>& w) { return !w.get(); });
    if (m_Items.empty()) return;
    if (m_Items.size() == 1) {
        m_Last = m_Items[0];
        m_LastIndex = 0;
        m_Items[0]->PlaySwing();
        return;
    }
    // The last one's place in the list as it stands now (the list may have shrunk since).
    auto last =
        std::find_if(m_Items.begin(), m_Items.end(), [&](const Weak<ShengDan>& w) { return w.get() == m_Last.get(); });
    // With four ornaments and the last swung at place 2, removing place 0 moves it to place 1, so
    // 1 is what gets excluded. If it has left the list, -1 excludes nothing, as no place is
    // negative.
    m_LastIndex = last == m_Items.end() ? -1 : static_cast<int>(last - m_Items.begin());
    m_LastIndex = MgrTool::RandomExcept(0, static_cast<int>(m_Items.size()), m_LastIndex);
    m_Last = m_Items[static_cast<size_t>(m_LastIndex)];
    m_Last->PlaySwing();
}

// ---- ShengDan ----

void ShengDan::start() {
    Food::start();
    m_Tree = gameObject()->getComponentInParent<ShengDanShu>();
}

void ShengDan::PlaySwing() {
    if (Animator* a = getComponent<Animator>()) a->play("Swing", 0);
}

bool ShengDan::tapAccepted(Dino::State s) const {
    return s == Dino::State::Walk || s == Dino::State::FadeToStop || (s == Dino::State::Stop && m_Released);
}

void ShengDan::OnPress(bool pressed) {
    DragObject::OnPress(pressed);
    // m_Released turns true only 2 s after a press, so another press before that passes here too;
    // it finds nothing left to remove from the tree, and its timer sets the same flag.
    if (!pressed || m_Released || m_Eating) return;
    Weak<ShengDan> self(this);
    mech::DelayCall(this, kReleaseSeconds, [self] {
        if (ShengDan* s = self.get()) s->m_Released = true;
    });
    if (ShengDanShu* tree = m_Tree.get()) tree->RemoveItem(this);
    if (Collider2D* c = collider()) c->setTrigger(false);
    PlaySwing();
    if (MgrAudio* a = App::GetMgrAudio()) a->PlayRandomAudio({"bubble_click1", "bubble_click2"}, false);
}

void ShengDan::OnDragEnd() {
    if (m_Eating) return;
    Weak<ShengDan> self(this);
    for (size_t i = 0, n = landUnder(transform().position()).size(); i < n; ++i) {
        // While this is false, a drag ending away from land does not switch the collider back on
        // below; the delayed call does that, 1 s after the bounce.
        m_ColliderRestorable = false;
        if (Collider2D* c = collider()) c->setEnabled(false);
        if (Rigidbody2D* rb = body()) {
            rb->setBodyType(RigidbodyType2D::Dynamic);
            rb->addForce({0, kDropImpulse}, ForceMode2D::Impulse);
        }
        if (SpriteRenderer* r = renderer()) r->orderInLayer += 1;
        mech::DelayCall(this, 1.0f, [self] {
            ShengDan* s = self.get();
            // An ornament eaten during that second is left as it is, with no collider switched
            // back on.
            if (!s || s->m_Eating) return;
            if (SpriteRenderer* r = s->renderer()) r->orderInLayer -= 1;
            if (Collider2D* c = s->collider()) c->setEnabled(true);
            s->m_ColliderRestorable = true;
        });
    }
    if (m_ColliderRestorable)
        if (Collider2D* c = collider()) c->setEnabled(true);
}
