/*
 * Fills the more-apps view with a strip of posters and a six-column grid of icons, taken from an
 * AdMessage in static fields that every AdView shares. AdView::start has FixAdView size the
 * clipped grid, picks the id lists by mode and store group, and starts one routine for posters and
 * one for icons; these add a cell, pause and go on, so the view fills gradually. An icon cell
 * loads its own picture and becomes tappable only once that succeeds. Message and the random lists
 * must be set before start runs, because it chooses from them once. Close notifies the ad button,
 * turns gestures on again and destroys the view.
 */
#include "game/ads/ad_view.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/type_builder.h"
#include "engine/render/render.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_button.h"
#include "game/ads/ad_picture.h"
#include "game/ads/poster_move.h"
#include "game/core/app.h"
#include "game/core/mgr_prefab.h"
#include "game/core/mgr_tool.h"

DT_DEFINE_COMPONENT(AdView)
DT_DEFINE_COMPONENT(AdItem)
DT_DEFINE_COMPONENT(FixAdView)

std::string AdView::AdUrlRoot;
// The routines take their own shared pointer to this, so ResetShared or a newly assigned message
// cannot pull the entries away from a view that is still being filled.
std::shared_ptr<AdMessage> AdView::Message;
int32_t AdView::_PosterMaxNum = 0;
int32_t AdView::_MaxNum = 0;
std::vector<int32_t> AdView::RandomPosterList;
std::vector<int32_t> AdView::RandomList;

void AdView::ResetShared() {
    AdUrlRoot.clear();
    Message.reset();
    _PosterMaxNum = 0;
    _MaxNum = 0;
    RandomPosterList.clear();
    RandomList.clear();
}

void AdView::describe(dt::TypeBuilder<AdView>& b) {
    b.field("_AdItem", &AdView::_AdItem)
        .field("_AdPoster", &AdView::_AdPoster)
        .field("_Close", &AdView::_Close)
        .field("_MoveView", &AdView::_MoveView)
        .field("_PosterMove", &AdView::_PosterMove)
        .field("_Down", &AdView::_Down)
        .field("_PosterSpace", &AdView::_PosterSpace)
        .field("_IconOrigin", &AdView::_IconOrigin)
        .field("_IconSpace", &AdView::_IconSpace)
        .message("Close", &AdView::Close)
        .message("OnCloseClick", &AdView::OnCloseClick);
}

namespace {

// Returns null after a warning when the reference is empty or does not load; the routines then end
// without adding a cell.
std::shared_ptr<const dt::Template> cellTemplate(const dt::TemplateRef& ref, const char* what) {
    auto t = ref.empty() ? nullptr : dt::Resources::loadTemplate(ref.path);
    if (!t) dt::Log::warning(std::string("AdView: no ") + what + " template \"" + ref.path + "\"");
    return t;
}

// The pointer leads into `m` and is valid only as long as that message lives, so start copies the
// list before handing it to a routine. Null means the build has no store group.
const std::vector<int32_t>* groupList(const AdMessage& m) {
    switch (ads::CurrentGroup()) {
        case ads::ChannelGroup::Google: return &m.GoogleList;
        case ads::ChannelGroup::Amazon: return &m.AmazonList;
        case ads::ChannelGroup::HuaWei: return &m.HuaWeiList;
        case ads::ChannelGroup::Apple: return &m.AppleList;
        case ads::ChannelGroup::None: break;
    }
    return nullptr;
}

}  // namespace

void AdView::start() {
    if (MgrTool* tool = App::GetMgrTool()) tool->DisableGestures(true);
    _MovePanel = dt::UIPanel::find(_MoveView.get());
    // The clipping panel with its scroll view sits on a child of the view, so that the
    // background, title bar and posters are not clipped with the grid.
    _ScrollView = gameObject()->getComponentInChildren<dt::UIScrollView>(true);
    if (dt::GameObject* strip = _PosterMove.get()) _Carousel = strip->getComponent<PosterMove>();
    // Must come before windowHeight is used further down, which reads the clip rectangle that
    // apply sets.
    if (dt::UIPanel* panel = _MovePanel.get())
        if (FixAdView* fix = panel->getComponent<FixAdView>()) fix->apply();
    // The close button keeps its place at the end of the title bar on every screen: its anchor
    // holds it to the top-right corner, so no wide-screen place applies to it.

    if (std::shared_ptr<AdMessage> message = Message) {
        if (message->Type != 0) {
            // Random mode uses the shared lists as they stand; nothing is drawn here. ShowPosters
            // takes its list by reference, so the ids it removes are gone from the shared list as
            // well.
            ShowPosters(RandomPosterList);
            startRoutine(IE_ShowIcons(RandomList));
        } else {
            ShowPosters(message->PosterList);
            const std::vector<int32_t>* icons = groupList(*message);
            // Without a group the routine still runs on an empty list, because it also places
            // _Down at its end.
            startRoutine(IE_ShowIcons(icons ? *icons : std::vector<int32_t>{}));
        }
    } else {
        dt::Log::warning("AdView: no ad configuration has been read; the view shows no apps");
    }

    if (dt::UIEventListener* l = dt::UIEventListener::Get(_Close.get())) {
        // Click handlers are added to the listener, so the earlier ones are cleared to leave
        // OnCloseClick as the only reaction.
        l->clearClick();
        dt::Weak<AdView> self(this);
        l->addClick(this, [self](dt::GameObject*) {
            if (AdView* v = self.get()) v->OnCloseClick();
        });
    }
    // A first place at the bottom of the window. IE_ShowIcons sets the final one after the last
    // icon, and this one stays if that routine ends early.
    if (dt::GameObject* down = _Down.get()) down->transform().setLocalPosition({0, 1 - windowHeight(), 0});
}

float AdView::windowHeight() const {
    dt::UIPanel* panel = _MovePanel.get();
    if (panel && panel->clipping == dt::UIClipping::Clip) return panel->clipRect.h;
    return UISize(gameObject()).y;
}

// Size of the screen in UI units: the height comes from the nearest UIRoot at or above `go`, else
// from the first listed root, else from the screen's pixels, and the width follows the screen's
// aspect. An active height of 640 on a 1920 x 1080 screen gives about 1138 x 640. The clamp to 1
// prevents a division by zero.
dt::Vec2 AdView::UISize(const dt::GameObject* go) {
    const dt::UIRoot* root = nullptr;
    for (const dt::GameObject* g = go; g && !root; g = g->parent()) root = g->getComponent<dt::UIRoot>();
    if (!root) {
        std::vector<dt::UIRoot*> roots = dt::UIRoot::list();
        if (!roots.empty()) root = roots.front();
    }
    const float sw = static_cast<float>(std::max(1, dt::Screen::width()));
    const float sh = static_cast<float>(std::max(1, dt::Screen::height()));
    const float h = root ? static_cast<float>(root->activeHeight()) : sh;
    return {h * sw / sh, h};
}

void AdView::ShowPosters(std::vector<int32_t>& list) {
    dt::Log::info("poster" + std::to_string(list.size()));
    // The own app goes first, so that it does not count towards PosterNum in the next test.
    ads::RemoveId(list, ads::OwnAppId());
    if (Message && static_cast<int64_t>(list.size()) > Message->PosterNum) list.pop_back();
    startRoutine(IE_ShowPosters(list));
}

// Takes the list by value because the routine pauses between posters, while the caller's list is
// shared and may change in the meantime.
dt::Routine AdView::IE_ShowPosters(std::vector<int32_t> list) {
    std::shared_ptr<AdMessage> message = Message;
    if (!message) co_return;
    auto t = cellTemplate(_AdPoster, "poster");
    if (!t) co_return;
    const int32_t own = ads::OwnAppId();
    int n = -1;
    for (int32_t id : list) {
        if (id == own) continue;
        ++n;
        for (const AdItemMessage& entry : message->ADItemMessages) {
            if (entry.AppID != id) continue;
            // Looked up again for each poster: the strip can disappear during a pause, and the
            // routine then ends.
            dt::GameObject* strip = _PosterMove.get();
            dt::GameObject* go = strip ? dt::addChild(strip, *t) : nullptr;
            if (!go) co_return;
            if (AdPoster* poster = go->getComponent<AdPoster>()) poster->LoadTexture(entry);
            if (PosterMove* carousel = _Carousel.get()) carousel->_PosterLists.emplace_back(go);
            // Places posters alternately left and right of the centre: n = 0, 1, 2, 3, 4 gives s =
            // 0, -1, 1, -2, 2. With a _PosterSpace of 500 that is x = 0, -500, 500, -1000, 1000.
            // An id without an entry still uses up its n and leaves its place empty.
            int s = (n + 1) / 2;
            if (n % 2 == 1) s = -s;
            go->transform().setLocalPosition({static_cast<float>(s * _PosterSpace), -145, 0});
            co_await dt::WaitSeconds{0.1f};
        }
    }
}

void AdView::ShowIcons(std::vector<int32_t> list) { startRoutine(IE_ShowIcons(std::move(list))); }

dt::Routine AdView::IE_ShowIcons(std::vector<int32_t> list) {
    std::shared_ptr<AdMessage> message = Message;
    if (!message) co_return;
    auto t = cellTemplate(_AdItem, "icon");
    if (!t) co_return;
    const int32_t own = ads::OwnAppId();
    int k = 0, r = 0;
    for (int32_t id : list) {
        if (id == own) continue;
        for (const AdItemMessage& entry : message->ADItemMessages) {
            if (entry.AppID != id) continue;
            // Six cells to a row, filled from the left: k = 7 lands in column 1 of row 1. Unlike
            // the posters, k grows only when a cell was added, so an unknown id leaves no gap.
            const int c = k % 6;
            r = k / 6;
            dt::GameObject* grid = _MoveView.get();
            dt::GameObject* go = grid ? dt::addChild(grid, *t) : nullptr;
            if (!go) co_return;
            if (AdItem* item = go->getComponent<AdItem>()) {
                item->_NameWidth = _IconSpace.x - kNameGap;
                item->LoadTexture(entry);
            }
            go->transform().setLocalPosition(
                _IconOrigin + dt::Vec3{static_cast<float>(c) * _IconSpace.x, static_cast<float>(-r) * _IconSpace.y, 0});
            ++k;
            co_await dt::WaitSeconds{0.06f};
        }
    }
    if (dt::GameObject* down = _Down.get()) {
        // The lower edge of the last row, with a margin of 10. With an origin y of -60, a row step
        // of 120 and r = 1, d = -60 - 240 - 10 = -310. A window 300 high is shorter than that, so
        // _Down goes below the icons at -309; one 500 high holds them all, and _Down goes to its
        // bottom at -499.
        const float d = _IconOrigin.y - static_cast<float>(r + 1) * _IconSpace.y - 10;
        const float H = windowHeight();
        down->transform().setLocalPosition({0, H < -d ? d + 1 : 1 - H, 0});
    }
}

void AdView::OnCloseClick() {
    ads::PlayButtonPress();
    MgrTool* tool = App::GetMgrTool();
    if (!tool) {
        Close();
        return;
    }
    tool->Pop(_Close.get(), 0, false);
    dt::Weak<AdView> self(this);
    // Leaves half a second after the button's pop before closing. The weak reference covers a view
    // that was destroyed by then, for example by a Close message in between.
    tool->DelayCall(
        this, 0.5f,
        [self] {
            if (AdView* v = self.get()) v->Close();
        },
        true);
}

void AdView::Close() {
    // Close can arrive as a message as well as from the delayed click. The flag lets only the
    // first call notify the button and destroy the view.
    if (closed_) return;
    closed_ = true;
    if (AdButton* button = _AdButton.get()) {
        // A looping button only gets its flag set, while any other is started again by a call.
        if (button->_LoopShow)
            button->isShow = true;
        else
            button->StartShowAd();
    }
    _AdButton = {};
    if (MgrTool* tool = App::GetMgrTool()) tool->EnableGestures(true);
    if (MgrPrefab* prefab = App::GetMgrPrefab())
        prefab->DestroyAndUnload(gameObject(), 0);
    else
        dt::destroy(gameObject());
}

// ---- AdItem ----

void ads::FitLabel(dt::UILabel& label, float maxWidth, int minFontSize) {
    // A width of 0 or less means no limit, and the label stays as it is.
    if (maxWidth <= 0) return;
    auto width = [&] { return label.printedSize().x; };
    while (label.fontSize > minFontSize && width() > maxWidth) --label.fontSize;
    if (width() <= maxWidth) return;
    // Still too long at the smallest size: cut whole characters off the end and mark the cut.
    static const std::string kEllipsis = "\u2026";
    std::string text = label.text;
    while (!text.empty()) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to the first byte of the last
        // character. For a character stored as E4 BD A0 the cut moves from A0 to E4 and removes
        // all three, so no broken character remains.
        size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.erase(cut);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // Measured with the ellipsis included, since that has to fit too. If nothing fits, the
        // label ends as the ellipsis alone.
        label.setText(text + kEllipsis);
        if (width() <= maxWidth) return;
    }
}

void AdItem::describe(dt::TypeBuilder<AdItem>& b) {
    b.field("_Empty", &AdItem::_Empty).field("_Loading", &AdItem::_Loading).field("_IconName", &AdItem::_IconName);
}

dt::UITexture* AdItem::iconTexture() const { return getComponent<dt::UITexture>(); }

void AdItem::LoadTexture(const AdItemMessage& entry) { startRoutine(IE_LoadTexture(entry)); }

dt::Routine AdItem::IE_LoadTexture(AdItemMessage entry) {
    _AdMessage = entry;
    const std::string name = entry.IconAdTexName + ".png";
    if (dt::UILabel* label = _IconName.get()) {
        // FitLabel lowers the label's font size, so the original is kept from the first load and
        // restored before each fit. Otherwise a reused cell would start from the already reduced
        // size.
        if (!nameFontSize_) nameFontSize_ = label->fontSize;
        label->fontSize = nameFontSize_;
        label->setText(ads::IsChinese() ? entry.IconChineseName : entry.IconEnglishName);
        ads::FitLabel(*label, _NameWidth, kMinNameFontSize);
    }
    while (true) {
        // A fresh result for each attempt, so no bytes or error text of the previous one remain.
        auto picture = std::make_shared<ads::Picture>();
        co_await ads::LoadPicture(dt::Weak<dt::Object>(this), "AD/Texture/", AdView::AdUrlRoot, name, picture);
        if (!picture->ok) dt::Log::warning("AdItem: " + picture->source + ": " + picture->error);
        dt::UITexture* tex = iconTexture();
        if (picture->ok && ads::ShowPicture(tex, *picture)) {
            // ShowPicture returns false for a null widget, so `tex` is valid here.
            tex->width = 100;
            tex->height = 100;
            tex->ResizeCollider();
            dt::destroy(_Empty.get());
            dt::destroy(_Loading.get());
            // Emptied at once because OnIconClick ignores taps for as long as this reference leads
            // to an object.
            _Loading = {};
            dt::Weak<AdItem> self(this);
            dt::UIEventListener* l = dt::UIEventListener::Get(gameObject());
            l->addClick(this, [self](dt::GameObject*) {
                if (AdItem* item = self.get()) item->OnIconClick();
            });
            // Drags on a cell scroll the grid.
            l->setDrag(this, [self](dt::GameObject*, dt::Vec2 delta) {
                AdItem* item = self.get();
                dt::UIScrollView* scroll =
                    item ? item->gameObject()->getComponentInParent<dt::UIScrollView>() : nullptr;
                if (scroll) scroll->OnDrag(delta);
            });
            co_return;
        }
        // Counts downloads and decodes that failed alike. Starting from 0, three failures lead to
        // another attempt and the fourth gives up. A cached file that did not decode was deleted
        // by ShowPicture, so the repeat can fetch a new copy.
        if (++_RetryCount > 3) {
            dt::Log::warning("AdItem: " + name + " could not be loaded; the cell keeps its placeholder");
            co_return;
        }
    }
}

void AdItem::OnIconClick() {
    if (!_AdMessage || _Loading.get()) return;
    ads::OpenStoreLink(_AdMessage->GoogleAdd, _AdMessage->AmazonAdd, _AdMessage->HuaWeiAdd, _AdMessage->AppleAdd);
}

// ---- FixAdView ----

void FixAdView::describe(dt::TypeBuilder<FixAdView>& b) { b.field("m_TitleHeight", &FixAdView::m_TitleHeight); }

// Does nothing on an object without a panel. A title taller than the screen gives a height of 0,
// not a negative one.
void FixAdView::apply() {
    dt::UIPanel* panel = getComponent<dt::UIPanel>();
    if (!panel) return;
    const dt::Vec2 ui = AdView::UISize(gameObject());
    const float height = std::max(0.0f, ui.y - m_TitleHeight);
    // The rectangle hangs below the title: its upper edge lies at -m_TitleHeight and its lower
    // edge at the end of the screen. For 960 x 640 and a title of 80 it is {-480, -640, 960, 560},
    // and windowHeight then returns 560 if the panel clips.
    panel->clipRect = {-ui.x / 2, -m_TitleHeight - height, ui.x, height};
}
