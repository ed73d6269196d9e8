/*
 * Plays the atlas sprites whose names share a prefix as a frame animation on the object's sprite
 * widget. RebuildFrames collects the names, Play sets the direction and starting frame, and update
 * moves on one frame whenever the current one has had its time. Visibility is separate from
 * playback: it is only the widget's alpha, which Play sets to 1 after the delay.
 */
#include "game/core/sprite_animation.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/render/texture.h"
#include "engine/ui/widgets.h"

DT_DEFINE_COMPONENT(SpriteAnimation)

void SpriteAnimation::describe(dt::TypeBuilder<SpriteAnimation>& b) {
    b.field("m_Delay", &SpriteAnimation::m_Delay)
        .field("m_Prefix", &SpriteAnimation::m_Prefix)
        .field("m_Loop", &SpriteAnimation::m_Loop)
        .field("m_AutoPlay", &SpriteAnimation::m_AutoPlay)
        .field("m_StartHide", &SpriteAnimation::m_StartHide)
        .field("m_PixelPerfect", &SpriteAnimation::m_PixelPerfect)
        .field("m_LastFrameType", &SpriteAnimation::m_LastFrameType)
        .field("m_DefaultDelta", &SpriteAnimation::m_DefaultDelta)
        .field("m_StartFrame", &SpriteAnimation::m_StartFrame)
        .field("m_FixedDeltas", &SpriteAnimation::m_FixedDeltas)
        .message("Show", &SpriteAnimation::Show)
        .message("Hide", &SpriteAnimation::Hide);
}

void SpriteAnimation::start() {
    RebuildFrames();
    // These two endings leave the animation empty or on its first frame, which a loop would undo
    // by starting over at once.
    if (m_LastFrameType == LastFrameType::Empty || m_LastFrameType == LastFrameType::FirstFrame) m_Loop = false;
    if (m_StartHide) SetAlpha(0);
    if (m_AutoPlay) Play(true);
}

dt::UISprite* SpriteAnimation::Widget() {
    if (!sprite) sprite = getComponent<dt::UISprite>();
    return sprite.get();
}

void SpriteAnimation::RebuildFrames() {
    frameNames.clear();
    if (dt::UISprite* w = Widget()) {
        if (auto atlas = dt::SpriteAtlas::load(w->atlas)) {
            for (const std::string& n : atlas->spriteNames())
                if (n.compare(0, m_Prefix.size(), m_Prefix) == 0) frameNames.push_back(n);
            // The order is by text, not by number: "run10" sorts before "run2", so frame numbers
            // need leading zeros.
            std::sort(frameNames.begin(), frameNames.end());
        }
    }
    // Filled only while empty. After a change of prefix the old times stay, and FrameTime covers
    // any frames beyond them.
    if (m_FixedDeltas.empty()) m_FixedDeltas.assign(frameNames.size(), m_DefaultDelta);
}

void SpriteAnimation::SetPrefix(const std::string& prefix) {
    if (prefix == m_Prefix) return;
    m_Prefix = prefix;
    RebuildFrames();
}

void SpriteAnimation::Play(bool fwd) {
    forward = fwd;
    RebuildFrames();
    // Owned by this component: a destroyed animation never shows.
    startRoutine(ShowAfter(m_Delay));
    isPlaying = true;
    // Starting below zero adds the delay to the first frame: with a delay of 0.5 and a frame time
    // of 0.1, it changes once 0.6 s have passed.
    elapsed = -m_Delay;
    // Playing backwards starts from the last frame only if the index is 0; otherwise it continues
    // from the current frame. With 5 frames, 0 becomes 4.
    if (forward)
        frameIndex = m_StartFrame;
    else if (frameIndex == 0)
        frameIndex = static_cast<int>(frameNames.size()) - 1;
    ShowFrame(frameIndex);
}

dt::Routine SpriteAnimation::ShowAfter(float seconds) {
    co_await dt::WaitSeconds{seconds};
    Show();
}

// An index without an entry takes the default time, and the warning is logged once rather than on
// every update.
float SpriteAnimation::FrameTime(int index) {
    if (index >= 0 && index < static_cast<int>(m_FixedDeltas.size())) return m_FixedDeltas[static_cast<size_t>(index)];
    // A time list shorter than the frame list: the missing frames take the default time.
    if (!shortDeltasLogged_) {
        shortDeltasLogged_ = true;
        dt::Log::warning("SpriteAnimation on \"" + gameObject()->name() + "\": m_FixedDeltas has " +
                         std::to_string(m_FixedDeltas.size()) + " entries for " + std::to_string(frameNames.size()) +
                         " frames; the others take m_DefaultDelta");
    }
    return m_DefaultDelta;
}

void SpriteAnimation::update() {
    if (!isPlaying || frameNames.size() < 2) return;
    elapsed += dt::Time::deltaTime();
    if (m_FixedDeltas.size() < 2) return;
    if (!(elapsed > FrameTime(frameIndex))) return;
    // The excess is dropped, so one update moves at most one frame: a 0.25 s step with frame times
    // of 0.1 still advances by one.
    elapsed = 0;
    frameIndex += forward ? 1 : -1;
    const int count = static_cast<int>(frameNames.size());
    const bool inside = forward ? frameIndex < count : frameIndex >= 0;
    if (inside) {
        ShowFrame(frameIndex);
        // Comes after ShowFrame, so that the size is taken from the new sprite.
        if (m_PixelPerfect)
            if (auto* w = sprite.get()) w->MakePixelPerfect();
        return;
    }
    if (m_LastFrameType == LastFrameType::FirstFrame)
        ResetToFirstFrame();
    else if (m_LastFrameType == LastFrameType::Empty)
        SetAlpha(0);
    // Also replaces the 0 that ResetToFirstFrame has just stored; the sprite on show does not
    // change.
    frameIndex = m_StartFrame;
    isPlaying = m_Loop;
    if (m_Loop) {
        ShowFrame(m_StartFrame);
        if (m_PixelPerfect)
            if (auto* w = sprite.get()) w->MakePixelPerfect();
    }
}

// Uses the stored widget without looking it up, so RebuildFrames or another caller of Widget has
// to run first. An index out of range leaves the sprite as it is.
void SpriteAnimation::ShowFrame(int index) {
    dt::UISprite* w = sprite.get();
    if (!w || index < 0 || index >= static_cast<int>(frameNames.size())) return;
    w->spriteName = frameNames[static_cast<size_t>(index)];
}

void SpriteAnimation::SetAlpha(float a) {
    if (dt::UISprite* w = Widget()) w->setAlpha(a);
}

// Being const, it cannot store the widget as Widget does, so it looks it up each time until one is
// stored. An object without a widget counts as not hidden.
bool SpriteAnimation::IsHidden() const {
    dt::UISprite* w = sprite ? sprite.get() : getComponent<dt::UISprite>();
    return w && w->alpha() == 0;
}

void SpriteAnimation::Hide() { SetAlpha(0); }
void SpriteAnimation::Show() { SetAlpha(1); }

void SpriteAnimation::ResetToFirstFrame() {
    isPlaying = false;
    frameIndex = 0;
    ShowFrame(0);
}

// Also sets the alpha to 1, so a hidden animation becomes visible, unlike with ResetToFirstFrame.
void SpriteAnimation::StopAtFrame(int index) {
    isPlaying = false;
    frameIndex = index;
    ShowFrame(index);
    SetAlpha(1);
    if (m_PixelPerfect)
        if (auto* w = sprite.get()) w->MakePixelPerfect();
}
