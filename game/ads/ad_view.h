// The more-apps view: a strip of posters (PosterMove) over a scrolling grid of app icons, six
// per row, opened over the title screen by the title ad button (AdButton). A tap on a loaded
// poster or icon opens the app's store page, behind the number lock when the build's kid lock
// is on. The view switches the touch gestures off while it exists and closes by its close
// button (0.5 s after the tap) or the back key (QuitApp sends "Close").
//
// The view reads the configuration that the title ad button fetched: the class-wide state of
// AdView below, one per process, which outlives every button and view.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "game/ads/ad_config.h"

namespace dt {
class UIPanel;
class UIScrollView;
class UILabel;
class UITexture;
}  // namespace dt

class AdButton;
class PosterMove;

class AdView : public dt::Component {
    DT_COMPONENT(AdView, dt::Component)
public:
    static void describe(dt::TypeBuilder<AdView>& b);

    // The template the title ad button opens.
    static constexpr const char* kTemplate = "Ad/AdView";

    // --- class-wide more-apps state (written by AdButton, read here and by the posters)
    // Base address of the AD feed, set before each configuration request.
    static std::string AdUrlRoot;
    // The last configuration read; null until the first successful request. Replaced, never
    // changed in place by the button, so a view that is still placing its cells keeps reading
    // the record it started with.
    static std::shared_ptr<AdMessage> Message;
    static int32_t _PosterMaxNum;  // random mode: PosterNum of the configuration
    static int32_t _MaxNum;        // random mode: most icons of the build's channel group
    static std::vector<int32_t> RandomPosterList;
    static std::vector<int32_t> RandomList;
    // Forgets the state (a fresh process).
    static void ResetShared();

    dt::TemplateRef _AdItem;    // one icon cell, carrying AdItem
    dt::TemplateRef _AdPoster;  // one poster, carrying AdPoster
    dt::Weak<dt::GameObject> _Close;
    dt::Weak<dt::GameObject> _MoveView;    // parent of the icon cells, inside the clipping panel
    dt::Weak<dt::GameObject> _PosterMove;  // parent of the posters, carrying PosterMove
    dt::Weak<dt::GameObject> _Down;        // bottom marker of the scroll content (may be missing)
    dt::Weak<AdButton> _AdButton;          // the button that opened the view
    int _PosterSpace = 570;
    // Room between the names of neighbouring cells, in UI units.
    static constexpr float kNameGap = 8;
    dt::Vec3 _IconOrigin{-310, -345, 0};
    dt::Vec2 _IconSpace{122, 128};

    dt::Weak<dt::UIPanel> _MovePanel;
    dt::Weak<dt::UIScrollView> _ScrollView;
    dt::Weak<PosterMove> _Carousel;

    // Drops the view's own app id from the list (the list is changed), drops the last id once
    // when it is still longer than the configuration's PosterNum, then starts IE_ShowPosters.
    void ShowPosters(std::vector<int32_t>& list);
    dt::Routine IE_ShowPosters(std::vector<int32_t> list);
    dt::Routine IE_ShowIcons(std::vector<int32_t> list);
    void ShowIcons(std::vector<int32_t> list);

    void OnCloseClick();
    // Resumes the title button, switches the gestures back on and destroys the view. A second
    // call does nothing.
    void Close();

    bool closed() const { return closed_; }

    // The size of the interface that `go` is drawn in, in UI units: the height of its UI root
    // (else the first root, else the screen's pixels) and the width that the screen's shape
    // gives that height.
    static dt::Vec2 UISize(const dt::GameObject* go);

protected:
    void start() override;

private:
    // The height of the icon panel's window in UI units.
    float windowHeight() const;
    bool closed_ = false;
};

// One icon cell of the grid.
class AdItem : public dt::Component {
    DT_COMPONENT(AdItem, dt::Component)
public:
    static void describe(dt::TypeBuilder<AdItem>& b);

    dt::Weak<dt::GameObject> _Empty;    // placeholder picture
    dt::Weak<dt::GameObject> _Loading;  // loading indicator
    dt::Weak<dt::UILabel> _IconName;
    std::optional<AdItemMessage> _AdMessage;
    int _RetryCount = 0;
    // The widest the name may print, in UI units (the view gives the cell's width less a gap);
    // a longer name is drawn smaller, down to kMinNameFontSize, then cut with an ellipsis.
    float _NameWidth = 114;
    // The smallest size a name is drawn at before it is cut.
    static constexpr int kMinNameFontSize = 14;

    void LoadTexture(const AdItemMessage& entry);
    // Requests the icon at most 4 times; on success shows it at 100 x 100, fits the box
    // collider, removes the placeholder and the indicator and answers taps.
    dt::Routine IE_LoadTexture(AdItemMessage entry);
    void OnIconClick();

    dt::UITexture* iconTexture() const;

private:
    int nameFontSize_ = 0;  // the label's size in the template, taken before the first fit
};

namespace ads {
// Makes a one-line label print at most maxWidth units wide: smaller font sizes down to
// minFontSize first, then the text cut at a character boundary and ended by an ellipsis.
void FitLabel(dt::UILabel& label, float maxWidth, int minFontSize);
}  // namespace ads

// Fits the clip rectangle of the panel on its object, which stands at the top edge of the
// screen, to the region from m_TitleHeight below that edge to the bottom of the screen, across
// the whole width, as the interface's real size gives it at any screen shape.
class FixAdView : public dt::Component {
    DT_COMPONENT(FixAdView, dt::Component)
public:
    static void describe(dt::TypeBuilder<FixAdView>& b);
    // The height of what stands above the clipped region (the title bar, and in the view's
    // template the poster strip under it), in UI units.
    float m_TitleHeight = 60;

    // Sets the clip rectangle: centre (0, -h/2 - m_TitleHeight/2), size (w, h - m_TitleHeight)
    // with w x h the interface's size in UI units (AdView::UISize). Nothing without a panel.
    void apply();

protected:
    void start() override { apply(); }
};
