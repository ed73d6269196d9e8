// Views switch on the objects of the current language on their first frame.
#include <gtest/gtest.h>

#include "engine/core/resources.h"
#include "game/core/app.h"
#include "game/core/mgr_language.h"
#include "game/core/view_base.h"
#include "tests/support/game_fixture.h"

using namespace dt;

namespace {
// A view template with inactive per-language children, as the pop-up templates carry them.
const char* kView = R"({"object": {
  "name": "ConfirmView",
  "components": [{"type": "ViewBase", "fields": {
      "_Chinese": [{"ref": "cn"}], "_English": [{"ref": "en"}, {"ref": "en2"}], "_Persian": [{"ref": "fa"}]}}],
  "children": [
    {"name": "CN", "id": "cn", "active": false},
    {"name": "EN", "id": "en", "active": false},
    {"name": "EN2", "id": "en2", "active": false},
    {"name": "FA", "id": "fa", "active": false},
    {"name": "JA", "id": "ja", "active": false}
  ]}})";

class ViewBaseTest : public dt::test::GameTest {
protected:
    GameObject* openView(LanguageType current, int mask) {
        App::CheckInstance();
        MgrLanguage* lang = App::GetMgrLanguage();
        lang->type = MgrLanguage::LanguageSource::Player;
        lang->selectLanguage = mask;
        lang->SetLanguage(current);
        auto t = Resources::templateFromText("Confirm/ConfirmView", kView, "view_base_test");
        EXPECT_NE(t, nullptr);
        GameObject* v = t ? instantiate(*t) : nullptr;
        EXPECT_NE(v, nullptr);
        return v;
    }
    static bool on(GameObject* view, const char* child) {
        return view->transform().find(child)->gameObject().activeSelf();
    }
};
constexpr int bit(LanguageType t) { return 1 << static_cast<int>(t); }
}  // namespace

TEST_F(ViewBaseTest, FirstFrameSwitchesOnTheCurrentLanguage) {
    struct Case {
        LanguageType current;
        const char* code;
        std::vector<const char*> onChildren;
    };
    const int all = bit(LanguageType::Chinese) | bit(LanguageType::English) | bit(LanguageType::Persian) |
                    bit(LanguageType::Japanese);
    for (const Case& c : {Case{LanguageType::English, "EN", {"EN", "EN2"}}, Case{LanguageType::Chinese, "CN", {"CN"}},
                          Case{LanguageType::Persian, "FA", {"FA"}},  // no not-yet-supported mark
                          Case{LanguageType::Japanese, "JA", {}}}) {  // an empty list
        SCOPED_TRACE(c.code);
        GameObject* v = openView(c.current, all);
        auto* view = v->getComponent<ViewBase>();
        EXPECT_EQ(view->language, "CN");  // until its first frame
        step();
        EXPECT_EQ(view->language, c.code);
        for (const char* child : {"CN", "EN", "EN2", "FA", "JA"}) {
            bool expected = std::find_if(c.onChildren.begin(), c.onChildren.end(),
                                         [&](const char* n) { return std::string(n) == child; }) != c.onChildren.end();
            EXPECT_EQ(on(v, child), expected) << child;
        }
        destroyImmediate(v);
    }
}

TEST_F(ViewBaseTest, LaterChangesSwitchNothingOffAndUnknownValuesCountAsEnglish) {
    GameObject* v = openView(LanguageType::Chinese, bit(LanguageType::Chinese) | bit(LanguageType::English));
    step();
    auto* view = v->getComponent<ViewBase>();
    view->ApplyLanguage(LanguageType::English);
    EXPECT_TRUE(on(v, "CN"));
    EXPECT_TRUE(on(v, "EN"));
    EXPECT_EQ(view->language, "EN");

    EXPECT_EQ(ViewBase::CodeOf(static_cast<LanguageType>(40)), "EN");
    EXPECT_EQ(&view->ListOf(static_cast<LanguageType>(-1)), &view->_English);
}
