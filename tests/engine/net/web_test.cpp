/*
 * Sends real requests from the web module to an HTTP server on loopback and checks how they end:
 * reply, error, timeout or cancellation. A request is queued by the call and moves on only as
 * frames poll the module, so a test sends, waits for the request to be done, then reads the
 * outcome from the shared handle. The server's handlers run on threads of their own and meet the
 * test through atomics, a mutex, or locals read once the request has ended. The last tests need no
 * server and check the static helpers.
 */
#include "engine/net/web.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/loopback.h"

using namespace dt;
using namespace std::chrono_literals;

namespace {

// A real HTTP server on an ephemeral loopback port; each test adds the replies it needs.
class WebTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        web = engine->addModule(std::make_unique<Web>());
        server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello 恐龙", "text/plain; charset=utf-8");
        });
        // Routes may still be added after the server has started: the tests register theirs with
        // the server already running. An empty address means that it did not start, and the fatal
        // assertion then keeps the test body from running.
        base = server.serve();
        ASSERT_FALSE(base.empty()) << "the loopback server did not start";
    }

    void TearDown() override {
        stopping = true;  // lets held handlers return so the server can stop
        // The engine first: its web module closes the kept-alive connections, which the
        // server would otherwise wait out before it stops.
        EngineTest::TearDown();
        server.shutdown();
    }

    // True means that the request ended, not that it succeeded: a cancelled or failed request is
    // done too, so callers check ok() or error() separately.
    bool finish(const std::shared_ptr<WebRequest>& r) {
        return waitUntil([&] { return r->isDone(); });
    }

    // A handler that holds its reply until `release` is set (or the test ends).
    httplib::Server::Handler heldReply(const char* body) {
        // Captures the bare pointer, so `body` must outlive the handler; the callers pass string
        // literals.
        return [this, body](const httplib::Request&, httplib::Response& res) {
            // Counted before the wait, so a test that sees the count rise knows that a transfer is
            // in progress with its reply still held back.
            ++arrived;
            // The limit frees the server thread even when a test fails before it sets `release`. A
            // test that relies on the reply being held must finish that part within 3 s.
            const auto giveUp = std::chrono::steady_clock::now() + 3s;
            while (!release && !stopping && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(5ms);
            res.set_content(body, "text/plain");
        };
    }

    test::LoopbackServer server;
    std::string base;
    Web* web = nullptr;
    // Atomic because the test thread and the server's handler threads share these three without a
    // lock.
    std::atomic<bool> stopping{false};
    std::atomic<bool> release{false};
    std::atomic<int> arrived{0};
};

TEST_F(WebTest, GetReturnsTextBytesAndStatusAndRunsTheCallbackOnce) {
    // The length is given because the data starts with a zero byte: built from the pointer alone,
    // the string would be empty and the comparison would prove nothing.
    const std::string binary("\x00\x01\xFF\xFEpng\x00", 8);
    server.Get("/bytes", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(binary, "application/octet-stream");
    });

    int calls = 0;
    auto text = web->get(base + "/text", nullptr, [&](WebRequest& r) {
        ++calls;
        EXPECT_TRUE(r.isDone());
    });
    auto bytes = web->get(base + "/bytes", nullptr);
    EXPECT_FALSE(text->isDone());  // nothing happens inside the call
    ASSERT_TRUE(finish(text));
    ASSERT_TRUE(finish(bytes));
    // Extra frames after both requests are done, so that a callback wrongly run a second time
    // would show in `calls`.
    step(5);

    EXPECT_TRUE(text->ok()) << text->error();
    EXPECT_EQ(text->text(), "hello 恐龙");
    EXPECT_EQ(text->status(), 200);
    EXPECT_EQ(text->progress(), 1.0f);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(bytes->ok()) << bytes->error();
    EXPECT_EQ(std::string(bytes->bytes().begin(), bytes->bytes().end()), binary);
    EXPECT_EQ(web->runningCount() + web->waitingCount(), 0u);
}

TEST_F(WebTest, PostsFormFieldsEscaped) {
    // Written on a server thread and read here only after the request is done, when the handler
    // has already filled them in.
    std::string seenType, seenBody;
    server.Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
        seenType = req.get_header_value("Content-Type");
        seenBody = req.body;
        res.set_content(
            req.get_param_value("name") + "|" + req.get_param_value("note") + "|" + req.get_param_value("empty"),
            "text/plain");
    });
    // The second value holds the characters that carry meaning in a form body: unescaped,
    // `a&b=c+d%` would be split at the `&` and its `+` read as a space. The empty value checks
    // that a field without text does no harm.
    auto r = web->postForm(base + "/form", {{"name", "Dino 恐龙"}, {"note", "a&b=c+d%"}, {"empty", ""}}, nullptr);
    ASSERT_TRUE(finish(r));
    ASSERT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(seenType, "application/x-www-form-urlencoded");
    EXPECT_EQ(r->text(), "Dino 恐龙|a&b=c+d%|");
    // Looks at the raw body, since the parameters above were already decoded by the server. Either
    // form of an escaped space, `%20` or `+`, passes.
    EXPECT_EQ(seenBody.find(' '), std::string::npos) << seenBody;
}

TEST_F(WebTest, StatusOutside2xxIsAnErrorThatKeepsTheBody) {
    for (int code : {404, 500, 301}) {
        // `code` is captured by value because the handler runs long after this loop variable is
        // gone.
        server.Get("/status/" + std::to_string(code), [code](const httplib::Request&, httplib::Response& res) {
            res.status = code;  // a 301 without Location cannot be followed
            res.set_content("nope", "text/plain");
        });
    }
    for (int code : {404, 500, 301}) {
        SCOPED_TRACE(code);
        bool called = false;
        auto r = web->get(base + "/status/" + std::to_string(code), nullptr, [&](WebRequest&) { called = true; });
        ASSERT_TRUE(finish(r));
        // One more frame, so the check of `called` does not depend on the callback running in the
        // very frame that marked the request done.
        step();
        EXPECT_FALSE(r->ok());
        EXPECT_EQ(r->status(), code);
        EXPECT_EQ(r->error(), "HTTP " + std::to_string(code));
        EXPECT_EQ(r->text(), "nope");
        EXPECT_TRUE(called);  // errors are outcomes too
    }
}

TEST_F(WebTest, FollowsRedirectsToHttpButNotToFilesOrForever) {
    const auto secret = dataDir / "secret.txt";
    ASSERT_TRUE(Files::writeAtomic(secret, std::string("local secret")));
    server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    server.Get("/to-file",
               [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("file://" + secret.string()); });
    server.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });

    auto moved = web->get(base + "/moved", nullptr);
    WebRequestDef toFile;
    toFile.url = base + "/to-file";
    toFile.allowLocalFile = true;  // even a request that may read files is never redirected to one
    auto file = web->send(toFile, nullptr);
    // This address redirects to itself, so the request can end only through a limit on redirects
    // or on time, and must then count as failed.
    auto loop = web->get(base + "/loop", nullptr);
    ASSERT_TRUE(finish(moved) && finish(file) && finish(loop));

    EXPECT_TRUE(moved->ok()) << moved->error();
    EXPECT_EQ(moved->text(), "hello 恐龙");
    EXPECT_FALSE(file->ok());
    // Failing is not enough: none of the file's text may reach the caller.
    EXPECT_EQ(file->text(), "");
    EXPECT_FALSE(loop->ok());
}

TEST_F(WebTest, FileAddressesNeedTheRequestsPermission) {
    const auto path = dataDir / "AD" / "AdConfig.json";
    ASSERT_TRUE(Files::writeAtomic(path, std::string("{\"Type\":1}")));
    const std::string url = "file://" + path.string();

    auto refused = web->get(url, nullptr);
    WebRequestDef local;
    local.url = url;
    local.allowLocalFile = true;
    auto allowed = web->send(local, nullptr);
    // Reuses the definition after it was sent. The earlier request must keep its own address, or
    // `allowed` would look for the missing file too.
    local.url = "file://" + (dataDir / "missing.json").string();
    auto missing = web->send(local, nullptr);
    ASSERT_TRUE(finish(refused) && finish(allowed) && finish(missing));

    EXPECT_FALSE(refused->ok());
    EXPECT_EQ(refused->text(), "");
    EXPECT_TRUE(allowed->ok()) << allowed->error();
    EXPECT_EQ(allowed->text(), "{\"Type\":1}");
    // Reading a file involves no HTTP reply, so the status stays 0 and success cannot be judged by
    // a 2xx code alone.
    EXPECT_EQ(allowed->status(), 0);
    EXPECT_FALSE(missing->ok());
}

TEST_F(WebTest, RepliesOverTheSizeCapFailWithoutData) {
    const std::string big(4096, 'x');
    server.Get("/big", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
    // Chunked: no length announced, so only counting the bytes catches it.
    server.Get("/big-chunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
            // Eight chunks of 1024 bytes: three make 3072 and are within the cap, the fourth
            // brings 4096 and passes 4095.
            for (int i = 0; i < 8; ++i) sink.write(big.data(), 1024);
            sink.done();
            return true;
        });
    });
    const auto path = dataDir / "big.bin";
    ASSERT_TRUE(Files::writeAtomic(path, big));

    // One byte less than the 4096-byte body, the smallest possible excess.
    web->settings().maxReplyBytes = 4095;
    auto sized = web->get(base + "/big", nullptr);
    auto chunked = web->get(base + "/big-chunked", nullptr);
    WebRequestDef file;
    file.url = "file://" + path.string();
    file.allowLocalFile = true;
    auto local = web->send(file, nullptr);
    WebRequestDef roomy;  // the request's own cap wins over the module's
    roomy.url = base + "/big";
    // Exactly the size of the body: a reply that reaches the cap without passing it is accepted.
    roomy.maxReplyBytes = 4096;
    auto fits = web->send(roomy, nullptr);
    ASSERT_TRUE(finish(sized) && finish(chunked) && finish(local) && finish(fits));

    // The announced length, the chunked reply and the local file must all give the same error, and
    // what had arrived before the cap was hit must not be left in the text.
    for (const auto& r : {sized, chunked, local}) {
        SCOPED_TRACE(r->url());
        EXPECT_FALSE(r->ok());
        EXPECT_EQ(r->error(), "reply larger than 4095 bytes");
        EXPECT_TRUE(r->text().empty());
    }
    EXPECT_TRUE(fits->ok()) << fits->error();
    EXPECT_EQ(fits->text().size(), 4096u);
}

TEST_F(WebTest, StalledReplyEndsAtTheTotalTimeout) {
    server.Get("/stall", heldReply("late"));
    // Well below the 3 s for which the handler holds its reply, so the timeout has to come first.
    // It is set before the request is sent.
    web->settings().totalTimeout = 0.5;
    bool called = false;
    auto r = web->get(base + "/stall", nullptr, [&](WebRequest&) { called = true; });
    ASSERT_TRUE(finish(r));
    EXPECT_FALSE(r->ok());
    EXPECT_NE(r->error().find("timed out"), std::string::npos) << r->error();
    EXPECT_TRUE(called);
}

TEST_F(WebTest, DestroyedOwnerCancelsTheTransferAndItsCallback) {
    server.Get("/held", heldReply("too late"));
    GameObject* owner = GameObject::create("owner");
    bool called = false;
    auto r = web->get(base + "/held", Weak<Object>(owner), [&](WebRequest&) { called = true; });
    // Waits until the server has the request, so that the owner is destroyed during a running
    // transfer and not while the request is still queued.
    ASSERT_TRUE(waitUntil([&] { return arrived == 1; }));

    destroy(owner);  // takes effect at the end of the frame; the next poll cancels
    step(2);
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->cancelled());
    EXPECT_EQ(r->error(), "cancelled");
    EXPECT_EQ(web->runningCount(), 0u);

    release = true;
    // The handler looks at `release` about every 5 ms, so 50 ms gives it time to send the late
    // reply. The frames that follow would deliver it if the transfer were still alive.
    std::this_thread::sleep_for(50ms);
    step(10);
    EXPECT_FALSE(called);
    EXPECT_EQ(r->text(), "");
}

TEST_F(WebTest, CancelAndModuleDestructionEndRequestsSilently) {
    server.Get("/held", heldReply("x"));
    bool called = false;
    auto cancelled = web->get(base + "/held", nullptr, [&](WebRequest&) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return arrived == 1; }));
    cancelled->cancel();
    step();
    EXPECT_EQ(web->runningCount(), 0u);

    // A module of its own, so that the test can destroy it mid-transfer.
    auto own = std::make_unique<Web>();
    // Both are queued before the cap is lowered to 1. That is early enough, because nothing starts
    // until the module is polled: then one request runs and the other waits.
    auto running = own->get(base + "/held", nullptr, [&](WebRequest&) { called = true; });
    auto waiting = own->get(base + "/held", nullptr, [&](WebRequest&) { called = true; });
    own->settings().maxConcurrent = 1;
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The cancelled request already counted as 1, so 2 means that this module's first transfer has
    // reached the server.
    while (arrived < 2 && std::chrono::steady_clock::now() < end) {
        // This module was never added to the engine, so no frame polls it and the test has to.
        own->pollInput();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(arrived, 2);
    EXPECT_EQ(own->waitingCount(), 1u);
    // Destroys the module with one request running and one waiting. Both handles stay valid, since
    // the test shares their ownership, and must read as cancelled.
    own.reset();

    release = true;
    step(5);
    EXPECT_FALSE(called);
    for (const auto& r : {cancelled, running, waiting}) {
        EXPECT_TRUE(r->isDone());
        EXPECT_EQ(r->error(), "cancelled");
    }
}

TEST_F(WebTest, WaitingRequestsStartByPriorityWithinTheCap) {
    std::mutex m;
    std::vector<std::string> order;
    server.Get(R"(/p/(\w+))", [&](const httplib::Request& req, httplib::Response& res) {
        // Handlers may run on different server threads, so the list is guarded here and where the
        // test reads it.
        std::lock_guard lock(m);
        order.push_back(req.matches[1]);
        res.set_content("ok", "text/plain");
    });
    // With one transfer at a time, the order in which requests reach the server is the order in
    // which the module started them.
    web->settings().maxConcurrent = 1;
    std::vector<std::shared_ptr<WebRequest>> all;
    for (auto [name, priority] : {std::pair{"low1", 0}, {"high", 5}, {"low2", 0}, {"mid", 2}}) {
        WebRequestDef d;
        d.url = base + "/p/" + name;
        d.priority = priority;
        all.push_back(web->send(d, nullptr));
    }
    for (auto& r : all) ASSERT_TRUE(finish(r));
    std::lock_guard lock(m);
    // `low1` was sent first but does not start first, as all four are queued before a frame runs.
    // Priorities 5 and 2 go ahead, then the two with 0 in the order they were sent.
    EXPECT_EQ(order, (std::vector<std::string>{"high", "mid", "low1", "low2"}));
}

class Fetcher : public Component {
public:
    std::string got;
    int resumed = 0;
    // Static, with a weak reference, because the component may be destroyed while the routine is
    // suspended. `url` is taken by value: the caller passes a temporary, and a reference would
    // dangle once the routine resumes.
    static Routine fetch(Weak<Fetcher> self, std::string url) {
        // The component is also the request's owner, so destroying it cancels the transfer.
        auto req = Web::instance()->get(url, self);
        co_await req;
        // Looked up again after the wait; a pointer taken before it could be stale by now.
        if (Fetcher* f = self.get()) {
            ++f->resumed;
            f->got = req->ok() ? req->text() : "error: " + req->error();
        }
    }
};

TEST_F(WebTest, RoutineAwaitsARequest) {
    ASSERT_EQ(Web::instance(), web);
    auto* f = GameObject::create("fetcher")->addComponent<Fetcher>();
    f->startRoutine(Fetcher::fetch(f, base + "/text"));
    ASSERT_TRUE(waitUntil([&] { return f->resumed > 0; }));
    // Further frames would reveal a routine resumed twice for one request.
    step(3);
    EXPECT_EQ(f->resumed, 1);
    EXPECT_EQ(f->got, "hello 恐龙");
}

TEST(WebHelpers, EscapeAndUnescape) {
    struct Case {
        std::string plain, escaped;
    };
    // Each row is checked in both directions. Escaping works on bytes: the two Chinese characters
    // take three UTF-8 bytes each and so give six escapes.
    const Case cases[] = {{"", ""},
                          {"AZaz09-._~", "AZaz09-._~"},
                          {"a b&c=d+e/f?g#h%", "a%20b%26c%3Dd%2Be%2Ff%3Fg%23h%25"},
                          {"恐龙", "%E6%81%90%E9%BE%99"},
                          {std::string(1, '\0'), "%00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(Web::escape(c.plain), c.escaped);
        EXPECT_EQ(Web::unescape(c.escaped), c.plain);
    }
    // Lower-case hex decodes; malformed escapes and '+' stay as they are.
    const std::pair<const char*, const char*> raw[] = {{"%e6%81%90", "恐"}, {"%", "%"},       {"%4", "%4"},
                                                       {"%G0", "%G0"},      {"100%", "100%"}, {"%%41", "%A"},
                                                       {"a+b", "a+b"}};
    // Decoding only, as escaping these results would not give the input back. In `%%41` the first
    // `%` is not followed by two hex digits and stays, then `%41` becomes `A`, which gives `%A`.
    for (auto [in, out] : raw) EXPECT_EQ(Web::unescape(in), out) << in;
}

TEST(WebHelpers, ReachableCanBeForced) {
    Web::forceReachable(false);
    EXPECT_FALSE(Web::reachable());
    Web::forceReachable(true);
    EXPECT_TRUE(Web::reachable());
    // The forced answer is static and would outlast this test, so it is taken back here.
    Web::forceReachable(std::nullopt);
    Web::reachable();  // the interface check itself must not crash; its answer depends on the host
}

}  // namespace
