// The title's privacy, contact and rate buttons, tapped where a parent sees them: each opens
// what it stands for, the outside link only behind the number lock; and the title's layout at
// each screen shape.
#include <gtest/gtest.h>

#include "engine/ui/widgets.h"
#include "game/core/app.h"
#include "game/menus/menu_buttons.h"
#include "game/menus/num_lock_view.h"
#include "game/menus/parent_interface.h"
#include "game/menus/privacy.h"
#include "game/menus/rate.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

// Taps the title's links and follows each to its end: a page that opens as a clone, or an address
// that reaches the opened list once the number lock is solved. Language and store channel are set
// before the title starts, because they choose the button's look, the page and the address. The
// opened list carries over between rounds, so the tests clear it themselves. The layout test
// measures the buttons on several screen sizes and compares their rectangles in pairs.
class TitleLinksTest : public MenusTest {
protected:
    // A page carries (Clone) after its template's name. One already marked for destruction counts
    // as closed even if it can still be found by name, so a test can check for it right after
    // tapping its close button.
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
        // The button holds a look for each language; the active check shows that the one tapped is
        // the one in view.
        GameObject* privacyLook = (c.language == LanguageType::Chinese ? privacy->_Chinese : privacy->_English).get();
        ASSERT_TRUE(privacyLook && privacyLook->activeInHierarchy());

        tap(privacyLook);
        ASSERT_NE(popup(c.privacy), nullptr);
        tap(popup(c.privacy)->getComponent<PrivacyPolicy>()->_CloseButton.get());
        EXPECT_EQ(popup(c.privacy), nullptr);

        tap(contact->_Button.get());
        ASSERT_NE(popup(c.contact), nullptr);
        // The contact page carries a PrivacyPolicy component too, so it closes through the same
        // field as the privacy page.
        tap(popup(c.contact)->getComponent<PrivacyPolicy>()->_CloseButton.get());
        EXPECT_EQ(popup(c.contact), nullptr);

        tap(rate->OK.get());
        auto* lock = findObjectOfType<NumLockView>();
        ASSERT_NE(lock, nullptr) << "the store link stands behind the number lock";
        // The tap on Rate alone must open nothing; the address may arrive only after solveLock.
        EXPECT_TRUE(opened.empty());
        ASSERT_TRUE(solveLock());
        EXPECT_EQ(opened, std::vector<std::string>{App::GetInstance()->RateUrl()});
        // The comparison above would also hold if RateUrl were empty and that empty string had
        // been opened.
        EXPECT_FALSE(opened.front().empty());
        // Without this the next language's round would find the old address and fail its empty
        // check.
        opened.clear();
        EXPECT_EQ(obj("ParentInterface(Clone)"), nullptr) << "no tap reached the parents' corner button";
    }
}

// The privacy text's "Full policy" opens the one policy page of the build's store channel: the
// page the parents' page opens, and in the HuaWeiFree build the consent's policy too.
TEST_F(TitleLinksTest, TheFullPolicyOpensTheChannelsOnePolicyPage) {
    // For GooglePaid the address follows the language; for HuaWeiFree it does not, which its two
    // rows show by expecting one address in Chinese and English.
    struct Case {
        ExportType channel;
        LanguageType language;
        const char* url;
    } cases[] = {
        {ExportType::GooglePaid, LanguageType::English, "https://www.dinotrek.example.com/privacy/"},
        {ExportType::GooglePaid, LanguageType::Chinese, "https://www.dinotrek.example.cn/privacy/"},
        {ExportType::HuaWeiFree, LanguageType::Chinese, "https://www.dinotrek.example.cn/privacy-huawei"},
        {ExportType::HuaWeiFree, LanguageType::English, "https://www.dinotrek.example.cn/privacy-huawei"},
        {ExportType::HuaWeiPaid, LanguageType::Chinese, "https://www.dinotrek.example.cn/privacy-huawei"},
    };
    PrivacyView::SetConsent(true);  // the HuaWeiFree build asked once already
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.channel)) +
                     (c.language == LanguageType::Chinese ? " CN" : " EN"));
        App::GetInstance()->_ExportType = c.channel;
        language = c.language;
        start("title");
        step();
        auto* privacy = findObjectOfType<PrivacyButton>();
        tap((c.language == LanguageType::Chinese ? privacy->_Chinese : privacy->_English).get());
        GameObject* text = popup(c.language == LanguageType::Chinese ? "privacy_chinese" : "privacy_english");
        ASSERT_NE(text, nullptr);
        step();
        // The list is compared whole, so the address left by the round before would make two
        // entries instead of one.
        opened.clear();
        tap(text->getComponent<PrivacyPolicy>()->_UrlButton.get());
        auto* lock = findObjectOfType<NumLockView>();
        ASSERT_NE(lock, nullptr) << "the web page stands behind the number lock";
        ASSERT_TRUE(solveLock());
        EXPECT_EQ(opened, std::vector<std::string>{c.url});
        EXPECT_EQ(ParentInterface::PrivacyUrl(), c.url) << "the parents' page opens the same";
        if (c.channel == ExportType::HuaWeiFree) {
            EXPECT_EQ(findObjectOfType<PrivacyView>()->m_url, c.url) << "the consent opens the same";
        }
    }
}

struct Shape {
    int width, height;
};

// Deriving from TitleLinksTest brings its helpers but not its tests, so only the layout test runs
// once for each Shape.
class TitleLayoutTest : public TitleLinksTest, public ::testing::WithParamInterface<Shape> {};

// In both languages the banner, Play, the three links and the parents' button each lie wholly
// on the screen and clear of one another.
TEST_P(TitleLayoutTest, TheBannerAndTheButtonsLieOnTheScreenApart) {
    for (LanguageType lang : {LanguageType::English, LanguageType::Chinese}) {
        SCOPED_TRACE(lang == LanguageType::Chinese ? "CN" : "EN");
        language = lang;
        start("title", GetParam().width, GetParam().height);
        step();
        const bool cn = lang == LanguageType::Chinese;
        struct Part {
            std::string what;
            Rect r;
        };
        // Measures the child named Center when a link has one, otherwise the link itself.
        auto disc = [](GameObject* ok) {
            const Transform* centre = ok->transform().find("Center");
            return centre ? &centre->gameObject() : ok;
        };
        // The six rectangles are taken with no frame stepped in between, so they show the parts as
        // they stand together.
        const std::vector<Part> parts = {
            {"the banner", screenRect(obj(cn ? "Title CN" : "Title EN"))},
            {"Play", screenRect(obj("Play"))},
            {"the parents' button", screenRect(findObjectOfType<ParentButton>()->back.get())},
            {"Rate", screenRect(disc(findObjectOfType<Rate>()->OK.get()))},
            {"Privacy", screenRect(disc(findObjectOfType<PrivacyButton>()->_OK.get()))},
            {"Contact", screenRect(disc(findObjectOfType<ContactUs>()->_OK.get()))},
        };
        for (const Part& a : parts) {
            // An empty rectangle could lie on the screen and overlap nothing, so it has to be
            // caught on its own.
            EXPECT_GT(a.r.w, 0) << a.what;
            EXPECT_TRUE(isOnScreen(a.r, a.what));
            for (const Part& b : parts) {
                // Compares addresses within one vector, so a part is not tested against itself and
                // each pair is met once: 15 pairs for six parts. Both loops must therefore take
                // references; copies would have unrelated addresses.
                if (&a >= &b) continue;
                EXPECT_FALSE(overlapping(a.r, b.r)) << a.what << " and " << b.what;
            }
        }
    }
}

// 4:3, 16:9 and 2.22:1, 360 pixels high (the layout depends on the shape alone).
INSTANTIATE_TEST_SUITE_P(Shapes, TitleLayoutTest, ::testing::Values(Shape{480, 360}, Shape{640, 360}, Shape{800, 360}),
                         [](const auto& p) {
                             // Gives each shape a distinct test name such as 480x360, of letters
                             // and digits only, as GoogleTest requires.
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

}  // namespace
