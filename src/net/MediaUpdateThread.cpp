/*
 * Fetches a list of commands on a worker thread and carries them out in order, deleting or
 * downloading items. Execute() gets and parses the list, reports through SetStatus(), then asks
 * TKnownUpdates what each command calls for. Download() asks for approval, streams into a
 * temporary file, moves it to its final name and announces it. Hooks are not called directly but
 * handed to gui_, and the stop token goes along with the transfers and the hook calls.
 */
#include "net/MediaUpdateThread.h"

#include <QFile>
#include <QTemporaryFile>
#include <iostream>
#include <memory>

#include "net/SafeFileName.h"
#include "net/WorkerPriority.h"
#include "net/XmlDocument.h"
#include "package/Records.h"
#include "render/Graphic.h"

namespace lumivale {
namespace {

// A picture is proved readable at a small size: a JPEG then decodes reduced by 1/8.
constexpr std::int32_t kCheckShowSize = 64;

}  // namespace

THttpOptions CommandFileHttpOptions() {
    THttpOptions o;
    o.ReadTimeoutMs = 30000;
    o.DeadlineMs = 120000;
    o.MaxRedirects = 5;
    o.MaxBytes = kMaxCommandFileBytes;
    return o;
}

THttpOptions MediaFileHttpOptions() {
    THttpOptions o;
    o.ReadTimeoutMs = 30000;
    // 1,800,000 ms, half an hour for the whole file; a silence of 30 seconds ends it sooner.
    o.DeadlineMs = 30 * 60 * 1000;
    o.MaxRedirects = 5;
    o.MaxBytes = kMaxMediaFileBytes;
    return o;
}

// Keeps at most five characters, the dot included: "a.jpeg" gives ".jpeg", "a.torrent" gives
// ".torr", and a name without an extension gives an empty string.
std::string ItemExtension(const std::filesystem::path& fileName) {
    return fileName.extension().string().substr(0, 5);
}

// Only pictures are test-loaded; other kinds pass without being opened. A picture whose extension
// has no graphic class, that throws while loading or that loads empty counts as unreadable.
bool MediaFileReadable(const std::filesystem::path& file) {
    const std::string ext = ItemExtension(file.filename());
    if (KindOfItem(ext) != ItemKind::Picture) return true;
    const std::unique_ptr<TGraphic> graphic = CreateGraphicForExtension(ext);
    if (!graphic) return false;
    if (auto* jpeg = dynamic_cast<TThreadSafeJpegImage*>(graphic.get()))
        jpeg->SetShowSize(kCheckShowSize, kCheckShowSize);
    try {
        graphic->LoadFromFile(file);
        return !graphic->Empty();
    } catch (const std::exception& e) {
        std::cerr << "Downloaded file " << file << " is not a readable picture: " << e.what()
                  << std::endl;
        return false;
    }
}

// Execute() can start before this constructor returns, so every member it uses must be initialised
// before thread_.
TMediaUpdateThread::TMediaUpdateThread(QObject& gui, TMediaUpdateSetup setup,
                                       TMediaUpdateHooks hooks)
    : gui_(gui),
      setup_(std::move(setup)),
      hooks_(std::move(hooks)),
      thread_([this](std::stop_token stop) { Execute(std::move(stop)); }) {}

// The stop request comes first, or Join() would wait for the rest of the list.
TMediaUpdateThread::~TMediaUpdateThread() {
    RequestStop();
    Join();
}

void TMediaUpdateThread::Join() {
    if (thread_.joinable()) thread_.join();
}

// Failed() and Status() lock separately, so two calls may see two different updates; OnStatus gets
// both values of one update together.
bool TMediaUpdateThread::Failed() const {
    const std::lock_guard guard(statusLock_);
    return failed_;
}

std::string TMediaUpdateThread::Status() const {
    const std::lock_guard guard(statusLock_);
    return status_;
}

// The lock is released before the hook is posted, so posting never happens with it held. The
// callable owns copies of the hook and the text. Only OnStatus may be left empty: the other hooks
// are called without a check.
void TMediaUpdateThread::SetStatus(bool failed, std::string status, const std::stop_token& stop) {
    {
        const std::lock_guard guard(statusLock_);
        failed_ = failed;
        status_ = status;
    }
    if (failed) std::cerr << "Media update: " << status << std::endl;
    if (hooks_.OnStatus)
        gui_.Post([hook = hooks_.OnStatus, failed, status] { hook(failed, status); }, stop);
}

void TMediaUpdateThread::Execute(std::stop_token stop) {
    LowerThreadPriority();
    try {
        std::string document;
        const THttpResult got = HttpGetText(setup_.UpdateUrl, setup_.CommandHttp, stop, document);
        if (!got.Ok) {
            SetStatus(true, "Unable to download XML file\r\n" + got.Error, stop);
            done_ = true;
            return;
        }
        if (stop.stop_requested()) return;
        std::vector<TUpdateCommand> commands;
        try {
            commands = ParseUpdateCommands(document);
        } catch (const TXmlError& e) {
            SetStatus(true, std::string("Invalid XML file structure\r\n") + e.what(), stop);
            done_ = true;
            return;
        }
        document.clear();
        // clear() keeps the capacity; this gives the memory back before downloads that may take
        // long.
        document.shrink_to_fit();
        SetStatus(false, "XML file contains " + std::to_string(commands.size()) + " items", stop);

        TKnownUpdates known;
        for (const TKnownUpdate& k : setup_.Known) known.Add(k.Url, k.Active);
        for (const TUpdateCommand& command : commands) {
            if (stop.stop_requested()) return;
            switch (known.Apply(command)) {
                case TKnownUpdates::TAction::Delete:
                    gui_.Run([hook = hooks_.OnDelete, command] { hook(command); }, stop);
                    break;
                case TKnownUpdates::TAction::Download:
                    Download(command, stop);
                    break;
                case TKnownUpdates::TAction::None:
                    break;
            }
        }
        done_ = true;
    } catch (const std::exception& e) {
        std::cerr << "Media update ended: " << e.what() << std::endl;
    }
}

void TMediaUpdateThread::Download(const TUpdateCommand& command, const std::stop_token& stop) {
    // Shared with the callable, so the flag stays valid however long the callable lives. It starts
    // as false: without an answer nothing is downloaded.
    auto approved = std::make_shared<std::atomic<bool>>(false);
    if (!gui_.Run([hook = hooks_.OnApprove, command, approved] { *approved = hook(command); },
                  stop) ||
        !*approved)
        return;

    const std::filesystem::path& folder = setup_.DownloadFolder;
    std::error_code ec;
    // A failure here shows in the next call, which overwrites `ec` and fails itself when the
    // folder does not exist.
    std::filesystem::create_directories(folder, ec);
    const auto space = std::filesystem::space(folder, ec);
    if (ec) {
        std::cerr << "Media update: no download folder " << folder << ": " << ec.message()
                  << std::endl;
        return;
    }
    // The partial download, removed unless it becomes the item's file.
    QTemporaryFile partial(QString::fromStdString((folder / ".download-XXXXXX").string()));
    // The file lies in the download folder itself, so the later rename stays within one file
    // system and copies nothing.
    if (!partial.open()) {
        std::cerr << "Media update: cannot write in " << folder << std::endl;
        return;
    }
    // With 300 MB free and a limit of 1 GB, the transfer is bounded at 300 MB. Should the disk
    // fill up meanwhile, the short write in the sink ends the transfer.
    THttpOptions http = setup_.MediaHttp;
    http.MaxBytes =
        std::min<std::int64_t>(http.MaxBytes, static_cast<std::int64_t>(space.available));
    const THttpResult got = HttpGet(command.Url, http, stop, [&](QByteArrayView piece) {
        return partial.write(piece.data(), piece.size()) == piece.size();
    });
    // Bytes still buffered are written here, so a full disk may show only now.
    if (!partial.flush()) return;
    partial.close();
    // An empty answer is dropped quietly, and so is a transfer ended by a stop request.
    if (!got.Ok || got.Bytes == 0) {
        if (!got.Ok && !stop.stop_requested())
            std::cerr << "Media update: " << command.Url << " not downloaded: " << got.Error
                      << std::endl;
        return;
    }

    const auto placed = CreateExclusiveFile(folder, command.FileName);
    if (!placed) {
        std::cerr << "Media update: no free file name for " << command.FileName << std::endl;
        return;
    }
    // Over the empty file just made for us: nothing else is ever replaced.
    std::filesystem::rename(partial.fileName().toStdString(), *placed, ec);
    if (ec) {
        // Takes away the empty placeholder; the partial file removes itself on return.
        std::filesystem::remove(*placed, ec);
        return;
    }
    // Until here each return after open() lets `partial` delete its file; from now on the file
    // belongs to the item.
    partial.setAutoRemove(false);
    // An unreadable picture stays on disk but is neither listed nor shown.
    if (!MediaFileReadable(*placed) || stop.stop_requested()) return;
    const TDownloadedFile file{placed->filename().string(), *placed};
    gui_.Run([hook = hooks_.OnDownloaded, command, file] { hook(command, file); }, stop);
}

}  // namespace lumivale
