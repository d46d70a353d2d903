/*
 * Serves canned HTTP answers on the loopback interface, so tests can play a well-behaved or a
 * hostile server. One thread accepts connections and starts a further thread for each, which reads
 * a single request head, records it, looks up the handler for its path and closes the socket once
 * the handler returns. Routes, recorded requests and the list of threads are shared under one
 * lock. The loops poll in 20 ms steps and look at a stop flag in between, because destruction
 * joins every thread.
 */
#include "net/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMaxHead = 64 * 1024;

// Each line in extra must bring its own CRLF, since the blank line that ends the head is added
// here. The close header matches Serve, which answers one request per connection.
std::string Header(int status, const std::string& reason, const std::string& extra) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extra +
           "Connection: close\r\n\r\n";
}

}  // namespace

bool HttpConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (stopping_) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        // Without MSG_NOSIGNAL, writing to a client that has hung up would raise SIGPIPE and by
        // default end the test process. A send may also take only part of the bytes, so the rest
        // goes round again.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void HttpConnection::WaitUntilClosed() {
    char buffer[4096];
    while (!stopping_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        // Whatever the client still sends is discarded; zero means it closed its side, a negative
        // value an error.
        if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
    }
}

HttpHandler Body(std::string body, std::string contentType) {
    return [body, contentType](HttpConnection& c) {
        c.Send(Header(200, "OK",
                      "Content-Type: " + contentType +
                          "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") +
               body);
    };
}

HttpHandler Redirect(std::string location, int status) {
    return [location, status](HttpConnection& c) {
        c.Send(Header(status, "Moved", "Location: " + location + "\r\nContent-Length: 0\r\n"));
    };
}

HttpHandler EndlessBody() {
    return [](HttpConnection& c) {
        // With no Content-Length the body lasts until the connection closes, so the client cannot
        // tell its size in advance.
        if (!c.Send(Header(200, "OK", "Content-Type: application/xml\r\n"))) return;
        std::string chunk = "<rss version=\"2.0\"><channel><title>";
        chunk.resize(64 * 1024, 'x');
        c.Send(chunk);
        chunk.assign(64 * 1024, 'x');
        while (c.Send(chunk)) {
        }
    };
}

HttpHandler Trickle(int intervalMs) {
    return [intervalMs](HttpConnection& c) {
        if (!c.Send(Header(200, "OK", "Content-Type: application/xml\r\n"))) return;
        // The pause is cut into 10 ms sleeps so that a stop is noticed early: an interval of 1000
        // is up to 100 sleeps.
        while (c.Send("x"))
            for (int waited = 0; waited < intervalMs && !c.Stopping(); waited += 10)
                std::this_thread::sleep_for(10ms);
    };
}

HttpHandler Silence() {
    return [](HttpConnection& c) { c.WaitUntilClosed(); };
}

TestHttpServer::TestHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reports for Url.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 64) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
    Stop();
    std::vector<std::thread> connections;
    {
        const std::lock_guard guard(lock_);
        // Serve takes the same lock, so joining while holding it could deadlock. Stop has already
        // joined the acceptor, so no thread can be added after the swap.
        connections.swap(connections_);
    }
    for (auto& t : connections) t.join();
}

void TestHttpServer::Stop() {
    if (stopping_.exchange(true)) return;
    acceptor_.join();
    ::close(listenFd_);
}

void TestHttpServer::Route(const std::string& path, HttpHandler handler) {
    const std::lock_guard guard(lock_);
    routes_[path] = std::move(handler);
}

std::string TestHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TestHttpServer::Requests() const {
    const std::lock_guard guard(lock_);
    return requests_;
}

void TestHttpServer::AcceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const std::lock_guard guard(lock_);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void TestHttpServer::Serve(int fd) {
    std::string head;
    char buffer[4096];
    while (!stopping_ && head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    const auto firstSpace = head.find(' ');
    const auto secondSpace = head.find(' ', firstSpace + 1);
    // For "GET /a.png HTTP/1.1" the spaces are at 3 and 10, giving "/a.png". A malformed head
    // gives an empty path.
    const std::string path = firstSpace == std::string::npos || secondSpace == std::string::npos
                                 ? std::string()
                                 : head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    HttpHandler handler;
    {
        const std::lock_guard guard(lock_);
        requests_.push_back(head);
        // The handler is copied so that it runs without the lock; an endless one would otherwise
        // block every other request.
        if (const auto it = routes_.find(path); it != routes_.end()) handler = it->second;
    }
    HttpConnection connection(fd, head, stopping_);
    if (handler)
        handler(connection);
    else
        connection.Send(Header(404, "Not Found", "Content-Length: 0\r\n"));
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace lumivale::test
