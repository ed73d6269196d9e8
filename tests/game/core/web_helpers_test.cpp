// The tool manager's text requests against a loopback server, and its whole-file read.
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/net/web.h"
#include "game/core/app.h"
#include "game/core/mgr_tool.h"
#include "tests/support/game_fixture.h"
#include "tests/support/loopback.h"

using namespace dt;
using namespace std::chrono_literals;

namespace {

// What a helper handed to its outcome: (error, reply).
struct Outcome {
    int calls = 0;
    std::optional<std::string> error, reply;
    MgrTool::WebOutcome record() {
        return [this](const std::optional<std::string>& e, const std::optional<std::string>& r) {
            ++calls;
            error = e;
            reply = r;
        };
    }
};

class WebHelpersTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        App::Overrides().exportModel = ExportModel::Debug;  // keeps the log on
        web = engine->addModule(std::make_unique<Web>());
        // GET: the raw target and the parameters as the server decoded them, "k=v;" each.
        server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            std::string params;
            for (const auto& [k, v] : req.params) params += k + "=" + v + ";";
            res.set_content(req.target + "|" + params, "text/plain");
        });
        // POST: the form fields in the order sent.
        server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "text/plain");
        });
        server.Post("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        server.Post("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        server.Post("/held", [this](const httplib::Request&, httplib::Response& res) {
            ++arrived;
            const auto giveUp = std::chrono::steady_clock::now() + 3s;
            while (!stopping && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(5ms);
            res.set_content("late", "text/plain");
        });
        base = server.serve();
        ASSERT_FALSE(base.empty()) << "the loopback server did not start";
        ASSERT_TRUE(App::CheckInstance());
        tool = App::GetMgrTool();
    }
    void TearDown() override {
        stopping = true;
        GameTest::TearDown();
        server.shutdown();
    }

    test::LoopbackServer server;
    std::string base;
    Web* web = nullptr;
    MgrTool* tool = nullptr;
    std::atomic<bool> stopping{false};
    std::atomic<int> arrived{0};
};

TEST(WebQueryAddress, PairsAreEncodedInOrderAndEachEndsWithAnAmpersand) {
    struct Case {
        std::optional<MgrTool::WebQuery> query;
        std::string address;
    };
    const Case cases[] = {
        {std::nullopt, "http://h/p"},
        {MgrTool::WebQuery{}, "http://h/p?"},
        {MgrTool::WebQuery{{"k", "v"}}, "http://h/p?k=v&"},
        {MgrTool::WebQuery{{"b", "2"}, {"a", "1"}}, "http://h/p?b=2&a=1&"},
        // Text that would add a parameter, end the query or start a fragment stays inside its pair.
        {MgrTool::WebQuery{{"a b", "x&y=z#f"}, {"名", "龙/?"}},
         "http://h/p?a%20b=x%26y%3Dz%23f&%E5%90%8D=%E9%BE%99%2F%3F&"},
    };
    for (const Case& c : cases) EXPECT_EQ(MgrTool::QueryAddress("http://h/p", c.query), c.address);
}

TEST(WebPostFormOutcome, RoutesErrorReplyAndMissingReply) {
    struct Case {
        std::optional<std::string> error, reply;
        std::vector<std::string> successes, errors;
    };
    const Case cases[] = {
        {"HTTP 500", std::nullopt, {}, {"HTTP 500"}},
        {std::nullopt, "ok", {"ok"}, {}},
        {std::nullopt, "", {""}, {}},
        {std::nullopt, std::nullopt, {}, {"服务器返回数据为空！"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> successes, errors;
        MgrTool::PostFormOutcome([&](const std::string& t) { successes.push_back(t); },
                                 [&](const std::string& t) { errors.push_back(t); })(c.error, c.reply);
        EXPECT_EQ(successes, c.successes);
        EXPECT_EQ(errors, c.errors);
        // Missing actions are skipped.
        MgrTool::PostFormOutcome({}, {})(c.error, c.reply);
    }
}

TEST_F(WebHelpersTest, GetSendsTheQueryTheServerDecodesBackToThePairs) {
    Outcome o;
    tool->startRoutine(
        MgrTool::GetRoutine(base + "/echo", MgrTool::WebQuery{{"k", "v"}, {"q", "a&b=c d"}}, o.record()));
    EXPECT_EQ(o.calls, 0);
    ASSERT_TRUE(waitUntil([&] { return o.calls > 0; }));
    EXPECT_EQ(o.calls, 1);
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.reply, "/echo?k=v&q=a%26b%3Dc%20d&|k=v;q=a&b=c d;");

    Outcome plain;
    tool->startRoutine(MgrTool::GetRoutine(base + "/echo", std::nullopt, plain.record()));
    ASSERT_TRUE(waitUntil([&] { return plain.calls > 0; }));
    EXPECT_EQ(plain.reply, "/echo|");
}

TEST_F(WebHelpersTest, PostFormRoutesRepliesAndErrorsToItsActions) {
    struct Case {
        std::string path;
        std::vector<std::string> successes, errors;
        bool logged;
    };
    const Case cases[] = {
        {"/form", {"name=dino&size=%E5%A4%A7%201"}, {}, false},
        {"/empty", {""}, {}, false},
        {"/fail", {}, {"HTTP 500"}, true},
    };
    for (const Case& c : cases) {
        log->clear();
        std::vector<std::string> successes, errors;
        tool->PostForm(
            base + c.path, {{"name", "dino"}, {"size", "大 1"}}, [&](const std::string& t) { successes.push_back(t); },
            [&](const std::string& t) { errors.push_back(t); });
        EXPECT_TRUE(successes.empty() && errors.empty()) << c.path << ": ran inside the call";
        ASSERT_TRUE(waitUntil([&] { return successes.size() + errors.size() > 0; })) << c.path;
        step(3);
        EXPECT_EQ(successes, c.successes) << c.path;
        EXPECT_EQ(errors, c.errors) << c.path;
        EXPECT_EQ(log->contains(base + c.path + ": HTTP 500"), c.logged) << c.path;
    }
}

TEST_F(WebHelpersTest, TextPostOnlyLogsItsError) {
    std::vector<std::string> got;
    tool->startRoutine(
        MgrTool::PostFormTextRoutine(base + "/fail", {{"a", "1"}}, [&](const std::string& t) { got.push_back(t); }));
    tool->startRoutine(
        MgrTool::PostFormTextRoutine(base + "/form", {{"a", "1"}}, [&](const std::string& t) { got.push_back(t); }));
    ASSERT_TRUE(waitUntil([&] { return log->contains(base + "/fail: HTTP 500") && !got.empty(); }));
    step(3);
    EXPECT_EQ(got, std::vector<std::string>{"a=1"});
}

TEST_F(WebHelpersTest, AnEndedRoutineCancelsItsTransferAndNeverCallsBack) {
    // Stopped by the scene-change reset, and ended with the component it runs on.
    Outcome reset, owned;
    tool->startRoutine(MgrTool::PostFormRoutine(base + "/held", {}, reset.record()));
    GameObject* holder = GameObject::create("holder");
    auto* owner = holder->addComponent<MgrTool>();
    owner->startRoutine(MgrTool::PostFormRoutine(base + "/held", {}, owned.record()));
    ASSERT_TRUE(waitUntil([&] { return arrived == 2; }));

    tool->ResetAll();
    destroyImmediate(holder);
    step(2);  // the dropped routines let go of their requests; the next poll ends the transfers
    EXPECT_EQ(web->runningCount() + web->waitingCount(), 0u);
    stopping = true;  // let the server answer; nobody is listening any more
    step(10);
    EXPECT_EQ(reset.calls, 0);
    EXPECT_EQ(owned.calls, 0);
}

class NoWebTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        App::Overrides().exportModel = ExportModel::Debug;
    }
};

TEST_F(NoWebTest, WithoutAWebModuleTheOutcomeIsAnErrorOnALaterFrame) {
    Outcome o;
    ASSERT_TRUE(App::CheckInstance());
    App::GetMgrTool()->startRoutine(MgrTool::GetRoutine("http://127.0.0.1:9/x", std::nullopt, o.record()));
    EXPECT_EQ(o.calls, 0);
    step();
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.error, "no web module");
    EXPECT_FALSE(o.reply);
    EXPECT_TRUE(log->contains("http://127.0.0.1:9/x: no web module"));
}

TEST_F(WebHelpersTest, ReadFileBytesReturnsTheWholeFileOrNothing) {
    const auto dir = test::freshDir("read-bytes");
    const std::string bytes(
        "\x00\x01\xff"
        "dino\n\x00",
        9);
    std::ofstream(dir / "some.bin", std::ios::binary) << bytes;
    std::ofstream(dir / "empty.bin", std::ios::binary).flush();
    struct Case {
        std::string file;
        std::optional<std::string> content;
        std::string countLine;
    };
    const Case cases[] = {
        {"some.bin", bytes, "9 bytes read"},
        {"empty.bin", std::string(), "0 bytes read"},
        {"missing.bin", std::nullopt, ""},
        {"", std::nullopt, ""},  // the folder itself
    };
    for (const Case& c : cases) {
        log->clear();
        const std::string path = (dir / c.file).string();
        auto got = MgrTool::ReadFileBytes(path);
        EXPECT_TRUE(log->contains(" texture path:   " + path)) << path;
        if (c.content) {
            ASSERT_TRUE(got) << path;
            EXPECT_EQ(std::string(got->begin(), got->end()), *c.content);
            EXPECT_TRUE(log->contains(c.countLine)) << path;
            EXPECT_TRUE(log->texts(LogLevel::Warning).empty()) << path;
        } else {
            EXPECT_FALSE(got) << path;
            EXPECT_EQ(log->texts(LogLevel::Warning),
                      std::vector<std::string>{"MgrTool.ReadFileBytes: cannot read " + path});
        }
    }
}

}  // namespace
