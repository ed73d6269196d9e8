// A real HTTP server on an ephemeral loopback port, serving on a thread of its own: the peer of
// the engine's web module and of the game's ad feeds in tests. Handlers run on the server's
// threads, so what they share with the test needs a lock or an atomic.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace dt::test {

class LoopbackServer : public httplib::Server {
public:
    // Binds 127.0.0.1 on a free port, starts serving and waits (up to 1 s of real time) until
    // the server runs. Sets no_proxy for 127.0.0.1, so a proxy set for the machine never sees
    // these requests. Returns the base address "http://127.0.0.1:<port>", or "" when it could
    // not bind or start. Add the routes first.
    std::string serve();
    // Stops serving and joins the thread; safe to call again, and called on destruction. Stop
    // the engine's web module first: its kept-alive connections would hold the server.
    void shutdown();
    ~LoopbackServer() override { shutdown(); }

    int port() const { return port_; }

private:
    std::thread thread_;
    int port_ = 0;
};

}  // namespace dt::test
