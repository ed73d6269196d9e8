/*
 * Binds the port before the thread starts listening, so the address is known as soon as the server
 * runs.
 */
#include "tests/support/loopback.h"

#include <chrono>
#include <cstdlib>

namespace dt::test {

std::string LoopbackServer::serve() {
    ::setenv("no_proxy", "127.0.0.1", 1);
    port_ = bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return "";
    thread_ = std::thread([this] { listen_after_bind(); });
    // At most 500 sleeps of 2 ms, which makes the 1 s limit.
    for (int i = 0; i < 500 && !is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!is_running()) return "";
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::shutdown() {
    stop();
    // Not joinable before serve or after an earlier shutdown, so further calls skip the join.
    if (thread_.joinable()) thread_.join();
}

}  // namespace dt::test
