/*
 * Answers the player page's requests from inside the process: requestStarted passes the path to
 * AnswerFlashPath, and a reply with an empty Type becomes a not-found error.
 */
#include "flashplayer/FlashScheme.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace lumivale {
void RegisterFlashScheme() {
    QWebEngineUrlScheme scheme(kFlashScheme);
    // Host syntax gives the addresses a host part and no port, so requestStarted can compare
    // url.host() with "player".
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

TFlashSchemeHandler::TFlashSchemeHandler(std::filesystem::path ruffleFolder, QByteArray movie,
                                         QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      ruffleFolder_(std::move(ruffleFolder)),
      movie_(std::move(movie)) {}

void TFlashSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || url.host() != "player") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    TFlashReply reply = AnswerFlashPath(url.path(), ruffleFolder_, movie_);
    if (reply.Type.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job owns the buffer, which owns its bytes.
    auto* buffer = new QBuffer(job);
    buffer->setData(std::move(reply.Body));
    // The engine reads the buffer after this function has returned, so it has to be a heap object
    // and not a local one.
    job->reply(reply.Type, buffer);
}

}  // namespace lumivale
