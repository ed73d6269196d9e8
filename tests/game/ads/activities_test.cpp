// The seasonal activity list: the replies of the activity server.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/ads/mgr_activities.h"
#include "game/core/app.h"
#include "tests/support/ad_server.h"
#include "tests/support/game_fixture.h"

using namespace dt;

namespace {

// Hands replies straight to the manager's handler, so these tests need no server.
class ActivitiesTest : public test::GameTest {
protected:
    MgrActivities* manager() {
        App::Overrides().exportModel = ExportModel::Debug;  // keeps the log on
        App::CheckInstance();
        MgrActivities* m = App::GetMgrActivities();
        // A known entry in the list lets a test tell a list that was replaced or emptied from one
        // that was left alone.
        m->_Activities = {{ActivityType::Action_202301, "old", "old"}};
        return m;
    }
};

// Three outcomes are told apart: a reply with an array replaces the list, an error code empties
// it, and a reply that is blank, malformed or has no array leaves the old entries. In the first
// case the unknown name "Easter" is dropped and logged, while Action_202302 is kept although its
// start date is a number and its end date is absent; both become empty text.
TEST_F(ActivitiesTest, RepliesReplaceTheListOrLeaveItAsItWas) {
    using L = std::vector<ActivityInfo>;
    const L old{{ActivityType::Action_202301, "old", "old"}};
    struct Case {
        const char* reply;
        L expected;
        const char* logged;
    } cases[] = {
        {R"({"code":200,"data":[{"actionName":"Christmas_2022","startDate":"2022-12-01","expiringDate":"2022-12-31"},
                                {"actionName":"Easter","startDate":"a","expiringDate":"b"},
                                {"actionName":"Action_202302","startDate":1}]})",
         L{{ActivityType::Christmas_2022, "2022-12-01", "2022-12-31"}, {ActivityType::Action_202302, "", ""}},
         "Easter"},
        {R"({"code":200,"data":[]})", L{}, "活动列表为空！"},
        {R"({"code":500,"message":"maintenance"})", L{}, "maintenance"},
        {R"({"code":"200","data":[]})", L{}, ""},
        {"", old, "服务器返回数据为空"},
        {"{not json", old, "not a JSON object"},
        {R"({"code":200,"data":{"actionName":"Christmas_2022"}})", old, "no \"data\" array"},
    };
    MgrActivities* m = manager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The cases share one manager, so each starts again from the old list and an empty log;
        // otherwise an earlier case's line could satisfy a later check.
        m->_Activities = old;
        log->clear();
        m->OnActivitiesResponse(c.reply);
        EXPECT_EQ(m->GetActivities(), c.expected);
        EXPECT_TRUE(log->contains(c.logged));
    }
}

TEST_F(ActivitiesTest, RepliesAfterTheSplashFoundNothingAreIgnored) {
    MgrActivities* m = manager();
    m->_Activities.clear();
    // The finished flag together with an empty list makes the handler ignore what comes. The reply
    // is well formed and its name is known, so nothing in it explains the empty result.
    m->_isCheckActivitiesFinish = true;
    m->OnActivitiesResponse(R"({"code":200,"data":[{"actionName":"Christmas_2022"}]})");
    EXPECT_TRUE(m->GetActivities().empty());
}

TEST_F(ActivitiesTest, NoAddressSendsNothing) {
    MgrActivities* m = manager();
    // No address has been set, so the request ends with the log line about it, before the line
    // that would name the url.
    m->SendActivityRequest();
    EXPECT_TRUE(log->contains("苹果活动服务器地址为空！"));
    EXPECT_FALSE(log->contains("url:"));
}

// The request against a loopback activity server that records the form it receives.
class ActivityServerTest : public test::AdServerTest {
protected:
    // The route is registered before the base set-up runs, so it is in place before a request can
    // arrive.
    void SetUp() override {
        server.Post("/product-activity/getActivitiesById", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(formMutex);
            form = {req.get_param_value("productId"), req.get_param_value("platform")};
            res.set_content(
                R"({"code":200,"data":[{"actionName":"Action_202302","startDate":"s","expiringDate":"e"}]})",
                "application/json");
        });
        AdServerTest::SetUp();
    }
    // The handler runs on a server thread while the test body reads the form, so both sides take
    // this lock.
    std::mutex formMutex;
    std::pair<std::string, std::string> form;
};

TEST_F(ActivityServerTest, TheRequestPostsTheAppAndPlatformAndTakesTheReply) {
    data();
    MgrActivities* m = App::GetMgrActivities();
    m->_RequestUrl = base + "/product-activity/getActivitiesById";
    m->SendActivityRequest();
    // The wait ends when the list is no longer empty, so it must start out empty; that is why no
    // old entry is planted here. The reply travels through a real socket, hence the limit of 8
    // seconds.
    ASSERT_TRUE(waitUntil([&] { return !m->GetActivities().empty(); }, std::chrono::milliseconds(8000)));
    EXPECT_EQ(m->GetActivities(), (std::vector<ActivityInfo>{{ActivityType::Action_202302, "s", "e"}}));
    std::lock_guard lock(formMutex);
    // The platform is Chinese text and must come through the form encoding unchanged.
    EXPECT_EQ(form, (std::pair<std::string, std::string>{"101", "苹果"}));
}

}  // namespace
