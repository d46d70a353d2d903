#pragma once
// A small HTTP server for the network tests, on 127.0.0.1 only: each path answers with a
// handler, and handlers for hostile servers (endless body, trickle, silence) are at hand. Every
// connection ends when the server is destroyed.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumivale::test {

class HttpConnection {
  public:
    HttpConnection(int fd, std::string head, const std::atomic<bool>& stopping)
        : fd_(fd), head_(std::move(head)), stopping_(stopping) {}
    const std::string& Head() const { return head_; }
    // False once the peer is gone or the server stops.
    bool Send(std::string_view bytes);
    bool Stopping() const { return stopping_; }
    // Waits (while the server runs) until the peer closes the connection.
    void WaitUntilClosed();

  private:
    int fd_;
    std::string head_;
    const std::atomic<bool>& stopping_;
};

using HttpHandler = std::function<void(HttpConnection&)>;

// A 200 answer with the body.
HttpHandler Body(std::string body, std::string contentType = "application/xml");
HttpHandler Redirect(std::string location, int status = 302);
// A 200 answer whose body never ends (no length given).
HttpHandler EndlessBody();
// A 200 answer that sends one byte every `intervalMs` and never ends.
HttpHandler Trickle(int intervalMs);
// Reads the request and never answers.
HttpHandler Silence();

class TestHttpServer {
  public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Paths without a handler answer 404.
    void Route(const std::string& path, HttpHandler handler);
    std::string Url(const std::string& path) const;
    int Port() const { return port_; }
    // The request heads seen so far.
    std::vector<std::string> Requests() const;
    // Stops answering new connections (they are refused) while keeping the object.
    void Stop();

  private:
    void AcceptLoop();
    void Serve(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    std::map<std::string, HttpHandler> routes_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace lumivale::test
