// Name look-ups that never return, through the real web module and the system's own resolver.
//
// The test runs this test binary again in a private mount namespace, where /etc/resolv.conf
// names a loopback name server that reads every query and never answers (the "Wi-Fi without
// internet" of a phone, on a desktop). Without root, or where the namespace or the bind mount
// is refused, the test is skipped with the reason.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/web.h"
#include "tests/support/engine_fixture.h"

extern char** environ;

using namespace dt;
using namespace std::chrono_literals;

namespace {

// Set in the second run: the inherited socket of the silent name server, and its address.
constexpr const char* kServerFd = "DT_TEST_SILENT_DNS_FD";
constexpr const char* kServerAddress = "DT_TEST_SILENT_DNS_ADDRESS";
constexpr int kSkipStatus = 77;
// A host that only the name server could know; nothing else answers for it.
constexpr const char* kHost = "ads.hang.dinotrek.test";

// The outcome of the second run.
struct SecondRun {
    std::string skipped;  // why it could not run; empty when it ran
    int status = -1;
    std::string output;
};

SecondRun skip(std::string why) { return {std::move(why), -1, {}}; }

// Runs `test` of this binary in a private mount namespace whose resolv.conf names a silent
// name server on a loopback address of port 53. Bounded: a run past two minutes is killed.
SecondRun runWithSilentNameServer(const std::string& test) {
    if (::geteuid() != 0) return skip("a private mount namespace and a name server on port 53 need root");
    // An address of this process alone, so that parallel runs never share a server.
    const unsigned pid = static_cast<unsigned>(::getpid());
    const std::string address = "127.53." + std::to_string((pid >> 8) & 255) + "." + std::to_string((pid & 255) | 1);
    const int server = ::socket(AF_INET, SOCK_DGRAM, 0);  // inherited by the second run
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        const std::string why = std::strerror(errno);
        if (server >= 0) ::close(server);
        return skip("cannot bind a name server at " + address + ":53: " + why);
    }
    // The longest wait glibc allows for an answer, and one try: every look-up hangs for 30 s.
    const auto conf = test::freshDir("resolv") / "resolv.conf";
    std::ofstream(conf) << "nameserver " << address << "\noptions timeout:30 attempts:1\n";

    char exe[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        ::close(server);
        return skip("cannot find this test binary");
    }
    const std::string filter = "--gtest_filter=" + test;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        const std::string name = var.substr(0, var.find('='));
        // A proxy would do the look-up instead of the resolver under test.
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.ends_with("_proxy")) continue;
        env.push_back(var);
    }
    env.push_back(std::string(kServerFd) + "=" + std::to_string(server));
    env.push_back(std::string(kServerAddress) + "=" + address);
    std::vector<char*> envp, argv = {exe, const_cast<char*>(filter.c_str()), nullptr};
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string confPath = conf.string();

    int out[2];
    if (::pipe(out) != 0) {
        ::close(server);
        return skip("cannot make a pipe");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here to exec.
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        auto refuse = [](const char* what) {
            [[maybe_unused]] const ssize_t w = ::write(2, what, std::strlen(what));
            ::_exit(kSkipStatus);
        };
        if (::unshare(CLONE_NEWNS) != 0) refuse("a private mount namespace is refused");
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) refuse("mounts cannot be made private");
        if (::mount(confPath.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            refuse("/etc/resolv.conf cannot be replaced by a bind mount");
        ::execve(exe, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(server);
    SecondRun run;
    if (child < 0) {
        ::close(out[0]);
        return skip("cannot fork");
    }
    const auto giveUp = std::chrono::steady_clock::now() + 120s;
    char buf[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(child, SIGKILL);
            run.output += "\n[killed after 120 s]";
            break;
        }
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t got = ::read(out[0], buf, sizeof buf);
        if (got <= 0) break;
        run.output.append(buf, static_cast<size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (run.status == kSkipStatus) run.skipped = run.output;
    return run;
}

class HangingResolverTest : public test::EngineTest {
protected:
    // The run inside the namespace does the test's work; the first run only starts it there.
    static bool inside() { return std::getenv(kServerFd) != nullptr; }
    void runInside() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        SecondRun run = runWithSilentNameServer(std::string(info->test_suite_name()) + "." + info->name());
        if (run.skipped.empty() && run.status == 0 && run.output.find("[  SKIPPED ] 1 test") != std::string::npos) {
            const size_t at = run.output.find("Skipped\n");
            run.skipped =
                at == std::string::npos ? "skipped" : run.output.substr(at + 8, run.output.find('\n', at + 8) - at - 8);
        }
        if (!run.skipped.empty()) GTEST_SKIP() << "no resolver that hangs: " << run.skipped;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    }

    void SetUp() override {
        EngineTest::SetUp();
        if (!std::getenv(kServerFd)) return;
        server = std::atoi(std::getenv(kServerFd));
        std::stringstream conf;
        conf << std::ifstream("/etc/resolv.conf").rdbuf();
        ASSERT_NE(conf.str().find(std::string("nameserver ") + std::getenv(kServerAddress)), std::string::npos)
            << "not the silent name server's resolv.conf:\n"
            << conf.str();
        // Whether the system's resolver asks that name server at all (a resolver service such as
        // nscd would ask its own): a look-up of our own, left hanging.
        std::thread([] {
            addrinfo* found = nullptr;
            if (::getaddrinfo("probe.hang.dinotrek.test", "80", nullptr, &found) == 0) ::freeaddrinfo(found);
        }).detach();
        if (!queried("\005probe"))
            GTEST_SKIP() << "the system's resolver does not ask the name server in /etc/resolv.conf";
        web = engine->addModule(std::make_unique<Web>());
    }

    // One frame; records how long the call took.
    void frame() {
        slowest = std::max(slowest, timed([&] { step(); }));
    }

    template <class F> static std::chrono::duration<double> timed(F&& f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::steady_clock::now() - t0;
    }

    // Steps frames until a query naming `label` (length byte and text) reached the name server,
    // which reads every query and answers none.
    bool queried(std::string_view label) {
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < giveUp) {
            char q[512];
            const ssize_t n = ::recv(server, q, sizeof q, MSG_DONTWAIT);
            if (n > 0 && std::string_view(q, static_cast<size_t>(n)).find(label) != std::string_view::npos) return true;
            frame();
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    std::shared_ptr<WebRequest> request(Weak<Object> owner, std::optional<double> connectTimeout = std::nullopt) {
        WebRequestDef d;
        d.url = std::string("http://") + kHost + "/ad2/AdConfig.json";
        d.connectTimeout = connectTimeout.value_or(120.0);
        d.totalTimeout = 120.0;
        return web->send(d, owner, [this](WebRequest&) { ++callbacks; });
    }

    // A call that waited for the resolver would take 30 s; a frame of this empty engine takes
    // well under a millisecond. The bound only tells the two apart, on a loaded machine too.
    static constexpr std::chrono::duration<double> kBound = 1s;

    int server = -1;
    Web* web = nullptr;
    int callbacks = 0;
    std::chrono::duration<double> slowest{0};
};

TEST_F(HangingResolverTest, NoFrameWaitsForALookUpThatNeverReturns) {
    if (!inside()) return runInside();
    GameObject* owner = GameObject::create("owner");
    auto abandoned = request(Weak<Object>(owner));
    auto cancelled = request(nullptr);
    auto timedOut = request(nullptr, 0.3);
    auto kept = request(nullptr);
    ASSERT_TRUE(queried("\003ads")) << "no look-up of the web module reached the name server";
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FALSE(abandoned->isDone() || cancelled->isDone() || kept->isDone()) << "the look-up did not hang";

    // The owner goes, a request is cancelled, curl's own connect timeout ends another: each
    // while its look-up still waits.
    destroy(owner);
    cancelled->cancel();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(abandoned->cancelled());
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!timedOut->isDone() && std::chrono::steady_clock::now() < giveUp) {
        frame();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(timedOut->isDone());
    EXPECT_FALSE(timedOut->ok());
    EXPECT_EQ(callbacks, 1) << "only the timed-out request reports";
    EXPECT_FALSE(kept->isDone());
    EXPECT_LT(slowest.count(), kBound.count()) << "a frame waited for the resolver (seconds)";

    // Shutting down with transfers (and fresh ones) still resolving.
    for (int i = 0; i < 3; ++i) request(nullptr);
    frame();
    const auto shutdown = timed([&] { engine.reset(); });
    EXPECT_LT(shutdown.count(), kBound.count()) << "shutting down waited for the resolver (seconds)";
    EXPECT_TRUE(kept->cancelled());
    EXPECT_EQ(callbacks, 1);
}

}  // namespace
