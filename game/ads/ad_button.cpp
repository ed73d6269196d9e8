/*
 * Runs the title ad button from two pieces of state, isShow and _LoopTimer. In loop mode update()
 * slides the button out at each change and RestartShow() starts the ShowAd() routine 0.3 s later;
 * otherwise start() launches that routine directly. ShowAd() obtains the shared AdMessage, lets
 * choose() pick an app and fill the lists in AdsState, loads that app's picture and slides the
 * button in. A tap goes through OnClick(), which opens the AdView, pauses the loop until
 * ResumeShow() and puts the click handler back after a short delay.
 */
#include "game/ads/ad_button.h"

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/net/web.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_picture.h"
#include "game/ads/ad_view.h"
#include "game/ads/ads_state.h"
#include "game/ads/mgr_data.h"
#include "game/core/app.h"
#include "game/core/detection.h"
#include "game/core/mgr_prefab.h"
#include "game/core/mgr_tool.h"
#include "game/core/quit_app.h"
#include "game/core/ui_roots.h"

DT_DEFINE_COMPONENT(AdButton)

void AdButton::describe(dt::TypeBuilder<AdButton>& b) {
    // The strings are separate from the C++ names, so renaming a member must leave them alone.
    // Run-time state such as isShow and _LoopTimer is not registered.
    b.field("_Button", &AdButton::_Button)
        .field("_Ad", &AdButton::_Ad)
        .field("_Tween", &AdButton::_Tween)
        .field("_UpAni", &AdButton::_UpAni)
        .field("_DownAni", &AdButton::_DownAni)
        .field("_LoopShow", &AdButton::_LoopShow)
        .field("_LoopInterval", &AdButton::_LoopInterval)
        .message("StartShowAd", &AdButton::StartShowAd)
        .message("HideAd", &AdButton::HideAd)
        .message("ResumeShow", &AdButton::ResumeShow);
}

void AdButton::start() {
    if (_LoopShow) {
        // The per-frame step of this first frame starts the first change at once.
        _LoopTimer = _LoopInterval + 1;
        isShow = true;
    } else {
        StartShowAd();
    }
    addClick();
}

void AdButton::update() {
    if (!_LoopShow || !isShow) return;
    // With the default interval of 5.6, start() sets the timer to 6.6, which passes this test on
    // the first update. The frame that starts a change adds no time; counting begins on the next
    // one.
    if (_LoopTimer > _LoopInterval) {
        _LoopTimer = 0;
        if (dt::UITweenPosition* tween = _Tween.get()) {
            tween->animationCurve = _DownAni;
            tween->playReverse();
        }
        // The button can be destroyed during the 0.3 s, for instance by ShowAd() without a
        // network, so the callback holds a weak reference and checks it.
        dt::Weak<AdButton> self(this);
        App::GetMgrTool()->DelayCall(
            this, 0.3f,
            [self] {
                if (AdButton* b = self.get()) b->RestartShow();
            },
            true);
    } else {
        _LoopTimer += dt::Time::deltaTime();
    }
}

void AdButton::StartShowAd() { startRoutine(ShowAd()); }

// isShow is tested again because HideAd() or a tap may have cleared it after update() scheduled
// this call; without the test a hidden button would slide back in.
void AdButton::RestartShow() {
    if (isShow) StartShowAd();
}

void AdButton::HideAd() {
    isShow = false;
    if (dt::UITweenPosition* tween = _Tween.get()) {
        tween->animationCurve = _DownAni;
        tween->playReverse();
    }
    // Leaves the timer above the interval, so the first update() after ResumeShow() starts a
    // change at once instead of waiting out the interval.
    _LoopTimer = _LoopInterval + 1;
}

void AdButton::addClick() {
    dt::UIEventListener* l = dt::UIEventListener::Get(_Button.get());
    if (!l) return;
    dt::Weak<AdButton> self(this);
    l->addClick(this, [self](dt::GameObject*) {
        if (AdButton* b = self.get()) b->OnClick();
    });
}

// Type 0 takes the app from the configuration's own order and leaves AdsState untouched. Other
// types build the poster and icon lists, store them in AdsState and return the first poster.
std::optional<int32_t> AdButton::choose(const AdMessage& m) {
    const int32_t own = ads::OwnAppId();
    if (m.Type == 0) {
        const std::vector<int32_t>& list = m.PosterList;
        // With own app 5, the list {7, 9} gives 7, {5, 9} gives 9, and {5} gives none.
        if (list.empty()) return std::nullopt;
        if (list[0] != own) return list[0];
        if (list.size() > 1) return list[1];
        return std::nullopt;
    }
    AdsState& shared = AdsState::current();
    std::vector<int32_t> posters;
    for (const AdItemMessage& e : m.ADItemMessages)
        if (e.RandomAdPoster && e.AppID != own) posters.push_back(e.AppID);
    shared._PosterMaxNum = m.PosterNum;
    // Below 4 no app is chosen, and RandomPosterList, RandomList and _MaxNum keep what an earlier
    // choice stored.
    if (shared._PosterMaxNum < 4) return std::nullopt;
    ads::TrimRandomly(posters, shared._PosterMaxNum);
    ads::ShuffleToFront(posters, shared._PosterMaxNum);
    shared.RandomPosterList = posters;

    // Points at the AdItemMessage member holding the link for the current store group. With the
    // group None it stays null, so the icon list ends up empty.
    std::string AdItemMessage::*link = nullptr;
    switch (ads::CurrentGroup()) {
        case ads::ChannelGroup::Google:
            shared._MaxNum = m.GoogleMaxNum;
            link = &AdItemMessage::GoogleAdd;
            break;
        case ads::ChannelGroup::Amazon:
            shared._MaxNum = m.AmazonMaxNum;
            link = &AdItemMessage::AmazonAdd;
            break;
        case ads::ChannelGroup::HuaWei:
            shared._MaxNum = m.HuaWeiMaxNum;
            link = &AdItemMessage::HuaWeiAdd;
            break;
        case ads::ChannelGroup::Apple:
            shared._MaxNum = m.AppMaxNum;
            link = &AdItemMessage::AppleAdd;
            break;
        case ads::ChannelGroup::None: shared._MaxNum = 0; break;
    }
    std::vector<int32_t> icons;
    // An icon needs a link in the current store, so an entry with RandomAd set but an empty link
    // there is left out. Posters above have no such condition.
    if (link)
        for (const AdItemMessage& e : m.ADItemMessages)
            if (e.RandomAd && !(e.*link).empty()) icons.push_back(e.AppID);
    ads::RemoveId(icons, own);
    // Counted after the own app is removed but before trimming, so the number can exceed _MaxNum.
    dt::Log::info("AdButton: " + std::to_string(icons.size()) + " icon candidates");
    ads::TrimRandomly(icons, shared._MaxNum);
    ads::ShuffleToFront(icons, shared._MaxNum);
    shared.RandomList = icons;

    // front() on an empty vector is undefined, hence the test. The app returned is also the first
    // entry of RandomPosterList.
    if (posters.empty()) return std::nullopt;
    return posters.front();
}

dt::Routine AdButton::ShowAd() {
    Detection::AdjustForWideScreen(_Ad.get(), Detection::WideScreenKind::Ad);
    // Without a network the whole button object is removed, so neither the loop nor a later
    // ResumeShow() brings it back.
    if (!dt::Web::reachable()) {
        dt::destroy(gameObject());
        dt::Log::info("show");
        co_return;
    }
    while (!ads::RequestsAllowed()) co_await dt::NextFrame{};  // the privacy consent comes first
    if (_NeedLoadConfig) {
        MgrData* data = App::GetMgrData();
        // A reference, so the assignment below also sets the shared AdUrlRoot that LoadPicture is
        // given further down.
        std::string& base = AdsState::current().AdUrlRoot;
        base = data ? data->GetAdServerUrl() : std::string();
        co_await dt::WaitSeconds{0.1f};
        // The name is appended without a separator, so the root has to end in its own slash.
        const std::string url = base + "AdConfig.json";
        dt::Web* web = dt::Web::instance();
        if (base.empty() || !web) {
            dt::Log::warning("AdButton: no ad server for this store channel");
        } else {
            auto req = web->get(url, dt::Weak<dt::Object>(this));
            co_await req;
            // The flag is cleared only after a successful parse. A failed request or a rejected
            // text leaves it set, so the next ShowAd() fetches again, while this run goes on with
            // any Message already stored.
            if (req->ok()) {
                if (auto parsed = AdMessage::parse(req->text(), url)) {
                    AdsState::current().Message = std::make_shared<AdMessage>(std::move(*parsed));
                    _NeedLoadConfig = false;
                }
            } else {
                dt::Log::warning("AdButton: " + url + ": " + req->error());
            }
        }
        dt::Log::info(url);
    } else if (AdsState::current().Message) {
        dt::Log::info("不在从服务器拉取，广告json已经缓存到本地。");
    } else {
        // Nothing is cached although the flag says so; this run ends below and the next one
        // fetches.
        _NeedLoadConfig = true;
    }
    // The local shared pointer keeps the entries alive while the loop below waits for pictures,
    // even if another run replaces Message meanwhile.
    std::shared_ptr<AdMessage> message = AdsState::current().Message;
    if (!message) co_return;

    chosen_ = choose(*message);
    if (chosen_) {
        for (const AdItemMessage& entry : message->ADItemMessages) {
            if (entry.AppID != *chosen_) continue;
            const std::string name =
                (ads::IsChinese() ? entry.TitleButtonTexNameCn : entry.TitleButtonTexNameEn) + ".png";
            auto picture = std::make_shared<ads::Picture>();
            co_await ads::LoadPicture(dt::Weak<dt::Object>(this), "AD/Texture/", AdsState::current().AdUrlRoot, name,
                                      picture);
            // A failed picture does not end the routine; the scan goes on to any later entry with
            // the same AppID.
            if (!picture->ok) {
                dt::Log::warning("AdButton: " + picture->source + ": " + picture->error);
                continue;
            }
            // Looked up only after the load, since the button object may have gone during the
            // wait.
            dt::GameObject* button = _Button.get();
            dt::UITexture* tex = button ? button->getComponent<dt::UITexture>() : nullptr;
            if (!tex) co_return;
            if (!ads::ShowPicture(tex, *picture)) continue;
            dt::UITweenPosition* tween = _Tween.get();
            if (!tween) continue;
            if (!_LoopShow) {
                tween->playForward();
            } else if (isShow) {
                // isShow is read after the load as well: if the button was hidden meanwhile, the
                // new picture is set but does not slide in.
                tween->animationCurve = _UpAni;
                tween->playForward();
            }
        }
    }
    dt::Log::info("show");
}

void AdButton::OnClick() {
    dt::UIEventListener* l = dt::UIEventListener::Get(_Button.get());
    // Taps are ignored from here until ReenableClick() adds the handler again, so a quick double
    // tap opens one view. Each way out of this method must therefore start that routine.
    if (l) l->clearClick();
    ads::PlayButtonPress();
    if (!dt::Web::reachable()) {
        dt::Log::info("AdButton: no network; the more-apps view does not open");
    } else if (!AdsState::current().Message) {
        dt::Log::info("AdButton: no ad configuration yet; the more-apps view does not open");
    } else if (auto t = dt::Resources::loadTemplate(AdView::kTemplate)) {
        dt::GameObject* root = SceneUIRoot();
        dt::GameObject* go = root ? MgrPrefab::OpenOnce(root, *t) : dt::instantiate(*t);
        if (!go) {
            startRoutine(ReenableClick());  // the view is open already (or failed, logged)
            return;
        }
        if (AdView* view = go ? go->getComponent<AdView>() : nullptr) view->_AdButton = this;
        if (dt::UITweenPosition* tween = _Tween.get()) tween->playReverse();
        if (QuitApp* quit = QuitApp::Find()) quit->AddView(go);
        if (_LoopShow) {
            // Stops update() while the view is open and makes the first change after ResumeShow()
            // immediate. A RestartShow() still pending also does nothing now.
            _LoopTimer = _LoopInterval + 1;
            isShow = false;
        }
    } else {
        dt::Log::warning(std::string("AdButton: no template \"") + AdView::kTemplate + "\"");
    }
    startRoutine(ReenableClick());
}

dt::Routine AdButton::ReenableClick() {
    co_await dt::WaitSeconds{0.3f};
    addClick();
}
