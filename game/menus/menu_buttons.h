// Small buttons of the menu scenes: the contact button that opens the in-app contact page, the
// corner navigation button, and PlayView, a marker without behaviour that scenes may carry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "game/core/mgr_level.h"
#include "game/menus/corner_button.h"
#include "game/menus/page_button.h"

// An event whose listeners are set in the scene file, each a message by method name to an
// object of the same file: [{"target": {"ref": "<id>"}, "method": "Name"}, ...]. Code may add
// listeners too. Listeners whose object is gone are skipped.
struct MenuEvent {
    struct Call {
        dt::Weak<dt::GameObject> target;
        std::string method;
    };
    std::vector<Call> calls;
    std::vector<std::function<void()>> actions;

    size_t listenerCount() const { return calls.size() + actions.size(); }
    void add(std::function<void()> fn) { actions.push_back(std::move(fn)); }
    void invoke() const;
};

template <> struct dt::FieldCodec<MenuEvent> {
    static bool read(const json& j, MenuEvent& v, LoadContext& ctx, std::string& err);
    static void write(const MenuEvent& v, json& out);
};

// The contact button: `_Button` is what the user taps; `_Chinese` and `_English` are its
// language variants, one shown.
class ContactUs : public PageButton {
    DT_COMPONENT(ContactUs, PageButton)
public:
    static void describe(dt::TypeBuilder<ContactUs>& b);

    static constexpr const char* kPageChinese = "contactus_cn";
    static constexpr const char* kPageEnglish = "contactus_en";

    dt::Weak<dt::GameObject> _Button;  // the clickable object, with an event listener

    // The pop-up made from template `name`, or null (logged).
    static dt::GameObject* OpenPage(const std::string& name);

protected:
    void start() override;
    std::string PageName(bool chinese) const override { return chinese ? kPageChinese : kPageEnglish; }
    dt::GameObject* Open(const std::string& page) override { return OpenPage(page); }
    dt::Vec3 WideScreenPlace() const override { return {-125, -49, 0}; }
};

// A corner button that loads `_NextLevel` (or raises `_Event` when that has a listener).
class AppUIButton : public CornerButton {
    DT_COMPONENT(AppUIButton, CornerButton)
public:
    static void describe(dt::TypeBuilder<AppUIButton>& b);

    LoadType _LoadType = LoadType::LoadingCacheStreamFadeAsync;
    std::string _NextLevel;
    MenuEvent _Event;

protected:
    void Clicked() override;
};

class PlayView : public dt::Component {
    DT_COMPONENT(PlayView, dt::Component)
public:
    static void describe(dt::TypeBuilder<PlayView>&) {}
};
