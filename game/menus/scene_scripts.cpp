/*
 * Moves the player from the opening logo to the title, the level select and a level, with one
 * script per scene. Each of the first four ends in the load helper, whose result tells the two
 * scenes with buttons whether the change was accepted. Those scenes play their feedback first,
 * then ask for the load, and take their handlers off only if it was accepted. MS_Exp loads
 * nothing; it connects the level's Dino to the camera and lets other code look that Dino up.
 */
#include "game/menus/scene_scripts.h"

#include "engine/anim/animator.h"
#include "engine/core/find.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/tweens.h"
#include "game/ads/mgr_activities.h"
#include "game/core/managers.h"
#include "game/play/level/camera_follow.h"

DT_DEFINE_COMPONENT(SplashScreen)
DT_DEFINE_COMPONENT(MS_Logo)
DT_DEFINE_COMPONENT(MS_Title)
DT_DEFINE_COMPONENT(MS_Select)
DT_DEFINE_COMPONENT(MS_Exp)

namespace {
void play(const std::string& clip, bool loop = false) {
    if (MgrAudio* a = App::GetMgrAudio()) a->PlayAudio(clip, loop, 1, 1, nullptr, false);
}
// False means that no scene change was started, either because there is no level manager or
// because it refused. Callers use this to decide whether their buttons may be retired.
bool load(const std::string& scene, float delay, LoadType type) {
    MgrLevel* level = App::GetMgrLevel();
    return level && level->LoadLevel(scene, delay, type, 0, true, true);
}
}  // namespace

// ---- SplashScreen ----

void SplashScreen::describe(dt::TypeBuilder<SplashScreen>& b) { b.field("_Tarn", &SplashScreen::_Tarn); }

void SplashScreen::start() { startRoutine(splash(dt::Weak<SplashScreen>(this))); }

// Static, with a weak pointer to its owner, because the component could be gone after any wait.
// Only the logo drop needs the component, so it is looked up just there. The jingles take 0.7 +
// 0.6 + 0.5 + 1.5 + 0.3 = 3.6 s and the drop 0.5 s, so the load is asked for after about 4.1 s.
dt::Routine SplashScreen::splash(dt::Weak<SplashScreen> self) {
    struct Jingle {
        const char* clip;
        float wait;
    };
    static constexpr Jingle jingles[] = {{"tarnwick_idea", 0.7f},
                                         {"tarnwick_aha", 0.6f},
                                         {"tarnwick_water", 0.5f},
                                         {"tarnwick_new_brand", 1.5f},
                                         {"tarnwick_end", 0.3f}};
    for (const Jingle& j : jingles) {
        play(j.clip);
        co_await dt::WaitSeconds{j.wait};
    }
    if (SplashScreen* s = self.get())
        if (dt::GameObject* tarn = s->_Tarn.get()) {
            // The logo drops out of view: the world position taken as the local start of the drop
            // (the logo is a root object, where the two agree).
            dt::Vec3 p = tarn->transform().position();
            dt::UITweenPosition::Begin(tarn, 0.5f, {p.x, p.y - 15, p.z});
        }
    // As long as the drop itself, so the logo has finished falling before the scene change is
    // asked for.
    co_await dt::WaitSeconds{0.5f};
    if (MgrActivities* acts = App::GetMgrActivities()) {
        // Neither case holds up the splash: an empty list marks the check as finished, a filled
        // one only logs its first entry, and both go on to the title.
        if (acts->GetActivities().empty()) {
            acts->_isCheckActivitiesFinish = true;
        } else {
            nlohmann::json kind;
            dt::FieldCodec<ActivityType>::write(acts->GetActivities().front().Type, kind);
            // The codec's result is not assumed to be text: get<std::string> throws on any other
            // JSON type, so those are printed with dump.
            dt::Log::info("ios活动" + (kind.is_string() ? kind.get<std::string>() : kind.dump()) + "正在进行中...");
        }
    }
    load("title", 0.1f, LoadType::StreamFadeAsync);
}

// ---- MS_Logo ----

void MS_Logo::start() {
    // The callback captures nothing of this object, so it needs no weak pointer.
    if (MgrTool* tool = App::GetMgrTool())
        tool->startRoutine(tool->DelayRoutine(
            this, 3.0f, [] { load("title", 0, LoadType::StreamAsync); }, false));
}

// ---- MS_Title ----

void MS_Title::describe(dt::TypeBuilder<MS_Title>& b) {
    b.field("_Map1", &MS_Title::_Map1)
        .field("_Map2", &MS_Title::_Map2)
        .field("_Dino", &MS_Title::_Dino)
        .field("_Play", &MS_Title::_Play)
        .field("_TitleEn", &MS_Title::_TitleEn)
        .field("_TitleCn", &MS_Title::_TitleCn);
}

void MS_Title::start() {
    MgrLanguage* lang = App::GetMgrLanguage();
    // Only LanguageType::Chinese selects the Chinese art. Every other language, ChineseTraditional
    // included, gets the English title, and so does a missing language manager.
    const bool cn = lang && lang->CurrentLanguage() == LanguageType::Chinese;
    if (auto* g = _TitleCn.get()) g->setActive(cn);
    if (auto* g = _TitleEn.get()) g->setActive(!cn);
    // Remembers where the Dino was placed; fixedUpdate puts him back to this x.
    if (auto* d = _Dino.get()) dinoX_ = d->transform().localPosition().x;
    play("index_loop", true);
    if (auto* l = dt::UIEventListener::Get(_Play.get()))
        l->setPress(this, [this](dt::GameObject* b, bool down) { OnPlayPress(b, down); });
}

void MS_Title::update() {
    dt::GameObject* m1 = _Map1.get();
    dt::GameObject* m2 = _Map2.get();
    const float step = kScrollSpeed * dt::Time::deltaTime();
    // Both panels move before either is wrapped, so the wrap below compares positions from the
    // same frame.
    for (dt::GameObject* m : {m1, m2})
        if (m) {
            dt::Vec3 p = m->transform().localPosition();
            m->transform().setLocalPosition({p.x - step, p.y, p.z});
        }
    // Wrapping places one panel relative to the other, so it needs both; a single panel just keeps
    // scrolling.
    if (!m1 || !m2) return;
    // A panel that is more than one span to the left goes one span to the right of the other. With
    // the panels at -110.1 and -0.1, the first lands at 109.9. Using the other panel's x instead
    // of a fixed 110 carries the overshoot along, so no gap builds up. At 5 units per second, a
    // wrap comes about every 22 s.
    if (m1->transform().localPosition().x < -kPanelSpan)
        m1->transform().setLocalPosition({m2->transform().localPosition().x + kPanelSpan, 0, 0});
    if (m2->transform().localPosition().x < -kPanelSpan)
        m2->transform().setLocalPosition({m1->transform().localPosition().x + kPanelSpan, 0, 0});
}

// Only x is pinned; y and z keep their current values, so the Dino can still bob while any
// sideways movement is undone.
void MS_Title::fixedUpdate() {
    if (auto* d = _Dino.get()) {
        dt::Vec3 p = d->transform().localPosition();
        d->transform().setLocalPosition({dinoX_, p.y, p.z});
    }
}

// Acts on the press, not the release. The sound and bounce come before the load is asked for, so a
// refused load still gives feedback. The load is also tested before the button pointer, so a
// missing button object does not prevent the scene change.
void MS_Title::OnPlayPress(dt::GameObject*, bool pressed) {
    if (!pressed) return;
    dt::GameObject* button = _Play.get();
    play("index_press");
    // Switched off before the bounce, so that the button's own animation and the bounce do not run
    // together.
    if (button)
        if (auto* anim = button->getComponent<dt::Animator>()) anim->setEnabled(false);
    if (MgrTool* tool = App::GetMgrTool()) tool->BounceBig(button, 0, false);
    // Only an accepted load retires the button; a refused one leaves it answering.
    if (load("select", 0.6f, LoadType::LoadingCacheStreamFadeAsync) && button)
        if (auto* l = button->getComponent<dt::UIEventListener>()) l->clearPress();
}

// ---- MS_Select ----

void MS_Select::describe(dt::TypeBuilder<MS_Select>& b) {
    b.field("_Button1", &MS_Select::_Button1)
        .field("_Button2", &MS_Select::_Button2)
        .field("_Button3", &MS_Select::_Button3)
        .field("_Button4", &MS_Select::_Button4)
        .field("_Dino", &MS_Select::_Dino);
}

void MS_Select::start() {
    dt::Weak<MS_Select> me(this);
    if (MgrTool* tool = App::GetMgrTool())
        tool->startRoutine(tool->DelayRoutine(
            this, 2.0f,
            [me] {
                if (auto* s = me.get()) s->SetupButtons();
            },
            false));
}

void MS_Select::SetupButtons() {
    // The order must match the list in removeClicks, because clickIds_ ties each handler to its
    // button by index.
    dt::Weak<dt::GameObject>* buttons[] = {&_Button1, &_Button2, &_Button3, &_Button4};
    for (int i = 0; i < 4; ++i)
        if (auto* l = dt::UIEventListener::Get(buttons[i]->get()))
            clickIds_[i] = l->addClick(this, [this](dt::GameObject* b) { OnLevelButtonClick(b); });
    // Not cleared when the clicks are removed, so ButtonsReady stays true after a level was
    // chosen.
    ready_ = true;
    PlayHandHint();
    dt::Weak<MS_Select> me(this);
    // The call above gives the first hint at once; the repeater adds the later ones at random
    // intervals.
    if (MgrTool* tool = App::GetMgrTool())
        tool->AddRandomRepeat(
            gameObject(),
            [me] {
                if (auto* s = me.get()) s->PlayHandHint();
            },
            3.0f, 8.0f);
}

void MS_Select::PlayHandHint() {
    if (auto* d = _Dino.get())
        if (auto* anim = d->getComponent<dt::Animator>()) anim->play("Hand", 0);
}

// Compares the object's exact name, so renaming a button in the scene changes its level without an
// error: "Button2" without the space would lead to "e_1".
std::string MS_Select::LevelOf(const std::string& name) {
    if (name == "Button 2") return "e_2";
    if (name == "Button 3") return "e_3";
    if (name == "Button 4") return "e_4";
    return "e_1";
}

void MS_Select::OnLevelButtonClick(dt::GameObject* button) {
    // The object's name selects the level, so a call without a button cannot be answered.
    if (!button) return;
    play("stage_click");
    if (MgrTool* tool = App::GetMgrTool()) tool->PulseScale(button, 0.2f, 1.2f);
    const std::string scene = LevelOf(button->name());
    if (auto* anim = button->getComponent<dt::Animator>()) anim->play("Click", 0);
    // Only one level can be started; a refused load leaves the buttons answering.
    if (load(scene, 0.5f, LoadType::LoadingCacheStreamFadeAsync)) removeClicks();
}

// Takes the handler off all four buttons, not just the tapped one, so no other level can be asked
// for while the accepted load is still waiting out its delay.
void MS_Select::removeClicks() {
    dt::Weak<dt::GameObject>* buttons[] = {&_Button1, &_Button2, &_Button3, &_Button4};
    for (int i = 0; i < 4; ++i)
        if (auto* b = buttons[i]->get())
            if (auto* l = b->getComponent<dt::UIEventListener>()) l->removeClick(clickIds_[i]);
}

// ---- MS_Exp ----

void MS_Exp::describe(dt::TypeBuilder<MS_Exp>& b) {
    b.field("_Dino", &MS_Exp::_Dino).field("_CameraFollow", &MS_Exp::_CameraFollow);
}

// Searches the scene on each call and keeps nothing, so the answer follows scene changes. It is
// null without an MS_Exp or when its Dino is not set or gone.
dt::GameObject* MS_Exp::LevelDino() {
    MS_Exp* scene = dt::findObjectOfType<MS_Exp>();
    return scene ? scene->_Dino.get() : nullptr;
}

void MS_Exp::start() {
    if (auto* cf = _CameraFollow.get()) cf->m_Target = _Dino;
}
