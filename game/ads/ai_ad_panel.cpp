/*
 * Runs the top ad panel from the configuration request to the shaking icons. AdTopShow is the main
 * path: it stores the feed address in the static AdUrl, reads the configuration, lets Candidates
 * choose app ids, turns them into UnitList and hands one entry to each icon. From there each
 * AiAdIcon loads its picture in a routine of its own, and loaded_ tells PlayShake when it may
 * animate. AdUrl has to be set before the icons load, as they pass it on with their picture
 * requests.
 */
#include "game/ads/ai_ad_panel.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/net/web.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_picture.h"
#include "game/ads/mgr_data.h"
#include "game/core/app.h"
#include "game/core/detection.h"
#include "game/core/mgr_tool.h"

DT_DEFINE_COMPONENT(AiAdPanel)
DT_DEFINE_COMPONENT(AiAdIcon)

std::string AiAdPanel::AdUrl;

void AiAdPanel::describe(dt::TypeBuilder<AiAdPanel>& b) {
    b.field("_Ad", &AiAdPanel::_Ad)
        .field("_Icons", &AiAdPanel::_Icons)
        .field("_BG", &AiAdPanel::_BG)
        .field("_TweenPosition", &AiAdPanel::_TweenPosition);
}

void AiAdPanel::start() { startRoutine(AdTopShow()); }

// Works on the message's own lists, so removal and shuffling change the message itself, and a
// second call starts from the order the first one left.
std::vector<int32_t> AiAdPanel::Candidates(AiAdMessage& m) {
    const int32_t own = ads::OwnAppId();
    if (m._GeneralMode) {
        std::vector<int32_t>& list = m._GeneralAdType != 0 ? m._GeneralFixedAdList : m._GeneralSmartAdList;
        ads::RemoveId(list, own);
        if (m._GeneralAdType == 0) ads::ShuffleToFront(list, static_cast<int32_t>(list.size()));
        return list;
    }
    // Outside general mode the own entry decides. When several entries carry the own id, the last
    // one wins, because out is replaced, not extended.
    std::vector<int32_t> out;
    for (AdUnitMessage& e : m.ADUnitMessages) {
        if (e.AppID != own) continue;
        std::vector<int32_t>* fixed = nullptr;
        std::vector<int32_t>* smart = nullptr;
        switch (ads::CurrentGroup()) {
            case ads::ChannelGroup::Google:
                fixed = &e.GoogleFixedAdList;
                smart = &e.GoogleSmartAdList;
                break;
            case ads::ChannelGroup::Amazon:
                fixed = &e.AmazonFixedAdList;
                smart = &e.AmazonSmartAdList;
                break;
            case ads::ChannelGroup::HuaWei:
                fixed = &e.HuaWeiFixedAdList;
                smart = &e.HuaWeiSmartAdList;
                break;
            case ads::ChannelGroup::Apple:
                fixed = &e.AppleFixedAdList;
                smart = &e.AppleSmartAdList;
                break;
            case ads::ChannelGroup::None: break;
        }
        // The None group sets neither pointer, and the result stays empty. The two are set in
        // pairs, so testing one covers both.
        if (!fixed) continue;
        if (m.Type != 0) {
            out = *fixed;
        } else {
            ads::ShuffleToFront(*smart, static_cast<int32_t>(smart->size()));
            out = *smart;
        }
    }
    return out;
}

dt::Routine AiAdPanel::AdTopShow() {
    dt::Weak<dt::GameObject> frame = _Ad;
    Detection::IfWideScreen([frame] {
        if (dt::GameObject* go = frame.get()) go->transform().setLocalPosition({240, -61.1f, 0});
    });
    // Being offline at this moment ends the routine; it does not wait for a connection.
    if (!dt::Web::reachable()) co_return;
    while (!ads::RequestsAllowed()) co_await dt::NextFrame{};  // the privacy consent comes first
    MgrData* data = App::GetMgrData();
    AdUrl = data ? data->GetAdTopServerUrl() : std::string();
    co_await dt::WaitSeconds{0.1f};
    const std::string url = AdUrl + "AdTopConfig.json";
    dt::Web* web = dt::Web::instance();
    if (AdUrl.empty() || !web) {
        dt::Log::warning("AiAdPanel: no ad server for this store channel");
        co_return;
    }
    {
        auto req = web->get(url, dt::Weak<dt::Object>(this));
        co_await req;
        if (req->ok())
            _AiAdMessage = AiAdMessage::parse(req->text(), url);
        else
            dt::Log::warning("AiAdPanel: " + url + ": " + req->error());
        dt::Log::info("AIAD :" + url);
    }
    if (!_AiAdMessage) co_return;

    MaxNum = _AiAdMessage->MaxNum;
    if (dt::GameObject* bg = _BG.get())
        if (dt::UIWidget* w = bg->getComponent<dt::UIWidget>()) {
            const AdColor& c = _AiAdMessage->BGColor;
            w->color = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        }
    appIds = Candidates(*_AiAdMessage);

    UnitList.clear();
    // Compared as signed 64-bit, so a negative MaxNum passes here and take becomes 0. With MaxNum
    // 3 and ids {7, 9, 12, 15}, the entries of 7, 9 and 12 are collected in that order; with only
    // two ids UnitList stays empty.
    if (static_cast<int64_t>(appIds.size()) >= MaxNum) {
        const size_t take = static_cast<size_t>(std::max(0, MaxNum));
        for (size_t i = 0; i < take; ++i)
            for (const AdUnitMessage& u : _AiAdMessage->ADUnitMessages)
                if (u.AppID == appIds[i]) UnitList.push_back(u);
        dt::Log::info("AIAD :" + std::to_string(UnitList.size()));
    }
    // An id without an entry adds nothing and an id with two entries adds both, so the count can
    // differ from MaxNum. Anything but three ends the routine before an icon loads or the panel
    // slides.
    if (UnitList.size() != 3) co_return;

    for (size_t i = 0; i < _Icons.size() && i < UnitList.size(); ++i)
        if (AiAdIcon* icon = _Icons[i].get()) icon->LoadTexture(UnitList[i]);
    if (MgrTool* tool = App::GetMgrTool()) {
        dt::Weak<AiAdPanel> self(this);
        tool->DelayCall(this, 1.5f, [self] {
            if (AiAdPanel* p = self.get()) p->startRoutine(p->IE_ShakeAni());
        });
    }
    // Does not wait for the pictures, so the panel can slide in while icons still show their
    // placeholders.
    if (dt::UITweenPosition* tween = _TweenPosition.get()) tween->playForward();
}

dt::Routine AiAdPanel::IE_ShakeAni() {
    // One routine that loops, rather than one new routine per cycle: it ends with the panel.
    while (true) {
        for (size_t i = 0; i < _Icons.size(); ++i) {
            if (AiAdIcon* icon = _Icons[i].get()) icon->PlayShake();
            // The pause is taken for a missing icon too, which keeps the rhythm: three slots give
            // 3 x 0.6 + 2 = 3.8 s per round.
            co_await dt::WaitSeconds{0.6f};
        }
        co_await dt::WaitSeconds{2.0f};
    }
}

// ---- AiAdIcon ----

void AiAdIcon::describe(dt::TypeBuilder<AiAdIcon>& b) {
    b.field("_Empty", &AiAdIcon::_Empty).field("_Loading", &AiAdIcon::_Loading);
}

dt::UITexture* AiAdIcon::iconTexture() const { return getComponent<dt::UITexture>(); }
dt::Animator* AiAdIcon::animator() const { return getComponent<dt::Animator>(); }

void AiAdIcon::LoadTexture(const AdUnitMessage& entry) { startRoutine(IE_LoadTexture(entry)); }

// Takes the entry by value: the routine goes on after LoadTexture has returned, when the caller's
// reference may no longer be valid.
dt::Routine AiAdIcon::IE_LoadTexture(AdUnitMessage entry) {
    _UnitMessage = entry;
    const std::string name = entry.iconName + ".png";
    while (true) {
        auto picture = std::make_shared<ads::Picture>();
        co_await ads::LoadPicture(dt::Weak<dt::Object>(this), "AIAD/Texture/", AiAdPanel::AdUrl, name, picture);
        dt::UITexture* tex = iconTexture();
        if (picture->ok && ads::ShowPicture(tex, *picture)) {
            dt::Log::info("AIAD :" + picture->source);
            tex->width = 82;
            tex->height = 82;
            tex->ResizeCollider();
            dt::destroy(_Empty.get());
            dt::destroy(_Loading.get());
            // OnIconClick takes a live _Loading for a picture still on its way, so the handles are
            // cleared along with the destroy calls.
            _Empty = {};
            _Loading = {};
            loaded_ = true;
            dt::Weak<AiAdIcon> self(this);
            dt::UIEventListener::Get(gameObject())->addClick(this, [self](dt::GameObject*) {
                if (AiAdIcon* icon = self.get()) icon->OnIconClick();
            });
            co_return;
        }
        if (!picture->ok) dt::Log::warning(picture->error);
        // Failures 1 to 3 go round the loop again; the fourth makes the counter 4 and ends it. A
        // picture that arrived but could not be shown counts as well.
        if (++_RetryCount > 3) {
            dt::Log::warning("AiAdIcon: " + name + " could not be loaded; the icon keeps its placeholder");
            co_return;
        }
    }
}

void AiAdIcon::PlayShake() {
    if (!loaded_) return;
    if (dt::Animator* a = animator()) a->play("Rotetion");
}

void AiAdIcon::OnIconClick() {
    if (!_UnitMessage || _Loading.get()) return;
    ads::OpenStoreLink(_UnitMessage->GoogleAdd, _UnitMessage->AmazonAdd, _UnitMessage->HuaWeiAdd,
                       _UnitMessage->AppleAdd);
}
