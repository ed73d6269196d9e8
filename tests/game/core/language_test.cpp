// The current language: device locale mapping, the supported-language mask and the English
// fall-back, for both language sources.
#include <gtest/gtest.h>

#include "engine/core/platform.h"
#include "engine/core/resources.h"
#include "game/core/app.h"
#include "game/core/mgr_language.h"
#include "tests/support/game_fixture.h"

using namespace dt;
using LT = MgrLanguage::LanguageType;

namespace {
int bit(LT t) { return 1 << static_cast<int>(t); }
}  // namespace

class LanguageTest : public dt::test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        App::Overrides().exportModel = ExportModel::Debug;  // keeps the log on
    }
    void TearDown() override {
        Platform::setPreferredLocaleSource({});
        GameTest::TearDown();
    }
    MgrLanguage* lang() { return App::GetMgrLanguage(); }
};

TEST(LocaleMapping, CodesToDeviceLanguages) {
    struct Case {
        const char* code;
        const char* name;
    };
    for (Case c : {Case{"zh_CN.UTF-8", "ChineseSimplified"}, Case{"zh_SG", "ChineseSimplified"},
                   Case{"zh-Hans", "ChineseSimplified"}, Case{"zh_TW", "ChineseTraditional"},
                   Case{"zh_HK.UTF-8", "ChineseTraditional"}, Case{"zh-Hant-TW", "ChineseTraditional"},
                   Case{"zh", "Chinese"}, Case{"it_IT@euro", "Italian"}, Case{"nb_NO", "Norwegian"},
                   Case{"EN_us", "English"}, Case{"xx_YY", "Unknown"}, Case{"", "Unknown"}})
        EXPECT_EQ(Platform::languageFromLocale(c.code), c.name) << c.code;
}

TEST_F(LanguageTest, DeviceLanguageComesFromOverrideThenPreferredLocales) {
    Platform::setSystemLanguageOverride(std::nullopt);
    Platform::setPreferredLocaleSource([] { return std::vector<std::string>{"xx", "zh_TW", "en"}; });
    EXPECT_EQ(Platform::systemLanguage(), "ChineseTraditional");  // first known one wins
    Platform::setSystemLanguageOverride("German");
    EXPECT_EQ(Platform::systemLanguage(), "German");
}

TEST_F(LanguageTest, SystemSourceFollowsTheDeviceWithinTheMask) {
    struct Case {
        const char* device;
        int mask;
        LT expected;
        bool fallBack;
    };
    for (Case c : {Case{"ChineseSimplified", bit(LT::Chinese) | bit(LT::English), LT::Chinese, false},
                   Case{"Italian", bit(LT::Itanlian), LT::Itanlian, false},
                   Case{"German", bit(LT::Chinese), LT::English, true},  // not supported
                   Case{"Unknown", ~0, LT::English, true},               // no entry
                   Case{"Malay", ~0, LT::English, true}}) {              // no device mapping
        Platform::setSystemLanguageOverride(c.device);
        lang()->type = MgrLanguage::LanguageSource::System;
        lang()->selectLanguage = c.mask;
        log->clear();
        EXPECT_EQ(lang()->CurrentLanguage(), c.expected) << c.device;
        EXPECT_EQ(lang()->languageType, c.expected) << c.device;
        EXPECT_EQ(log->contains(std::string("设置默认系统语音") + c.device), c.fallBack) << c.device;
    }
}

// The creation step reads the template's mask: the supported value names in value order, and
// one log line of their display names, each followed by a comma.
TEST_F(LanguageTest, CreationListsTheMasksLanguagesInValueOrder) {
    const int mask = bit(LT::Dutch) | bit(LT::English) | bit(LT::Chinese) | bit(LT::Japanese);
    auto t =
        Resources::templateFromText("Languages",
                                    R"({ "object": { "name": "MgrLanguage", "components": [ { "type": "MgrLanguage",
                                              "fields": { "selectLanguage": )" +
                                        std::to_string(mask) + " } } ] } }",
                                    "the test");
    ASSERT_TRUE(t);
    log->clear();
    GameObject* g = instantiate(*t);
    ASSERT_NE(g, nullptr);
    auto* m = g->getComponent<MgrLanguage>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->_CurrentSupportLanguageList, (std::vector<std::string>{"Chinese", "Japanese", "English", "Dutch"}));
    EXPECT_TRUE(log->contains("简体中文,日语,英语,荷兰语,"));
}

TEST_F(LanguageTest, PlayerSourceKeepsAChoiceOnlyWhileSupported) {
    lang()->type = MgrLanguage::LanguageSource::Player;
    lang()->selectLanguage = bit(LT::Japanese);
    lang()->SetLanguage(LT::Japanese);
    EXPECT_EQ(lang()->CurrentLanguage(), LT::Japanese);
    lang()->SetLanguage(static_cast<int>(LT::French));  // set without a test...
    EXPECT_EQ(lang()->languageType, LT::French);
    EXPECT_EQ(lang()->CurrentLanguage(), LT::English);  // ...the read applies the mask
    EXPECT_EQ(lang()->languageType, LT::English);       // even with English outside the mask
}

// A language chosen for the run holds in both build models; without one the Debug model starts
// from the template's choice, which the console then steps.
TEST_F(LanguageTest, TheRunsLanguageHoldsInEveryModel) {
    struct Case {
        ExportModel model;
        std::optional<std::string> chosen;
        LT expected;
    };
    for (Case c : {Case{ExportModel::Release, "English", LT::English}, Case{ExportModel::Debug, "English", LT::English},
                   Case{ExportModel::Debug, "ChineseSimplified", LT::Chinese},
                   Case{ExportModel::Debug, "German", LT::English},  // outside the build's languages
                   Case{ExportModel::Debug, std::nullopt, LT::Chinese}}) {
        SCOPED_TRACE(c.chosen.value_or("none"));
        App::Overrides().exportModel = c.model;
        Platform::setSystemLanguageOverride(c.chosen);
        ASSERT_NE(App::GetInstance(), nullptr);
        EXPECT_EQ(lang()->CurrentLanguage(), c.expected);
        destroyImmediate(App::GetInstance()->gameObject());
    }
}
