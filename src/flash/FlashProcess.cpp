/*
 * Runs the Flash player as a child process, writing messages to its standard input and turning
 * those that come back into the request's callbacks. Construction starts the process and names its
 * window; Start hands over the movie later, so a failure in between is kept until there is a
 * request to tell it to. Failures to start, unexpected ends, broken streams and the player's own
 * complaints all meet in Fail.
 */
#include "flash/FlashProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace lumivale {

TFlashProcess::TFlashProcess(const std::filesystem::path& program, std::uint64_t parentWindow)
    : process_(std::make_unique<QProcess>()) {
    process_->setProgram(QString::fromStdString(program.string()));
    // Its messages to standard error are the saver's; its standard output is the channel.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Killed when the saver's thread that started it ends, from before its program runs; no
    // descriptor of the saver's but its three reaches it.
    process_->setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    });
    connect(process_.get(), &QProcess::readyReadStandardOutput, this, [this] { ReadEvents(); });
    // A process that never started emits no finished signal, so that failure is taken here; a
    // crash emits both signals and is left to the handler below.
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Ended("the Flash player " + process_->program().toStdString() + " did not start");
    });
    connect(process_.get(), &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) {
                Ended(status == QProcess::CrashExit
                          ? "the Flash player crashed"
                          : "the Flash player ended (exit code " + std::to_string(code) + ")");
            });
    process_->start(QIODevice::ReadWrite);
    // The process may still be starting: QProcess holds what is written until it can be passed on.
    Send({TFlashVerb::Parent, {std::to_string(parentWindow)}, {}});
}

TFlashProcess::~TFlashProcess() {
    if (!process_) return;
    // The process may outlive this object from here on, so none of its signals may reach it any
    // more.
    disconnect(process_.get(), nullptr, this, nullptr);
    if (process_->state() == QProcess::NotRunning) return;
    // The end of its input ends it: its window goes first. The application reaps it, and
    // kills it when it takes too long.
    QProcess* ending = process_.release();
    ending->closeWriteChannel();
    QObject::connect(ending, &QProcess::finished, ending, &QObject::deleteLater);
    QTimer::singleShot(kEndWaitMs, ending, [ending] { ending->kill(); });
    // With the application as its parent, the process is still deleted, and so killed, if the
    // application goes first.
    ending->setParent(QCoreApplication::instance());
}

bool TFlashProcess::Running() const {
    return process_ && process_->state() != QProcess::NotRunning && earlyFailure_.empty();
}

qint64 TFlashProcess::ProcessId() const {
    return process_ ? process_->processId() : 0;
}

void TFlashProcess::Start(TFlashRequest request) {
    if (std::exchange(started_, true)) return;
    request_ = std::move(request);
    // started_ is set already, so Fail now tells the request instead of storing the reason again.
    if (!earlyFailure_.empty()) return Fail(earlyFailure_);
    if (request_.Movie.size() > kMaxFlashPayload) return Fail("the movie is too large");
    const TRect& r = request_.Panel;
    // A negative side counts as 0, since the cast would make it huge. A panel of 100 by 50 needs
    // 5000 * 4 = 20000 bytes; a backdrop of another size is not sent.
    const std::size_t pixels =
        std::size_t(std::max(0, r.Width())) * std::size_t(std::max(0, r.Height()));
    if (!request_.Backdrop.empty() && request_.Backdrop.size() == pixels * 4)
        Send({TFlashVerb::Backdrop,
              {std::to_string(r.Width()), std::to_string(r.Height())},
              std::move(request_.Backdrop)});
    request_.Backdrop = {};
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    // The words stand in the order of the verb's row; Disabled is turned round, as the row's flag
    // says that input is taken.
    Send({TFlashVerb::Play,
          {std::to_string(r.Left), std::to_string(r.Top), std::to_string(r.Width()),
           std::to_string(r.Height()), flag(request_.Transparent), flag(request_.ExactFit),
           flag(request_.Mute), flag(!request_.Disabled), std::to_string(request_.StillMs)},
          std::move(request_.Movie)});
    request_.Movie = {};
}

void TFlashProcess::Send(const TFlashMessage& message) {
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    const std::string bytes = EncodeFlashMessage(message);
    process_->write(bytes.data(), qint64(bytes.size()));
}

void TFlashProcess::ReadEvents() {
    const QByteArray bytes = process_->readAllStandardOutput();
    reader_.Append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // One read may hold several messages or only part of one, so whole messages are taken until
    // none is left.
    while (std::optional<TFlashMessage> message = reader_.Next()) {
        const TFlashMessage& m = *message;
        switch (m.Verb) {
            case TFlashVerb::FirstFrame:
                if (started_ && !std::exchange(firstFrame_, true) && request_.FirstFrame)
                    request_.FirstFrame();
                break;
            case TFlashVerb::Command:
                // Commands are passed on only while the movie plays; keys, below, also after it
                // stopped or failed.
                if (started_ && playing_ && request_.ScriptCommand)
                    request_.ScriptCommand(m.Words[0], m.Words[1]);
                break;
            case TFlashVerb::Stopped:
                if (started_) playing_ = false;
                break;
            case TFlashVerb::Key:
                if (started_ && request_.Key)
                    request_.Key(std::atoi(m.Words[0].c_str()), m.Words[1] == "1");
                break;
            case TFlashVerb::Failed:
                Fail(m.Words[0]);
                break;
            default:
                break;  // none of the player's other verbs comes this way
        }
    }
    // The kill makes the process end as a crash, but Fail keeps the first reason and drops that
    // later one.
    if (!reader_.Broken().empty()) {
        Fail("the Flash player sent " + reader_.Broken());
        process_->kill();
    }
}

void TFlashProcess::Ended(const std::string& why) {
    Fail(why);
}

// Before Start the first reason is stored; afterwards one is told at most, and none once the movie
// has stopped.
void TFlashProcess::Fail(const std::string& why) {
    if (!started_) {
        if (earlyFailure_.empty()) earlyFailure_ = why;
        return;
    }
    if (!playing_) return;
    playing_ = false;
    if (request_.Failed) request_.Failed(why);
}

}  // namespace lumivale
