// A flip-book animation on the UI sprite widget of the same object.
//
// Collects the names of the widget's atlas sprites that start with a prefix, in plain
// ascending string order ("walk_1" < "walk_10" < "walk_2"), and shows them one after another,
// each for its own time (game seconds). It can loop, start after a delay, start hidden, play
// backwards and choose what the widget shows when a run that does not loop ends. The frame list
// is rebuilt on play and on a prefix change only; nothing is allocated per frame.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"

namespace dt {
class UISprite;
}

class SpriteAnimation : public dt::Component {
    DT_COMPONENT(SpriteAnimation, dt::Component)
public:
    static void describe(dt::TypeBuilder<SpriteAnimation>& b);

    // What the widget shows when a run that does not loop ends.
    enum class LastFrameType { Null = 0, Empty = 1, FirstFrame = 2 };

    // Editor fields.
    float m_Delay = 0;     // seconds before the first frame change and before the sprite is shown
    std::string m_Prefix;  // empty: every sprite of the atlas
    bool m_Loop = true;
    bool m_AutoPlay = true;
    bool m_StartHide = false;
    bool m_PixelPerfect = false;
    LastFrameType m_LastFrameType = LastFrameType::Null;
    float m_DefaultDelta = 0.1f;  // seconds per frame when m_FixedDeltas is empty
    int m_StartFrame = 0;
    std::vector<float> m_FixedDeltas;  // seconds per frame, by index

    void Play(bool forward);
    const std::string& Prefix() const { return m_Prefix; }
    void SetPrefix(const std::string& prefix);
    bool IsPlaying() const { return isPlaying; }
    bool IsHidden() const;
    void Hide();
    void Show();
    void Pause() { isPlaying = false; }
    void Resume() { isPlaying = true; }
    void ResetToFirstFrame();
    void StopAtFrame(int index);

    // For tests and tools: the frames now in the list and the one shown last.
    const std::vector<std::string>& FrameNames() const { return frameNames; }
    int FrameIndex() const { return frameIndex; }

protected:
    void start() override;
    void update() override;

private:
    dt::UISprite* Widget();  // the widget on this object, looked up on first use
    void RebuildFrames();
    void ShowFrame(int index);
    void SetAlpha(float a);
    float FrameTime(int index);
    dt::Routine ShowAfter(float seconds);

    bool isPlaying = false;
    int frameIndex = 0;
    dt::Weak<dt::UISprite> sprite;
    std::vector<std::string> frameNames;
    float elapsed = 0;
    bool forward = true;
    bool shortDeltasLogged_ = false;
};

DT_ENUM_NAMES(SpriteAnimation::LastFrameType, {{"Null", SpriteAnimation::LastFrameType::Null},
                                               {"Empty", SpriteAnimation::LastFrameType::Empty},
                                               {"FirstFrame", SpriteAnimation::LastFrameType::FirstFrame}})
