#pragma once
// The Flash player as a process of our own (lumivale-flash-player, beside the player's shared
// object), for X11: started ahead of a Flash item, given the movie when the item starts, ended
// with the item, so that the web engine's memory goes with it. Its window is a child of the
// main monitor's window. It dies with the saver; when it ends on its own (a crash), the movie
// counts as one that failed.
#include <QObject>
#include <QProcess>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "flash/FlashMessages.h"
#include "flash/FlashPlayer.h"

namespace lumivale {

inline constexpr const char* kFlashProcessFile = "lumivale-flash-player";

class TFlashProcess final : public QObject, public TFlashPlayer {
    Q_OBJECT
  public:
    // How long an ended player may take to go before it is killed.
    static constexpr int kEndWaitMs = 3000;

    // Starts the program for a panel on the window `parentWindow` (its native id); its page and
    // Ruffle get ready meanwhile. A failure to start is told when the movie is given.
    TFlashProcess(const std::filesystem::path& program, std::uint64_t parentWindow);
    // Its window goes at once, the process within kEndWaitMs.
    ~TFlashProcess() override;

    // Plays the request's movie on its panel (once; the request's Parent is not used).
    void Start(TFlashRequest request);
    bool IsPlaying() const override { return playing_; }
    // Whether the process still runs (a player made ahead whose process ended is not used).
    bool Running() const;
    qint64 ProcessId() const;

  private:
    void Send(const TFlashMessage& message);
    void ReadEvents();
    void Ended(const std::string& why);
    void Fail(const std::string& why);

    std::unique_ptr<QProcess> process_;
    TFlashMessageReader reader_{TFlashSide::Player};
    TFlashRequest request_;
    bool started_ = false;
    bool playing_ = true;
    bool firstFrame_ = false;
    std::string earlyFailure_;  // before the movie was given
};

}  // namespace lumivale
