#pragma once
// TScreenSaver: reads the mode from the command line, prepares the main window for it, keeps
// the system told that a saver runs, asks for the password before the saver ends, and undoes
// all of that when it is destroyed.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/HackTarget.h"
#include "platform/Platform.h"

namespace lumivale {

class TScreenSaver {
  public:
    // form: the main window; arguments: the command line without the program name.
    TScreenSaver(QWidget& form, TPlatform& platform, std::vector<std::string> arguments);
    ~TScreenSaver();
    TScreenSaver(const TScreenSaver&) = delete;
    TScreenSaver& operator=(const TScreenSaver&) = delete;

    // Properties, with the values the main window uses.
    bool AutoMaximize = true;
    bool AutoBorderLess = true;
    bool AutoOnTop = true;
    bool AutoMouseHide = true;
    bool PreviewWindow = true;
    bool MainScreenSaver = true;
    bool ConfigurationBox = true;
    bool SystemKeysDisabled = true;
    bool PasswordSetting = true;

    // Events: each "before" event fires first and its "active" event last.
    std::function<void()> OnBeforePreviewActive, OnPreviewActive;
    std::function<void()> OnBeforeMainSaverActive, OnMainSaverActive;
    std::function<void()> OnBeforeConfigBoxActive, OnConfigBoxActive;
    std::function<void()> OnBeforePasswordSet, OnPasswordSet;
    // Tells the application to terminate (after the password-change dialog).
    std::function<void()> Terminate;
    // The command line cannot be run (a preview window that does not exist): the one-line
    // reason. The application then terminates.
    std::function<void(const std::string&)> RefuseCommandLine;
    // Set when a desktop screen-saver daemon runs the saver as a display hack: the slideshow
    // then runs inside the given windows, with no window or input of its own.
    THackTarget* Hack = nullptr;
    // Shows the configuration panel and hides every other panel of the form.
    std::function<void()> ShowConfigurationPanel;

    const std::string& ModeLetter() const { return modeLetter_; }
    TSaverMode Mode() const {
        return Hack != nullptr ? TSaverMode::MainSaver : ModeForLetter(modeLetter_);
    }

    void DispatchMode();
    void StartPreview();
    void StartMainSaver();
    void StartConfiguration();
    void ChangePassword();
    // The display hack: the slides go into the given window, the form stays hidden.
    void StartHack();
    bool VerifyPassword();

    // The bounds of the monitor nearest to (0, 0), as StartMainSaver found them.
    QRect MainMonitorBounds() const { return mainMonitorBounds_; }
    // The preview host window, when the form was made its child.
    std::optional<std::uint64_t> PreviewParent() const { return previewParent_; }

  private:
    static void Fire(const std::function<void()>& event) {
        if (event) event();
    }

    QWidget& form_;
    TPlatform& platform_;
    std::vector<std::string> arguments_;
    std::string modeLetter_;
    QRect mainMonitorBounds_;
    std::optional<std::uint64_t> previewParent_;
    std::unique_ptr<QWindow> foreignParent_;
    bool saverFlagSet_ = false;
    bool displayPropertiesDisabled_ = false;
};

}  // namespace lumivale
