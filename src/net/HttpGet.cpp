/*
 * Fetches a web address into a caller's sink and blocks the calling thread until the transfer
 * ends. HttpGet() runs the hops: it checks the address and the stop request, lets GetOnce() make
 * one request, then follows its redirect or fills the result from the final answer. Within a hop a
 * local event loop drives handlers for headers, body and a polling timer; one that finds a reason
 * to give up records it and aborts the reply, which ends the loop. One clock serves all hops, so
 * redirects do not extend the deadline.
 */
#include "net/HttpGet.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace lumivale {
namespace {

// How often a transfer looks at the stop request and the deadline.
constexpr int kPollMs = 20;

// The proxy of the system's configuration for every request of one manager. This machine's
// own addresses are always reached directly (the system's proxy lookup is not even asked).
class TSystemProxyFactory final : public QNetworkProxyFactory {
  public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        const QString host = query.url().host();
        if (host.compare("localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};

bool IsAllowedUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

// Other 3xx codes, 304 among them, are not followed and become errors in GetOnce().
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct TAttempt {
    THttpResult Result;
    std::int64_t BodyBytes = 0;
    QUrl RedirectTo;  // set when the answer is a redirect
};

// One request without following redirects.
TAttempt GetOnce(QNetworkAccessManager& manager, const QUrl& url, const THttpOptions& options,
                 const std::stop_token& stop, const QElapsedTimer& clock, std::int64_t received,
                 const THttpBodySink& sink) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(options.ReadTimeoutMs);
    if (!options.UserAgent.empty())
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          QString::fromStdString(options.UserAgent));

    // Declared before the reply and the loop, so that what the handlers capture outlives both.
    TAttempt attempt;
    std::string failure;
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // Keeps no more than one read buffer of the body in the client.
    reply->setReadBufferSize(64 * 1024);
    QEventLoop loop;
    // The first reason is kept. abort() makes the reply finish, and that quits the loop.
    const auto fail = [&](std::string why) {
        if (failure.empty()) failure = std::move(why);
        reply->abort();
    };
    const auto status = [&] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    // Refuses an answer by its announced length, before its body is taken in; a length of exactly
    // MaxBytes passes.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!IsRedirect(status()) && length.isValid() &&
            received + length.toLongLong() > options.MaxBytes)
            fail("the answer is larger than " + std::to_string(options.MaxBytes) + " bytes");
    });
    // The announced length may be missing or too small, so the bytes are counted as they come,
    // before the sink sees them: it never gets more than MaxBytes. A redirect's body is read but
    // not passed on. The body of an HTTP error can reach the sink, so a caller must discard what
    // it stored when the result is not Ok.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        while (failure.empty() && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(64 * 1024);
            attempt.BodyBytes += piece.size();
            if (received + attempt.BodyBytes > options.MaxBytes) {
                fail("the answer is larger than " + std::to_string(options.MaxBytes) + " bytes");
            } else if (!IsRedirect(status()) && !sink(QByteArrayView(piece))) {
                fail("the answer could not be stored");
            }
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (stop.stop_requested())
            fail("stopped");
        else if (clock.elapsed() > options.DeadlineMs)
            fail("the transfer took longer than " + std::to_string(options.DeadlineMs) + " ms");
    });
    watch.start(kPollMs);
    // A quit() before exec() has no effect, so a reply that has already finished must not enter
    // the loop.
    if (!reply->isFinished()) loop.exec();
    watch.stop();

    // Looked at first: after abort() the reply itself reports only a cancelled operation.
    if (!failure.empty()) {
        attempt.Result.Error = failure;
        return attempt;
    }
    const int code = status();
    if (IsRedirect(code)) {
        const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (!location.isValid()) {
            attempt.Result.Error = "a redirect without a target";
            return attempt;
        }
        // The target may be relative, so it is resolved against the address just asked; HttpGet()
        // checks the outcome before using it.
        attempt.RedirectTo = url.resolved(location.toUrl());
        attempt.Result.Ok = true;
        return attempt;
    }
    if (reply->error() != QNetworkReply::NoError) {
        attempt.Result.Error = reply->errorString().toStdString();
        return attempt;
    }
    // Zero means that the reply carried no HTTP status.
    if (code != 0 && (code < 200 || code > 299)) {
        attempt.Result.Error =
            "HTTP " + std::to_string(code) + " " +
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
        return attempt;
    }
    attempt.Result.ContentType = reply->rawHeader("Content-Type").left(1024).toStdString();
    attempt.Result.Ok = true;
    return attempt;
}

}  // namespace

bool IsHttpAddress(std::string_view address) {
    return IsAllowedUrl(QUrl(QString::fromUtf8(address.data(), qsizetype(address.size()))));
}

// On failure only Error is filled; Bytes, ContentType and Url come from the final answer alone.
THttpResult HttpGet(std::string_view address, const THttpOptions& options, std::stop_token stop,
                    const THttpBodySink& sink) {
    QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
    QNetworkAccessManager manager;
    // The manager owns its factory.
    manager.setProxyFactory(std::make_unique<TSystemProxyFactory>().release());
    QElapsedTimer clock;
    clock.start();
    THttpResult result;
    for (std::int32_t redirects = 0;; ++redirects) {
        if (!IsAllowedUrl(url)) {
            result.Error = "only http and https addresses are fetched: " +
                           url.toDisplayString().left(200).toStdString();
            return result;
        }
        if (stop.stop_requested()) {
            result.Error = "stopped";
            return result;
        }
        const TAttempt attempt = GetOnce(manager, url, options, stop, clock, result.Bytes, sink);
        if (!attempt.Result.Ok) {
            result.Error = attempt.Result.Error;
            return result;
        }
        if (attempt.RedirectTo.isEmpty()) {
            result.Bytes += attempt.BodyBytes;
            result.ContentType = attempt.Result.ContentType;
            result.Url = url.toString().toStdString();
            result.Ok = true;
            return result;
        }
        // With MaxRedirects at 5, `redirects` runs from 0 to 5 over six requests: five redirects
        // are followed and a sixth ends here.
        if (redirects >= options.MaxRedirects) {
            result.Error = "more than " + std::to_string(options.MaxRedirects) + " redirects";
            return result;
        }
        url = attempt.RedirectTo;
    }
}

THttpResult HttpGetText(std::string_view address, const THttpOptions& options, std::stop_token stop,
                        std::string& body) {
    body.clear();
    THttpResult result = HttpGet(address, options, std::move(stop), [&](QByteArrayView piece) {
        body.append(piece.data(), static_cast<std::size_t>(piece.size()));
        return true;
    });
    if (!result.Ok) {
        // Pieces may have arrived before the failure. clear() alone would keep their memory
        // allocated.
        body.clear();
        body.shrink_to_fit();
    }
    return result;
}

}  // namespace lumivale
