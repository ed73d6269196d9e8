// The menu buttons that open pop-ups and store pages, the privacy and contact pages, the rate
// prompt of the title, the select screen's corner button and the entrance of its level buttons.
#include <gtest/gtest.h>

#include <limits>

#include "engine/anim/animator.h"
#include "engine/core/prefs.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/ui/box_collider.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/widgets.h"
#include "game/core/app.h"
#include "game/core/managers.h"
#include "game/core/quit_app.h"
#include "game/core/ui_roots.h"
#include "game/menus/menu_buttons.h"
#include "game/menus/num_lock_view.h"
#include "game/menus/privacy.h"
#include "game/menus/rate.h"
#include "game/menus/scene_scripts.h"
#include "game/menus/select_intro.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

// Shared helpers for the button tests. Most tests build their own small holder of buttons under
// the scene's UI root, press it through click() and then look at the pop-ups, the press sounds and
// the addresses collected in `opened`.
class ButtonsTest : public MenusTest {
protected:
    NumLockView* lock() const { return findObjectOfType<NumLockView>(); }
    // A clickable child object (an event listener and a collider) of parent.
    static GameObject* clickable(const char* name, GameObject* parent, bool active = true) {
        GameObject* g = GameObject::create(name, parent);
        g->addComponent<BoxCollider>();
        g->addComponent<UIEventListener>();
        g->setActive(active);
        return g;
    }
    // Calls the listener's OnClick directly, without a finger or a hit test, so position and
    // overlap play no part. A null object fails the test but only leaves this helper; the calling
    // test runs on.
    static void click(GameObject* g) {
        ASSERT_NE(g, nullptr);
        g->getComponent<UIEventListener>()->OnClick();
    }
    // The build supports traditional Chinese too (it ships simplified Chinese and English).
    static void supportTraditional() {
        // The languages are a bit mask with one bit per LanguageType value, so the or adds one
        // language and keeps those already set.
        App::GetMgrLanguage()->selectLanguage |= 1 << static_cast<int>(LanguageType::ChineseTraditional);
    }
    // Counts the press sounds that exist at this moment, not all that were ever played. Tests
    // therefore take the number before the clicks and compare the difference afterwards.
    int clickSounds() const {
        int n = 0;
        if (GameObject* root = obj("MultAudio Root"))
            for (size_t i = 0; i < root->transform().childCount(); ++i)
                if (root->transform().child(i)->gameObject().name() == "MultAudio:button_press") ++n;
        return n;
    }
    // The live pop-up made from template `name`, or null.
    GameObject* popup(const std::string& name) const {
        // Instances carry the template's name with "(Clone)" added. One that is already marked for
        // destruction counts as closed.
        GameObject* g = obj(name + "(Clone)");
        return g && !g->destroyPending() ? g : nullptr;
    }
};

// ---- privacy button, contact button and the pages they open

struct OpenerCase {
    const char* what;
    LanguageType language;
    const char* page;
    const char* url;
};

// Each case goes through the whole life of a page: open, refuse a second click, follow the link,
// close by the mask, open again, close by the button. Traditional Chinese expects the English page
// because this test does not call supportTraditional().
TEST_F(ButtonsTest, PageButtonsOpenThePageOfTheLanguageOnceEveryHalfSecond) {
    const OpenerCase cases[] = {
        {"privacy", LanguageType::English, "privacy_english", "https://www.dinotrek.example.com/privacy/"},
        {"privacy", LanguageType::Chinese, "privacy_chinese", "https://www.dinotrek.example.cn/privacy/"},
        {"privacy", LanguageType::ChineseTraditional, "privacy_english", "https://www.dinotrek.example.com/privacy/"},
        {"contact", LanguageType::English, "contactus_en", "http://www.dinotrek.example.com/contact/"},
        {"contact", LanguageType::Chinese, "contactus_cn", "http://www.dinotrek.example.cn/contact/"},
    };
    // Without the lock the link opens its address at once; the locked path has its own test below.
    App::Overrides().useKidLock = false;
    for (const OpenerCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.page);
        language = c.language;
        start("title");
        GameObject* holder = GameObject::create("Holder", SceneUIRoot());
        // Both language objects start hidden, so the one found active after the first frame was
        // switched on by the component under test.
        GameObject* cn = clickable("CN", holder, false);
        GameObject* en = clickable("EN", holder, false);
        GameObject* center = GameObject::create("Center", holder);
        GameObject* pressed = nullptr;  // what the user sees and taps
        const bool chinese = c.language == LanguageType::Chinese;
        // The privacy button is pressed on the language object itself, while the contact button
        // has a separate button and uses the language objects only for show.
        if (std::string(c.what) == "privacy") {
            auto* b = holder->addComponent<PrivacyButton>();
            b->_Chinese = cn;
            b->_English = en;
            b->_Center = center;
            step();
            pressed = chinese ? cn : en;
        } else {
            GameObject* button = clickable("Button", holder);
            auto* b = holder->addComponent<ContactUs>();
            b->_Button = button;
            b->_Chinese = cn;
            b->_English = en;
            b->_Center = center;
            step();
            pressed = button;
        }
        EXPECT_EQ(cn->activeSelf(), chinese);
        EXPECT_EQ(en->activeSelf(), !chinese);

        // Taken just before the clicks, so that sounds already playing in the title do not count.
        const int sounds = clickSounds();
        click(pressed);
        click(pressed);  // within 0.5 s: nothing
        step();
        EXPECT_EQ(clickSounds(), sounds + 1);
        GameObject* page = popup(c.page);
        ASSERT_NE(page, nullptr);
        QuitApp* q = QuitApp::Find();
        ASSERT_FALSE(q->_ViewLists.empty());
        EXPECT_EQ(q->_ViewLists.back().get(), page) << "the back key closes the page";

        // The link opens the full text on a touch-down only.
        auto* policy = page->getComponent<PrivacyPolicy>();
        ASSERT_NE(policy, nullptr);
        // Emptied so that the comparison below sees only what this page's link opens.
        opened.clear();
        auto* link = policy->_UrlButton->getComponent<UIEventListener>();
        link->OnPress(false);
        EXPECT_TRUE(opened.empty());
        link->OnPress(true);
        EXPECT_EQ(opened, std::vector<std::string>{c.url});

        // The mask closes it; after 0.5 s the button answers again and the close button closes.
        click(policy->_Mask.get());
        step(2);
        EXPECT_EQ(popup(c.page), nullptr);
        // Three frames have passed since the first click, so with this wait it is about 0.55 s ago
        // and the button's half second is over.
        stepSeconds(0.5);
        click(pressed);
        step();
        page = popup(c.page);
        ASSERT_NE(page, nullptr);
        click(page->getComponent<PrivacyPolicy>()->_CloseButton.get());
        step(2);
        EXPECT_EQ(popup(c.page), nullptr);
    }
}

// Goes through the lock twice: closing it without an answer must open nothing, and solving it must
// open the page's own address.
TEST_F(ButtonsTest, WithKidLockThePolicyLinkOpensOnlyAfterARightAnswer) {
    App::Overrides().useKidLock = true;
    start("title");
    GameObject* page = PrivacyButton::OpenPage(PrivacyButton::kPageEnglish);
    ASSERT_NE(page, nullptr);
    step();
    auto* policy = page->getComponent<PrivacyPolicy>();
    policy->_UrlButton->getComponent<UIEventListener>()->OnPress(true);
    step();
    ASSERT_NE(lock(), nullptr);
    // A scripted tap on the lock's close button, unlike click(), which calls the listener. The
    // wait after it gives the lock time to go away.
    tap(lock()->_Close.get());
    stepSeconds(0.6);
    EXPECT_EQ(lock(), nullptr);
    EXPECT_TRUE(opened.empty());

    policy->_UrlButton->getComponent<UIEventListener>()->OnPress(true);
    step();
    ASSERT_TRUE(solveLock());
    EXPECT_EQ(opened, std::vector<std::string>{policy->_Url});
    EXPECT_NE(popup("privacy_english"), nullptr) << "the page stays under the lock";
}

TEST_F(ButtonsTest, AMissingPageTemplateIsLoggedAndOpensNothing) {
    start("title");
    // The name of the missing template is part of the expected log line, so the log tells which
    // page could not be opened.
    EXPECT_EQ(ContactUs::OpenPage("contactus_xx"), nullptr);
    EXPECT_TRUE(log->contains("ContactUs: no template \"contactus_xx\""));
}

// ---- rate button

TEST_F(ButtonsTest, RateButtonSoundsEveryTapButOpensThePageOncePerHalfSecond) {
    // The sound and the opening are limited separately here: two quick taps give two sounds but
    // one address, or one lock when the kid lock is on. The page buttons above drop the second tap
    // completely, sound included.
    struct Case {
        ExportType channel;
        bool kidLock;
        const char* url;
    } cases[] = {
        {ExportType::GooglePaid, false, "https://play.example.com/store/apps/details?id=com.dinotrek.paid"},
        {ExportType::ApplePay, false, "https://apps.example.com/app/dinotrek/id101?action=write-review"},
        {ExportType::HuaWeiFree, true, "https://appgallery.example.com/app/dinotrek-free"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The channel, the lock setting and the stored consent are set after the restart and
        // before the start, so the title comes up with them in place.
        restart();
        App::Overrides().exportType = c.channel;
        App::Overrides().useKidLock = c.kidLock;
        Prefs::setString("PrivacyView", "true");  // no consent dialog in the way
        start("title");
        GameObject* holder = GameObject::create("RateHolder", SceneUIRoot());
        GameObject* ok = clickable("OK", holder);
        GameObject* cn = GameObject::create("CN", holder);
        GameObject* en = GameObject::create("EN", holder);
        auto* rate = holder->addComponent<Rate>();
        rate->OK = ok;
        rate->_Chinese = cn;
        rate->_English = en;
        step();
        // Neither language object was hidden when it was created, so here the component has to
        // switch the Chinese one off.
        EXPECT_FALSE(cn->activeSelf());
        EXPECT_TRUE(en->activeSelf());

        const int sounds = clickSounds();
        click(ok);
        click(ok);
        step();
        EXPECT_EQ(clickSounds(), sounds + 2);
        if (c.kidLock) {
            EXPECT_TRUE(opened.empty());
            // The second tap must not put another lock over the first.
            EXPECT_EQ(findObjectsOfType<NumLockView>().size(), 1u);
            ASSERT_TRUE(solveLock());
        }
        EXPECT_EQ(opened, std::vector<std::string>{c.url});
        EXPECT_EQ(Rate::RateInterval(), 0) << "the button keeps no count";
    }
}

// ---- rate prompt of the title

class CenterRateTest : public ButtonsTest {
protected:
    // One more visit of the title; the prompt, or null when it is hidden.
    GameObject* visit() {
        // Null covers both a title without the prompt object and one where the prompt exists but
        // is hidden. In the channels that show the prompt each call also raises the stored count
        // by one, so calling it twice is not the same as calling it once.
        start("title");
        GameObject* all = obj("CenterRate") ? findObjectOfType<CenterRate>()->_All.get() : nullptr;
        return all && all->activeInHierarchy() ? all : nullptr;
    }
    // Must run before visit(), which loads the title with these settings. It does not touch the
    // stored count; tests set that themselves.
    void boot(ExportType channel, bool kidLock = false) {
        App::Overrides().exportType = channel;
        App::Overrides().useKidLock = kidLock;
        Prefs::setString("PrivacyView", "true");
    }
};

TEST_F(CenterRateTest, ShowsFromTheFourthStartOnlyInTheAmazonAndHuaweiChannels) {
    // The badge is the index of the one entry in _Platforms that must be active: 1 for the Amazon
    // channels, 2 for the Huawei ones.
    struct Case {
        ExportType channel;
        int badge;  // -1: never shows
    } cases[] = {
        {ExportType::GoogleFree, -1}, {ExportType::GooglePaid, -1}, {ExportType::ApplePay, -1},
        {ExportType::AmazonFree, 1},  {ExportType::AmazonPaid, 1},  {ExportType::HuaWeiFree, 2},
        {ExportType::HuaWeiPaid, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.channel));
        restart();
        boot(c.channel);
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(n);
            GameObject* prompt = visit();
            // The prompt goes by the count it finds before adding this start. The fourth start
            // finds 3 and shows; the third finds 2 and does not.
            EXPECT_EQ(prompt != nullptr, c.badge >= 0 && n == 4);
            EXPECT_EQ(CenterRate::CenterRateInterval(), c.badge < 0 ? 0 : n);
            EXPECT_EQ(Prefs::hasKey("CenterRateInterval"), c.badge >= 0) << "the Google and Apple builds store nothing";
        }
        // With no prompt on screen there is no badge or text to look at.
        if (c.badge < 0) continue;
        auto* cr = findObjectOfType<CenterRate>();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(cr->_Platforms[i]->activeSelf(), i == c.badge);
        for (auto& g : cr->_English) EXPECT_TRUE(g->activeSelf());
        for (auto& g : cr->_Chinese) EXPECT_FALSE(g->activeSelf());
        for (auto& g : cr->_ChineseTr) EXPECT_FALSE(g->activeSelf());
    }
}

TEST_F(CenterRateTest, LaterAndRateResetTheCountAndAnUnansweredPromptComesBack) {
    boot(ExportType::AmazonFree);
    // The next visit finds 3, which is enough to show the prompt, and stores 4.
    CenterRate::SetCenterRateInterval(3);
    ASSERT_NE(visit(), nullptr);
    // This click comes within the prompt's first second and must be ignored; the same click after
    // the wait is the one that counts.
    click(obj("Rate Later"));
    step();
    EXPECT_NE(findObjectOfType<CenterRate>(), nullptr) << "the buttons answer only after 1 s";
    stepSeconds(1);
    click(obj("Rate Later"));
    step();
    EXPECT_EQ(findObjectOfType<CenterRate>(), nullptr);
    EXPECT_EQ(CenterRate::CenterRateInterval(), -7);
    EXPECT_TRUE(opened.empty());

    // Ten more starts: the count is back above 2 at the eleventh.
    for (int n = 1; n <= 10; ++n) ASSERT_EQ(visit(), nullptr) << n;
    // From -7 the ten starts above raise the count to 3. The tenth still finds 2 and stays hidden,
    // while this one finds 3, shows the prompt and stores 4, so the next start shows it again.
    ASSERT_NE(visit(), nullptr);
    // Not answered: it shows again at the next start.
    ASSERT_NE(visit(), nullptr);
    stepSeconds(1.1);
    click(obj("Rate OK"));
    step();
    EXPECT_EQ(opened, std::vector<std::string>{"https://apps.example.com/rate/dinotrek-free"});
    // Rating sets the same count as "Later", so the prompt stays away for ten starts after either
    // answer.
    EXPECT_EQ(CenterRate::CenterRateInterval(), -7);
    EXPECT_EQ(findObjectOfType<CenterRate>(), nullptr);
}

// Opening the lock is not yet an answer. Only solving it opens the store page, resets the count
// and removes the prompt.
TEST_F(CenterRateTest, WithKidLockAClosedLockLeavesThePromptAndTheCount) {
    boot(ExportType::HuaWeiPaid, true);
    // Needed for the traditional Chinese texts: the language must be among the supported ones as
    // well as chosen.
    supportTraditional();
    language = LanguageType::ChineseTraditional;
    CenterRate::SetCenterRateInterval(5);
    ASSERT_NE(visit(), nullptr);
    EXPECT_TRUE(findObjectOfType<CenterRate>()->_ChineseTr[0]->activeSelf());
    stepSeconds(1.1);
    click(obj("Rate OK"));
    step();
    ASSERT_NE(lock(), nullptr);
    tap(lock()->_Close.get());
    stepSeconds(0.6);
    EXPECT_EQ(lock(), nullptr);
    EXPECT_NE(findObjectOfType<CenterRate>(), nullptr);
    // The visit raised the stored 5 to 6, and closing the lock left it there instead of resetting
    // it to -7.
    EXPECT_EQ(CenterRate::CenterRateInterval(), 6);
    EXPECT_TRUE(opened.empty());

    click(obj("Rate OK"));
    step();
    ASSERT_TRUE(solveLock());
    EXPECT_EQ(opened, std::vector<std::string>{"https://appgallery.example.com/app/dinotrek-paid"});
    EXPECT_EQ(CenterRate::CenterRateInterval(), -7);
    EXPECT_EQ(findObjectOfType<CenterRate>(), nullptr);
}

// A stored count that play cannot make is bad stored data: one log line, read as the nearest
// count play can make, and counting goes on from there without overflowing.
TEST_F(CenterRateTest, AStoredCountOutOfRangeIsLoggedAndClamped) {
    // One row gives the stored count, whether the prompt then shows, the count after that one
    // visit and whether a line is logged. The limits themselves are valid and not logged:
    // kMaxCount stays where it is instead of growing, and kAfterAnswer goes up by one like any
    // other count.
    struct Case {
        int stored;
        bool shown;
        int after;
        bool logged;
    } cases[] = {
        {std::numeric_limits<int>::max(), true, CenterRate::kMaxCount, true},
        {CenterRate::kMaxCount + 1, true, CenterRate::kMaxCount, true},
        {CenterRate::kMaxCount, true, CenterRate::kMaxCount, false},
        {std::numeric_limits<int>::min(), false, CenterRate::kAfterAnswer + 1, true},
        {CenterRate::kAfterAnswer, false, CenterRate::kAfterAnswer + 1, false},
        {3, true, 4, false},
    };
    boot(ExportType::HuaWeiFree);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CenterRate::SetCenterRateInterval(c.stored);
        // Cleared after the count is stored, so only lines written during the visit are counted.
        log->clear();
        EXPECT_EQ(visit() != nullptr, c.shown);
        EXPECT_EQ(CenterRate::CenterRateInterval(), c.after);
        EXPECT_EQ(log->count("the stored \"CenterRateInterval\""), c.logged ? 1 : 0);
    }
}

// The prompt is a pop-up on the back key's list: the back key closes the lock over it first,
// then the prompt (leaving the count as stored), and only then quits.
TEST_F(CenterRateTest, TheBackKeyClosesTheLockThenThePromptThenQuits) {
    boot(ExportType::AmazonPaid, true);
    CenterRate::SetCenterRateInterval(4);
    ASSERT_NE(visit(), nullptr);
    stepSeconds(1.1);
    click(obj("Rate OK"));
    step();
    ASSERT_NE(lock(), nullptr);
    back();
    step();
    EXPECT_EQ(lock(), nullptr);
    EXPECT_NE(findObjectOfType<CenterRate>(), nullptr);
    back();
    step();
    EXPECT_EQ(findObjectOfType<CenterRate>(), nullptr);
    EXPECT_FALSE(engine->quitRequested());
    // The visit made 5 out of 4. Closing with the back key is no answer, so the count is not reset
    // and the prompt can return at the next start.
    EXPECT_EQ(CenterRate::CenterRateInterval(), 5);
    EXPECT_TRUE(opened.empty());
    back();
    EXPECT_TRUE(engine->quitRequested());
}

// ---- select screen: corner button and the level buttons' entrance

TEST_F(ButtonsTest, CornerButtonAnswersAfterItsFirstSecondAndHalfASecondAfterEachClick) {
    // Calls the component's OnClick directly and steps around its two pauses: one second after the
    // start and half a second after each accepted click.
    start("select");
    auto* button = findObjectOfType<AppUIButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->_NextLevel, "title");
    EXPECT_FLOAT_EQ(button->getComponent<BoxCollider>()->center.x, 57);
    stepSeconds(0.9);
    button->OnClick();
    step();
    EXPECT_FALSE(level()->_IsLoading) << "the first second ignores clicks";

    int raised = 0;
    button->_Event.add([&] { ++raised; });
    // With the 0.9 s and the frame before it this makes about 1.12 s, just past the first second.
    // Of the two clicks that follow in one frame only the first is accepted.
    stepSeconds(0.2);
    button->OnClick();
    button->OnClick();
    step();
    EXPECT_EQ(raised, 1);
    // One frame and 0.45 s make about 0.47 s since the accepted click, still too early. The 0.1 s
    // further down brings it to about 0.57 s, and the click counts.
    stepSeconds(0.45);
    button->OnClick();
    EXPECT_EQ(raised, 1) << "busy for 0.5 s after a click";
    stepSeconds(0.1);
    button->OnClick();
    EXPECT_EQ(raised, 2);
    stepSeconds(1);
    EXPECT_EQ(sceneName(), "select") << "an event with a listener replaces the load";

    // With no listener left, the click falls back to loading _NextLevel.
    button->_Event.actions.clear();
    stepSeconds(0.6);
    button->OnClick();
    EXPECT_TRUE(level()->_IsLoading);
    EXPECT_TRUE(runUntilScene("title"));
}

// Builds a corner button from JSON as a scene file would describe it. Its event names a target by
// id and a method by name, and the click must reach that method on the SelDino child.
TEST_F(ButtonsTest, CornerButtonEventFromTheSceneFileSendsItsMessages) {
    start("select");
    GameObject* root = SceneUIRoot();
    auto t = std::make_shared<Template>();
    t->source = "test";
    t->root = nlohmann::json::parse(R"({"name": "Corner", "components": [
        {"type": "AppUIButton", "fields": {"_NextLevel": "e_1",
            "_Event": [{"target": {"ref": "sel"}, "method": "AE_Button3"}]}},
        {"type": "BoxCollider"}],
        "children": [{"name": "Intro", "id": "sel", "components": [{"type": "SelDino"}]}]})");
    GameObject* corner = addChild(root, *t);
    ASSERT_NE(corner, nullptr);
    auto* intro = corner->getComponentInChildren<SelDino>();
    auto* anim = findObjectOfType<MS_Select>()->_Button3->getComponent<Animator>();
    // Points the new SelDino at the animator of the scene's own third button, where the effect of
    // AE_Button3 can be seen.
    intro->_Button3 = anim;
    stepSeconds(1.1);
    // Put in Idle first, so that the Appear checked below comes from the click.
    anim->play("Idle");
    corner->getComponent<AppUIButton>()->OnClick();
    EXPECT_TRUE(anim->isName("Appear"));
    EXPECT_FALSE(level()->_IsLoading);

    // An event entry with an empty method name and no target makes the whole object fail to build,
    // and the log names the field.
    t->root["components"][0]["fields"]["_Event"] = nlohmann::json::array({{{"method", ""}}});
    EXPECT_EQ(addChild(root, *t), nullptr);
    EXPECT_TRUE(log->contains("_Event"));
}

TEST_F(ButtonsTest, LevelButtonsAppearOneAfterAnother) {
    engine->scenes().loadScene("select");
    const float t0 = Time::time();
    start("select");
    auto* sel = findObjectOfType<MS_Select>();
    GameObject* buttons[] = {sel->_Button1.get(), sel->_Button2.get(), sel->_Button3.get(), sel->_Button4.get()};
    // -1 means not yet seen; each entry keeps the time of the first frame in which that button
    // plays Appear.
    float began[4] = {-1, -1, -1, -1};
    runUntil(
        [&] {
            for (int i = 0; i < 4; ++i)
                if (began[i] < 0 && buttons[i]->getComponent<Animator>()->isName("Appear"))
                    began[i] = Time::time() - t0;
            // The fourth button is expected last, so the wait ends with it or after 3 s. A button
            // that never appeared keeps -1 and fails the comparison below.
            return began[3] >= 0;
        },
        3);
    // The first starts at 0.7 s and each later one 0.3 s after the one before, so the third is due
    // at 0.7 + 2 * 0.3 = 1.3 s. The tolerance is two and a half frames, about 0.04 s.
    const float expected[] = {0.7f, 1.0f, 1.3f, 1.6f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(began[i], expected[i], 2.5 / 60) << "button " << i + 1;
    // Leaves the last button time to finish, so all four must be back at full size and in Idle.
    stepSeconds(0.5);
    for (GameObject* b : buttons) {
        EXPECT_FLOAT_EQ(b->transform().localScale().x, 1);
        EXPECT_TRUE(b->getComponent<Animator>()->isName("Idle"));
    }
}

}  // namespace
