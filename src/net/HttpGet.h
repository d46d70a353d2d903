#pragma once
// HTTP GET for the worker threads, safe against the server: only http and https addresses (the
// address of every redirect is checked again), a bound on the body, a read time-out, a deadline
// for the whole transfer, and a stop request that ends it within a few tens of milliseconds.
// The proxy is the system's (the http_proxy / https_proxy variables and the desktop's setting);
// loopback addresses are reached directly.
// Each call runs its own network access manager and event loop on the calling thread.
#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace lumivale {

struct THttpOptions {
    std::string UserAgent;               // empty: the client's own
    std::int32_t ReadTimeoutMs = 10000;  // no byte for this long ends the transfer
    std::int32_t DeadlineMs = 120000;    // the whole transfer, redirects included
    std::int32_t MaxRedirects = 5;
    std::int64_t MaxBytes = std::int64_t{4} << 20;  // more body than this is an error
};

struct THttpResult {
    bool Ok = false;
    std::string Error;  // why not, in words
    std::int64_t Bytes = 0;
    std::string ContentType;  // the Content-Type header of the answer, as sent
    std::string Url;          // the address that answered, after redirects
};

// Only these schemes are fetched.
bool IsHttpAddress(std::string_view address);

// Receives the body in pieces; returning false ends the transfer as failed.
using THttpBodySink = std::function<bool(QByteArrayView piece)>;

THttpResult HttpGet(std::string_view address, const THttpOptions& options, std::stop_token stop,
                    const THttpBodySink& sink);

// The body as bytes (at most MaxBytes); on failure `body` holds nothing.
THttpResult HttpGetText(std::string_view address, const THttpOptions& options, std::stop_token stop,
                        std::string& body);

}  // namespace lumivale
