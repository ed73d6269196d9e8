// The title's privacy, contact and rate buttons, tapped where a parent sees them: each opens
// what it stands for, the outside link only behind the number lock.
#include <gtest/gtest.h>

#include "game/core/app.h"
#include "game/menus/menu_buttons.h"
#include "game/menus/num_lock_view.h"
#include "game/menus/privacy.h"
#include "game/menus/rate.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

class TitleLinksTest : public MenusTest {
protected:
    GameObject* popup(const std::string& name) const {
        GameObject* g = obj(name + "(Clone)");
        return g && !g->destroyPending() ? g : nullptr;
    }
};

TEST_F(TitleLinksTest, EachButtonOpensItsPageInTheLanguageAndRateOpensTheStoreAfterTheLock) {
    struct Case {
        LanguageType language;
        const char* privacy;
        const char* contact;
    } cases[] = {
        {LanguageType::English, "privacy_english", "contactus_en"},
        {LanguageType::Chinese, "privacy_chinese", "contactus_cn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.privacy);
        language = c.language;
        start("title");
        step();
        // The variant of the language is what shows and what is tapped.
        auto* privacy = findObjectOfType<PrivacyButton>();
        auto* contact = findObjectOfType<ContactUs>();
        auto* rate = findObjectOfType<Rate>();
        ASSERT_TRUE(privacy && contact && rate);
        GameObject* privacyLook = (c.language == LanguageType::Chinese ? privacy->_Chinese : privacy->_English).get();
        ASSERT_TRUE(privacyLook && privacyLook->activeInHierarchy());

        tap(privacyLook);
        ASSERT_NE(popup(c.privacy), nullptr);
        tap(popup(c.privacy)->getComponent<PrivacyPolicy>()->_CloseButton.get());
        EXPECT_EQ(popup(c.privacy), nullptr);

        tap(contact->_Button.get());
        ASSERT_NE(popup(c.contact), nullptr);
        tap(popup(c.contact)->getComponent<PrivacyPolicy>()->_CloseButton.get());
        EXPECT_EQ(popup(c.contact), nullptr);

        tap(rate->OK.get());
        auto* lock = findObjectOfType<NumLockView>();
        ASSERT_NE(lock, nullptr) << "the store link stands behind the number lock";
        EXPECT_TRUE(opened.empty());
        ASSERT_TRUE(solveLock());
        EXPECT_EQ(opened, std::vector<std::string>{App::GetInstance()->RateUrl()});
        EXPECT_FALSE(opened.front().empty());
        opened.clear();
        EXPECT_EQ(obj("ParentInterface(Clone)"), nullptr) << "no tap reached the parents' corner button";
    }
}

}  // namespace
