// The parents' corner button and page, the number lock before its links, and the back key
// closing one pop-up at a time — on the real "title" scene through scripted taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "engine/anim/animator.h"
#include "engine/core/platform.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/render.h"
#include "engine/render/texture.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/widgets.h"
#include "game/core/app.h"
#include "game/core/managers.h"
#include "game/core/quit_app.h"
#include "game/menus/num_lock_view.h"
#include "game/menus/parent_interface.h"
#include "game/menus/privacy.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

class ParentsTest : public MenusTest {
protected:
    // The title with its parents' page open (the corner button answers after 1 s), opened by a
    // tap on the corner button's picture.
    void openPage(int width = 640, int height = 360) {
        start("title", width, height);
        stepSeconds(1.1);
        tap(findObjectOfType<ParentButton>()->back.get());
        step();
        page = findObjectOfType<ParentInterface>();
        ASSERT_NE(page, nullptr);
        stepSeconds(0.6);  // the page answers 0.5 s after it opened
    }
    NumLockView* lock() const { return findObjectOfType<NumLockView>(); }
    GameObject* answer(NumLockView* v, bool right) const {
        int i = right ? v->RightIndex() : (v->RightIndex() + 1) % 3;
        return v->_Anses[i].get();
    }
    ParentInterface* page = nullptr;
};

TEST_F(ParentsTest, WithoutKidLockEachLinkOpensItsPageAfterTheWait) {
    App::Overrides().useKidLock = false;
    openPage();
    EXPECT_FALSE(gesturesOn());
    struct Case {
        const char* button;
        const char* url;
    } cases[] = {
        {"Rate", "https://play.example.com/store/apps/details?id=com.dinotrek.paid"},
        {"ContactUs", "http://www.dinotrek.example.com/contact/"},
        {"TermsOfUse", "https://www.dinotrek.example.com/terms/"},
        {"PrivacyPolicy", "https://www.dinotrek.example.com/privacy/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        opened.clear();
        tap(obj(c.button));
        tap(obj(c.button));  // a second click during the wait does nothing
        stepSeconds(0.45);
        EXPECT_TRUE(opened.empty());
        stepSeconds(0.2);
        EXPECT_EQ(opened, std::vector<std::string>{c.url});
    }
    EXPECT_EQ(lock(), nullptr);
    tap(page->_Close.get());
    stepSeconds(0.6);
    EXPECT_EQ(findObjectOfType<ParentInterface>(), nullptr);
    EXPECT_TRUE(gesturesOn());
}

// A second tap that lands on the page just after it opened (a child's double tap on the corner
// button) does nothing: the page answers 0.5 s after it opened.
TEST_F(ParentsTest, ThePageIgnoresTapsForHalfASecondAfterItOpened) {
    App::Overrides().useKidLock = false;
    for (const char* button : {"Rate", "Close"}) {
        SCOPED_TRACE(button);
        opened.clear();
        start("title");
        stepSeconds(1.1);
        tap(obj("ParentButton"));
        stepSeconds(0.3);
        tap(obj(button));
        stepSeconds(1);
        EXPECT_TRUE(opened.empty());
        ASSERT_NE(findObjectOfType<ParentInterface>(), nullptr);
        tap(obj(button));
        stepSeconds(1);
        EXPECT_EQ(opened.empty(), std::string(button) == "Close");
        EXPECT_EQ(findObjectOfType<ParentInterface>() == nullptr, std::string(button) == "Close");
    }
}

TEST_F(ParentsTest, AddressesFollowLanguageAndChannel) {
    struct Case {
        LanguageType language;
        ExportType channel;
        std::string (*url)();
        const char* expected;
    } cases[] = {
        {LanguageType::Chinese, ExportType::GooglePaid, &ParentInterface::ContactUrl,
         "http://www.dinotrek.example.cn/contact/"},
        {LanguageType::Chinese, ExportType::GooglePaid, &ParentInterface::TermsUrl,
         "https://www.dinotrek.example.cn/terms/"},
        {LanguageType::English, ExportType::HuaWeiPaid, &ParentInterface::PrivacyUrl,
         "https://www.dinotrek.example.cn/privacy-huawei"},
        {LanguageType::German, ExportType::AmazonFree, &ParentInterface::PrivacyUrl,
         "https://www.dinotrek.example.com/privacy/"},
        {LanguageType::German, ExportType::ApplePay, &ParentInterface::RateUrl,
         "https://apps.example.com/app/dinotrek/id101?action=write-review"},
        {LanguageType::English, ExportType::GoogleFree, &ParentInterface::ComplainUrl,
         "http://www.dinotrek.example.cn/contact/"},
        {LanguageType::English, static_cast<ExportType>(42), &ParentInterface::RateUrl, ""},
    };
    start("title");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.language)) + " " + std::to_string(static_cast<int>(c.channel)));
        setLanguage(c.language);
        App::GetInstance()->_ExportType = c.channel;
        EXPECT_EQ(c.url(), c.expected);
    }
}

TEST_F(ParentsTest, UnknownChannelRateOpensNothingAndThePageAnswersAgain) {
    App::Overrides().useKidLock = false;
    openPage();
    App::GetInstance()->_ExportType = static_cast<ExportType>(42);
    tap(obj("Rate"));
    stepSeconds(0.7);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(page->Busy());
    tap(obj("ContactUs"));
    stepSeconds(0.7);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ParentsTest, WithKidLockTheSolvedLockOpensThePageOnceAndCloseOpensNothing) {
    App::Overrides().useKidLock = true;
    openPage();
    tap(obj("Rate"));
    stepSeconds(0.7);
    ASSERT_NE(lock(), nullptr);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(page->Busy());  // the page answers again while the lock is shown
    ASSERT_TRUE(solveLock());
    EXPECT_EQ(opened, std::vector<std::string>{"https://play.example.com/store/apps/details?id=com.dinotrek.paid"});
    EXPECT_NE(findObjectOfType<ParentInterface>(), nullptr) << "the page stays open under the lock";

    tap(obj("TermsOfUse"));
    stepSeconds(0.7);
    ASSERT_NE(lock(), nullptr);
    tap(lock()->_Close.get());
    stepSeconds(0.5);
    EXPECT_EQ(lock(), nullptr);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ParentsTest, BackClosesOnlyTheTopViewAndGivesTheGesturesBack) {
    App::Overrides().useKidLock = true;
    openPage();
    tap(obj("PrivacyPolicy"));
    stepSeconds(0.7);
    ASSERT_NE(lock(), nullptr);

    back();
    step();
    EXPECT_EQ(lock(), nullptr);
    ASSERT_NE(findObjectOfType<ParentInterface>(), nullptr);
    EXPECT_FALSE(gesturesOn());
    EXPECT_FALSE(engine->quitRequested());

    back(KeyCode::Back);  // the phone's back button is the back key too
    step();
    EXPECT_EQ(findObjectOfType<ParentInterface>(), nullptr);
    EXPECT_TRUE(gesturesOn());
    EXPECT_FALSE(engine->quitRequested());

    back();
    EXPECT_TRUE(engine->quitRequested()) << "the title's back action quits";
}

TEST_F(ParentsTest, DelayedClosesOfAViewGoneByTheBackKeyDoNothing) {
    App::Overrides().useKidLock = true;
    openPage();
    tap(page->_Close.get());
    back();  // the page goes before its close step is due
    stepSeconds(0.6);
    EXPECT_EQ(findObjectOfType<ParentInterface>(), nullptr);
    EXPECT_TRUE(gesturesOn());

    tap(obj("ParentButton"));
    stepSeconds(0.6);
    tap(obj("Rate"));
    stepSeconds(0.7);
    NumLockView* v = lock();
    ASSERT_NE(v, nullptr);
    int closes = 0;
    v->SetCallbacks(nullptr, [&] { ++closes; });
    tap(v->_Close.get());
    back();
    stepSeconds(0.6);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(lock(), nullptr);
    EXPECT_TRUE(log->texts(LogLevel::Error).empty());
}

struct Screen {
    int width, height;
};

class ParentsLayoutTest : public ParentsTest, public ::testing::WithParamInterface<Screen> {
protected:
    // The pill a button shows: its own sprite, or that of its child "Pill".
    Rect pill(const GameObject* b) const {
        if (b->getComponent<UIWidget>()) return screenRect(b);
        const Transform* p = b->transform().find("Pill");
        return p ? screenRect(&p->gameObject()) : Rect{};
    }
    Rect label(const GameObject* holder, const std::string& lang) const {
        const Transform* l = holder->transform().find(lang);
        return l && l->gameObject().activeInHierarchy() ? screenRect(&l->gameObject()) : Rect{};
    }
};

// What a parent sees at each screen size, in each layout: the card on the screen, every button,
// label and the close button inside it, nothing overlapping, each row of buttons centred on the
// card; and a tap at the middle of every pill opens its page.
TEST_P(ParentsLayoutTest, TheCardAndAllItHoldsLieOnScreenAndEveryPillAnswersItsTap) {
    const Screen screen = GetParam();
    struct Case {
        ExportType channel;
        LanguageType language;
        bool complaint;
        float mailX;
    } cases[] = {
        {ExportType::HuaWeiFree, LanguageType::Chinese, true, -134},
        {ExportType::HuaWeiFree, LanguageType::English, false, -200},
        {ExportType::GooglePaid, LanguageType::Chinese, false, -134},
        {ExportType::GooglePaid, LanguageType::English, false, -200},
    };
    for (const Case& c : cases) {
        const std::string shown = c.language == LanguageType::Chinese ? "CN" : "EN";
        SCOPED_TRACE(std::to_string(static_cast<int>(c.channel)) + " " + shown);
        App::GetInstance()->_ExportType = c.channel;
        App::GetInstance()->_UseKidLock = false;
        PrivacyView::SetConsent(true);  // the HuaWeiFree build asked once already
        language = c.language;
        openPage(screen.width, screen.height);
        const std::string hidden = shown == "CN" ? "EN" : "CN";
        GameObject* complain = page->_ReportComplain.get();
        ASSERT_NE(complain, nullptr);
        EXPECT_EQ(complain->activeInHierarchy(), c.complaint);
        EXPECT_FLOAT_EQ(page->_emailIcon->transform().localPosition().x, c.mailX);
        if (c.complaint) {
            EXPECT_FLOAT_EQ(page->_TermsOfUse->transform().localPosition().x, -487);
            EXPECT_FLOAT_EQ(page->_PrivacyPolicy->transform().localPosition().x, -38);
            EXPECT_EQ(complain->transform().localPosition(), Vec3(440, -627, 0));
        }

        const Rect card = screenRect(obj("Panel"));
        EXPECT_TRUE(isOnScreen(card, "the card"));
        const Rect close = screenRect(page->_Close.get());
        EXPECT_TRUE(isInside(close, card, "the close button"));
        const Rect title = label(page->_Title.get(), shown), tag = label(page->_Tag.get(), shown);
        EXPECT_TRUE(isInside(title, card, "the title"));
        EXPECT_TRUE(isInside(tag, card, "the tag line"));
        EXPECT_FALSE(overlapping(close, title));
        EXPECT_FALSE(overlapping(close, tag));
        EXPECT_FALSE(overlapping(title, tag));

        std::vector<GameObject*> buttons = {page->_Rate.get(), page->_ContactUs.get(), page->_TermsOfUse.get(),
                                            page->_PrivacyPolicy.get()};
        if (c.complaint) buttons.push_back(complain);
        for (GameObject* b : buttons) {
            SCOPED_TRACE(b->name());
            const Rect p = pill(b);
            EXPECT_TRUE(isInside(p, card, "the pill"));
            EXPECT_TRUE(isInside(label(b, shown), p, "the label"));
            EXPECT_FALSE(b->transform().find(hidden)->gameObject().activeSelf());
            for (const Rect& other : {close, title, tag}) EXPECT_FALSE(overlapping(p, other));
            for (GameObject* o : buttons) {
                if (o == b) continue;
                EXPECT_FALSE(overlapping(p, pill(o))) << "overlaps " << o->name();
            }
        }
        const Rect mail = screenRect(page->_emailIcon.get());
        EXPECT_TRUE(isInside(mail, pill(page->_ContactUs.get()), "the mail icon"));
        EXPECT_FALSE(overlapping(mail, label(page->_ContactUs.get(), shown)));
        // Each row is centred on the card.
        for (const std::vector<GameObject*>& row : {std::vector<GameObject*>{buttons[0], buttons[1]},
                                                    std::vector<GameObject*>(buttons.begin() + 2, buttons.end())}) {
            float left = 1e9f, right = -1e9f;
            for (GameObject* b : row) {
                const Rect p = pill(b);
                left = std::min(left, p.x), right = std::max(right, p.x + p.w);
            }
            EXPECT_NEAR((left + right) / 2, card.x + card.w / 2, 1) << row.back()->name() << "'s row";
        }

        for (GameObject* b : buttons) {
            SCOPED_TRACE(b->name());
            const size_t before = opened.size();
            fingers().tap(pill(b).center());
            step(2);
            stepSeconds(0.7);
            ASSERT_EQ(opened.size(), before + 1);
        }
        fingers().tap(close.center());
        step(2);
        stepSeconds(0.6);
        EXPECT_EQ(findObjectOfType<ParentInterface>(), nullptr);
        EXPECT_EQ(lock(), nullptr);
    }
}

// The sizes of phones, tablets and desktops the page was tried on, from 4:3 to 2.22:1.
INSTANTIATE_TEST_SUITE_P(Screens, ParentsLayoutTest,
                         ::testing::Values(Screen{1024, 768}, Screen{1280, 720}, Screen{1920, 1080}, Screen{2400, 1080},
                                           Screen{640, 360}),
                         [](const auto& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST_F(ParentsTest, TheComplaintButtonOpensTheChineseContactPageBehindTheLock) {
    App::Overrides().exportType = ExportType::HuaWeiFree;
    App::Overrides().useKidLock = true;
    PrivacyView::SetConsent(true);
    language = LanguageType::Chinese;
    openPage();
    GameObject* complain = page->_ReportComplain.get();
    ASSERT_TRUE(complain && complain->activeInHierarchy());
    tap(complain);
    tap(complain);  // a second click during the wait does nothing
    stepSeconds(0.5);
    EXPECT_EQ(lock(), nullptr);
    stepSeconds(0.2);
    NumLockView* v = lock();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(findObjectsOfType<NumLockView>().size(), 1u);
    EXPECT_FALSE(page->Busy());
    ASSERT_TRUE(solveLock());
    EXPECT_EQ(opened, std::vector<std::string>{"http://www.dinotrek.example.cn/contact/"});
    EXPECT_EQ(lock(), nullptr);
}

TEST_F(ParentsTest, TheSubmitKeyAfterATapNeverOpensASecondPageOrLock) {
    App::Overrides().useKidLock = true;
    openPage();
    for (int i = 0; i < 2; ++i) {
        back(KeyCode::Return);  // the last pressed button is the parents' corner button
        stepSeconds(0.6);
    }
    EXPECT_EQ(findObjectsOfType<ParentInterface>().size(), 1u);
    tap(obj("Rate"));
    stepSeconds(0.7);
    ASSERT_NE(lock(), nullptr);
    for (int i = 0; i < 2; ++i) {
        back(KeyCode::Return);  // now the page's rate button
        stepSeconds(0.7);
    }
    EXPECT_EQ(findObjectsOfType<NumLockView>().size(), 1u);
    EXPECT_EQ(findObjectsOfType<ParentInterface>().size(), 1u);
}

TEST_F(ParentsTest, BackAfterAViewClosedItselfActsOnTheViewBelowThenOnTheScene) {
    App::Overrides().useKidLock = true;
    openPage();
    tap(obj("TermsOfUse"));
    stepSeconds(0.7);
    ASSERT_TRUE(solveLock());  // the passed lock has destroyed itself; its entry is still on the stack
    back();
    step();
    EXPECT_EQ(findObjectOfType<ParentInterface>(), nullptr) << "the page goes, not the gone lock's entry";

    tap(obj("ParentButton"));
    stepSeconds(0.6);
    tap(findObjectOfType<ParentInterface>()->_Close.get());
    stepSeconds(0.6);  // closed by its own button
    ASSERT_EQ(findObjectOfType<ParentInterface>(), nullptr);
    EXPECT_FALSE(engine->quitRequested());
    back();
    EXPECT_TRUE(engine->quitRequested()) << "straight to the title's back action";
}

class NumLockTest : public ParentsTest {
protected:
    void SetUp() override {
        ParentsTest::SetUp();
        start("title");
        view = App::GetMgrPrefab()->ShowNumLock([this] { ++passes; }, [this] { ++closes; });
        ASSERT_NE(view, nullptr);
        step();
        v = view->getComponent<NumLockView>();
        ASSERT_NE(v, nullptr);
    }
    std::set<int> shown() const {
        std::set<int> s;
        for (auto& l : v->_AnsNums) s.insert(std::stoi(l->text));
        return s;
    }
    GameObject* view = nullptr;
    NumLockView* v = nullptr;
    int passes = 0, closes = 0;
};

TEST_F(NumLockTest, AnswersAlwaysDifferLieInOneToNineAndHoldTheSum) {
    for (int i = 0; i < 300; ++i) {
        v->MakeQuestion();
        std::set<int> s = shown();
        ASSERT_EQ(s.size(), 3u);
        EXPECT_GE(*s.begin(), 1);
        EXPECT_LE(*s.rbegin(), 9);
        EXPECT_EQ(std::stoi(v->_AnsNums[v->RightIndex()]->text), v->AddendA() + v->AddendB());
        EXPECT_EQ(std::stoi(v->_AddNum1->text), v->AddendA());
        EXPECT_EQ(std::stoi(v->_AddNum2->text), v->AddendB());
    }
}

// A child who gets hold of the phone taps the lock's answers at random, each time the lock takes
// one, until it goes away. Over many openings that gets through about one time in nine (two
// sums of three answers), never one in three.
TEST_F(NumLockTest, RandomTapsOnTheAnswersRarelyGetThrough) {
    Random::seed(11);
    std::mt19937 child(5);
    const int openings = 180;
    for (int n = 0; n < openings; ++n) {
        SCOPED_TRACE(n);
        if (n > 0) {
            view = App::GetMgrPrefab()->ShowNumLock([this] { ++passes; }, [this] { ++closes; });
            ASSERT_NE(view, nullptr);
        }
        Weak<NumLockView> shown(view->getComponent<NumLockView>());
        for (int taps = 0; taps < 3 && runUntil([&] { return !shown || shown->Answering(); }, 1) && shown; ++taps)
            tap(shown->_Anses[std::uniform_int_distribution<int>(0, 2)(child)].get());
        ASSERT_TRUE(runUntil([&] { return !shown; }, 1)) << "every opening ends with the lock gone";
        ASSERT_EQ(passes + closes, n + 1);
    }
    EXPECT_LE(passes * 9, openings * 3 / 2) << passes << " of " << openings << " openings got through";
    EXPECT_GE(passes, 1) << "the lock can still be passed";
}

TEST_F(NumLockTest, TwoRightAnswersInARowRunTheActionOnce) {
    const Vec3 question = v->_QuePos->transform().localPosition();
    std::vector<Vec3> homes;
    for (auto& a : v->_Anses) homes.push_back(a->transform().localPosition());
    for (int sum = 1; sum <= 2; ++sum) {
        SCOPED_TRACE(sum);
        ASSERT_TRUE(v->Answering());
        EXPECT_EQ(v->Questions(), sum);
        const int right = v->RightIndex();
        GameObject* button = v->_Anses[right].get();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v->_Anses[i]->transform().localPosition(), homes[i])
                << "every sum starts with the answers in place";
        press(button);
        stepSeconds(0.6);
        EXPECT_EQ(v->Solved(), sum - 1) << "touching the right answer is not answering yet";
        release();
        EXPECT_EQ(v->Solved(), sum);
        // The answers take no finger while the right one flies to the question mark: neither a
        // tap nor a touch held on into the next sum.
        if (sum == 1)
            for (int finger = 1; finger <= 3; ++finger)
                fingers().touchDown(screenOf(v->_Anses[finger - 1].get()), finger);
        else
            tap(v->_Anses[(right + 1) % 3].get());
        stepSeconds(0.3);
        EXPECT_LT((button->transform().localPosition() - question).length(), 0.01f);
        EXPECT_FALSE(view->getComponent<Animator>()->isName("Shake"));
        EXPECT_EQ(passes, 0);
        if (sum == 1) {
            stepSeconds(0.2);
            for (int finger = 1; finger <= 3; ++finger) fingers().touchUp(finger);
            step();
            EXPECT_EQ(v->Solved(), 1);
            EXPECT_TRUE(v->Answering());
        }
    }
    EXPECT_TRUE(v->Passing());
    v->OnAnswerPress(v->_Anses[v->RightIndex()].get(), false);  // a second release does nothing
    stepSeconds(0.2);
    EXPECT_EQ(passes, 1);
    stepSeconds(0.1);
    EXPECT_EQ(lock(), nullptr);
    stepSeconds(1);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(closes, 0);
}

TEST_F(NumLockTest, AWrongAnswerShakesThenClosesWithoutPassing) {
    for (int rightFirst : {0, 1}) {
        SCOPED_TRACE(rightFirst ? "wrong on the second sum" : "wrong on the first sum");
        if (rightFirst) {
            tap(v->_Anses[v->RightIndex()].get());
            ASSERT_TRUE(runUntil([&] { return v->Answering(); }, 1));
        }
        const int right = v->RightIndex();
        press(v->_Anses[(right + 1 + rightFirst) % 3].get());
        EXPECT_TRUE(view->getComponent<Animator>()->isName("Shake"));
        release();
        press(v->_Anses[right].get());  // the right answer after a wrong one counts for nothing
        release();
        stepSeconds(0.35);
        ASSERT_NE(lock(), nullptr) << "the lock shakes before it goes";
        EXPECT_EQ(closes, 0);
        stepSeconds(0.15);
        EXPECT_EQ(lock(), nullptr);
        EXPECT_EQ(closes, 1);
        stepSeconds(1);
        EXPECT_EQ(passes, 0);
        EXPECT_EQ(closes, 1);
        closes = 0;
        view = App::GetMgrPrefab()->ShowNumLock([this] { ++passes; }, [this] { ++closes; });
        ASSERT_NE(view, nullptr);
        step();
        v = view->getComponent<NumLockView>();
    }
}

// Close answers until the pass action has run: between the two sums and while the last right
// answer flies; once the action ran, close does nothing more.
TEST_F(NumLockTest, CloseAnswersUntilTheActionRuns) {
    struct Case {
        const char* when;
        int rightAnswers;
        float wait;  // real seconds after the last release
        bool closed;
    } cases[] = {
        {"before any answer", 0, 0, true},
        {"between the sums", 1, 0.2f, true},
        {"while the last answer flies", 2, 0.3f, true},
        {"after the action ran", 2, 0.52f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        passes = closes = 0;
        for (int i = 0; i < c.rightAnswers; ++i) {
            ASSERT_TRUE(runUntil([&] { return v->Answering(); }, 1));
            tap(v->_Anses[v->RightIndex()].get());
        }
        stepSeconds(c.wait);
        tap(v->_Close.get());
        stepSeconds(1);
        EXPECT_EQ(lock(), nullptr);
        EXPECT_EQ(closes, c.closed ? 1 : 0);
        EXPECT_EQ(passes, c.closed ? 0 : 1);
        view = App::GetMgrPrefab()->ShowNumLock([this] { ++passes; }, [this] { ++closes; });
        ASSERT_NE(view, nullptr);
        step();
        v = view->getComponent<NumLockView>();
    }
}

TEST_F(NumLockTest, CloseDismissesWithoutPassingAndEndsAnswering) {
    tap(v->_Close.get());
    GameObject* right = answer(v, true);
    v->OnAnswerPress(right, true);
    v->OnAnswerPress(right, false);
    stepSeconds(0.35);
    EXPECT_EQ(closes, 0);
    stepSeconds(0.1);
    EXPECT_EQ(closes, 1);
    stepSeconds(0.7);
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(lock(), nullptr);
}

// A second finger on an answer that is still growing from the first press grows it no further,
// and every answer ends at its own size.
TEST_F(NumLockTest, APressPulseNeverRatchetsTheAnswerUp) {
    GameObject* button = v->_Anses[v->RightIndex()].get();
    const float size = button->transform().localScale().x;
    fingers().touchDown(screenOf(button), 0);
    step(4);
    fingers().touchDown(screenOf(button), 1);
    float largest = 0;
    for (int i = 0; i < 30; ++i) {
        step();
        largest = std::max(largest, button->transform().localScale().x);
    }
    EXPECT_LE(largest, size * 1.2f + 1e-3f);
    EXPECT_NEAR(button->transform().localScale().x, size, 1e-3f);
}

TEST_F(NumLockTest, WorksWhileTheGameIsPaused) {
    Time::setTimeScale(0);
    ASSERT_TRUE(solveLock());
    EXPECT_EQ(passes, 1);
    Time::setTimeScale(1);
}

// The "?" slot of the lock: a light square whose orange border is broken into dashes along
// every side. `at` reads the picture at (u, v), both 0 to 1 from the bottom-left corner.
void expectDashedSlot(const std::function<Color(float, float)>& at, float pixels) {
    auto orange = [](const Color& c) { return c.r > 0.9f && c.b < 0.55f; };
    auto light = [](const Color& c) { return c.r > 0.9f && c.b > 0.7f; };
    EXPECT_TRUE(light(at(0.25f, 0.5f))) << "the slot's inside";
    EXPECT_TRUE(light(at(0.5f, 0.2f))) << "the slot's inside";
    // Along the straight middle of each side (the picture's border runs 6 of its 140 in from the
    // edge): dash, gap, dash, gap, dash.
    const float edge = 6.0f / 140;
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        std::string runs;
        for (float t = 34.0f / 140; t <= 106.0f / 140; t += 0.5f / pixels) {
            const float u = side == 0 ? t : side == 1 ? 1 - edge : side == 2 ? 1 - t : edge;
            const float v = side == 0 ? edge : side == 1 ? t : side == 2 ? 1 - edge : 1 - t;
            const Color c = at(u, v);
            const char k = orange(c) ? 'o' : light(c) ? '.' : '?';
            if (k != '?' && (runs.empty() || runs.back() != k)) runs += k;
        }
        EXPECT_EQ(runs, "o.o.o");
    }
}

TEST_F(ParentsTest, TheLocksSlotShowsADashedBorderAsDrawnAndAtEverySize) {
    drawFrames = true;
    start("title");
    ASSERT_NE(App::GetMgrPrefab()->ShowNumLock([] {}), nullptr);
    stepSeconds(0.8);  // popped up and at rest
    ASSERT_NE(lock(), nullptr);
    const Rect slot = screenRect(lock()->_QuePos.get());
    ASSERT_GT(slot.w, 40);
    const FrameImage frame = *RenderSystem::get()->lastFrame();
    expectDashedSlot(
        [&](float u, float v) {
            return frame.pixel(static_cast<int>(slot.x + u * slot.w), static_cast<int>(slot.y + v * slot.h));
        },
        slot.w);

    // The packaged rasteriser draws dashed strokes wrongly now and then (a solid block, a stray
    // line, dashes missing): no picture of the game may ask for one; dashes are shapes of their own.
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(DT_SOURCE_ASSETS))) {
        if (e.path().extension() != ".svg") continue;
        std::ifstream in(e.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("stroke-dasharray"), std::string::npos) << e.path();
    }

    // The picture itself, rasterised afresh at the sizes of phones, tablets and desktops, and
    // again at each: the same every time.
    const std::filesystem::path file = std::filesystem::path(DT_SOURCE_ASSETS) / "Resources/Atlases/menu/slot.svg";
    for (int size : {70, 93, 140, 149, 187, 210, 280}) {
        SCOPED_TRACE(size);
        std::vector<Color> firstPixels;
        for (int shot = 0; shot < 4; ++shot) {
            std::shared_ptr<Texture> t = Texture::fromFile(file, size, size);
            ASSERT_TRUE(t);
            auto at = [&](float u, float v) {
                return t->pixel(static_cast<int>(u * (size - 1)), static_cast<int>((1 - v) * (size - 1)));
            };
            expectDashedSlot(at, static_cast<float>(size));
            std::vector<Color> pixels;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) pixels.push_back(t->pixel(x, y));
            if (firstPixels.empty()) firstPixels = pixels;
            EXPECT_TRUE(pixels == firstPixels) << "drew differently at shot " << shot;
        }
    }
}

}  // namespace
