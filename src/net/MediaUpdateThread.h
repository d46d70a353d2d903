#pragma once
// The media update: downloads the package's command file once, then adds the media files it
// lists (downloaded into the saver's download folder and proved readable) and retires those it
// deletes. The window's state is touched only in synchronous hand-overs on the GUI thread.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "handover/GuiHandOver.h"
#include "net/HttpGet.h"
#include "net/UpdateCommands.h"

namespace lumivale {

inline constexpr std::int64_t kMaxCommandFileBytes = std::int64_t{4} << 20;
inline constexpr std::int64_t kMaxMediaFileBytes = std::int64_t{256} << 20;

// A downloaded file in the download folder.
struct TDownloadedFile {
    std::string FileName;                // its name in the folder
    std::filesystem::path FullFileName;  // folder + name
};

// Run on the GUI thread, each only while the update is not told to stop.
struct TMediaUpdateHooks {
    std::function<void(const TUpdateCommand&)> OnDelete;
    std::function<bool(const TUpdateCommand&)> OnApprove;
    std::function<void(const TUpdateCommand&, const TDownloadedFile&)> OnDownloaded;
    // The run's status text once it is known (may be empty).
    std::function<void(bool failed, const std::string& status)> OnStatus;
};

struct TMediaUpdateSetup {
    std::string UpdateUrl;
    std::vector<TKnownUpdate> Known;       // from the list of earlier runs
    std::filesystem::path DownloadFolder;  // made when the first file arrives
    THttpOptions CommandHttp;              // the command file (at most 4 MB)
    THttpOptions MediaHttp;                // each media file (at most 256 MB)
};

// The client settings of the two kinds of download.
THttpOptions CommandFileHttpOptions();
THttpOptions MediaFileHttpOptions();

// The extension an item takes from its file name: the name's own, at most five characters.
std::string ItemExtension(const std::filesystem::path& fileName);

// Whether the slideshow can show the file: pictures are decoded (a JPEG reduced) by the loader
// of their extension; Flash and video files pass unread.
bool MediaFileReadable(const std::filesystem::path& file);

class TMediaUpdateThread final {
  public:
    // Starts at once.
    TMediaUpdateThread(QObject& gui, TMediaUpdateSetup setup, TMediaUpdateHooks hooks);
    ~TMediaUpdateThread();
    TMediaUpdateThread(const TMediaUpdateThread&) = delete;
    TMediaUpdateThread& operator=(const TMediaUpdateThread&) = delete;

    void RequestStop() { thread_.request_stop(); }
    void Join();

    bool Failed() const;
    std::string Status() const;
    bool Done() const { return done_; }

  private:
    void Execute(std::stop_token stop);
    void SetStatus(bool failed, std::string status, const std::stop_token& stop);
    void Download(const TUpdateCommand& command, const std::stop_token& stop);

    TGuiHandOver gui_;
    TMediaUpdateSetup setup_;
    TMediaUpdateHooks hooks_;
    mutable std::mutex statusLock_;
    bool failed_ = false;
    std::string status_;
    std::atomic<bool> done_{false};
    std::jthread thread_;  // last: started when everything above exists
};

}  // namespace lumivale
