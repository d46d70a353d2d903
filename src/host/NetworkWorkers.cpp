/*
 * Decides from the package's trailer and strings and the user's switches which network threads
 * run, and puts each into the window's worker set behind one small adapter. The media update
 * reports back through hooks, which change the package's item list by way of ChangeItems and
 * record downloads in the settings store, where the next run finds them. The RSS reader shares its
 * item list with the caller through the returned features.
 */
#include "host/NetworkWorkers.h"

#include <iostream>

#include "net/MediaUpdateThread.h"
#include "net/RssReaderThread.h"
#include "net/SafeFileName.h"
#include "net/UpdateList.h"
#include "net/UpdateSlots.h"
#include "package/Cp1252.h"

namespace lumivale {
namespace {

// A network thread as one of the window's workers.
template <class Thread>
class TNetworkWorker final : public TWorker {
  public:
    // The adapter owns the thread object. Stopping and joining stay separate calls, so several
    // workers can be told to stop before any is waited for.
    explicit TNetworkWorker(std::unique_ptr<Thread> thread) : thread_(std::move(thread)) {}
    void RequestStop() override { thread_->RequestStop(); }
    void Join() override { thread_->Join(); }

  private:
    std::unique_ptr<Thread> thread_;
};

// Keeps a status on one trace line. Each character is replaced on its own, so a "\r\n" pair
// becomes two spaces and the length stays the same.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// The GUI side of the media update: the list of earlier runs and the running item list.
TMediaUpdateHooks UpdateHooks(const TNetworkStart& start) {
    // The hooks outlive this call, so they copy the store, the key path and the trace function
    // rather than hold on to `start`.
    const TSettingsStore store(start.SettingsRoot);
    const std::string keyPath = UpdatesKeyPath(start.Package->Strings.Title());
    const auto trace = start.Trace;
    TMediaUpdateHooks hooks;
    hooks.OnDelete = [store, keyPath, trace](const TUpdateCommand& command) {
        TRegistryKey key = store.OpenOrCreateKey(keyPath);
        if (RetireUpdate(key, command.Url)) store.SaveKey(key);
        if (trace) trace("MediaUpdate retired " + command.Url);
    };
    hooks.OnApprove = [](const TUpdateCommand&) { return true; };
    hooks.OnDownloaded = [store, keyPath, trace, change = start.ChangeItems,
                          package = start.Package](const TUpdateCommand& command,
                                                   const TDownloadedFile& file) {
        const TUpdateEntry entry =
            EntryFromCommand(command, file.FileName, file.FullFileName.string());
        // ExtraItems runs parallel to Items. Padding it first puts the new entry at the new item's
        // index: with 10 items and no extras, both land at index 10. Everything is captured by
        // value, so the change may run after this hook has returned.
        change([package, entry] {
            package->ExtraItems.resize(package->Items.size());
            package->Items.push_back(ItemFromUpdate(entry));
            package->ExtraItems.push_back({entry.FullFileName});
        });
        TRegistryKey key = store.OpenOrCreateKey(keyPath);
        WriteUpdateSlot(key, UpdateSlotFor(key, command.Url), entry);
        std::string error;
        // A failed save costs only the record for later runs; the item has already been handed to
        // ChangeItems.
        if (!store.SaveKey(key, &error))
            std::cerr << "The list of media updates could not be saved: " << error << std::endl;
        if (trace) trace("MediaUpdate added " + file.FileName);
    };
    hooks.OnStatus = [trace](bool failed, const std::string& status) {
        if (trace)
            trace(std::string(failed ? "MediaUpdate failed " : "MediaUpdate ") + OneLine(status));
    };
    return hooks;
}

}  // namespace

std::filesystem::path DownloadFolder(const std::filesystem::path& appData, std::string_view title) {
    return appData / "Lumivale" / SafeFileName(Cp1252ToUtf8(title));
}

TNetworkFeatures StartNetworkWorkers(TWorkerSet& workers, const TNetworkStart& start) {
    TNetworkFeatures features;
    const TPackage& package = *start.Package;
    const auto& t = package.Trailer;
    if (t.AutoUpdateAvailable != 0 && !start.DisableAutoupdate &&
        !package.Strings.UpdateUrl().empty()) {
        TMediaUpdateSetup setup;
        setup.UpdateUrl = Cp1252ToUtf8(package.Strings.UpdateUrl());
        const TSettingsStore store(start.SettingsRoot);
        // No key yet means no earlier updates, and Known stays empty.
        if (const auto key = store.OpenKey(UpdatesKeyPath(package.Strings.Title())))
            for (const TUpdateEntry& e : ReadUpdateList(*key))
                setup.Known.push_back({e.Url, e.Active});
        setup.DownloadFolder = DownloadFolder(start.AppDataFolder, package.Strings.Title());
        setup.CommandHttp = CommandFileHttpOptions();
        setup.MediaHttp = MediaFileHttpOptions();
        workers.Add(std::make_unique<TNetworkWorker<TMediaUpdateThread>>(
            std::make_unique<TMediaUpdateThread>(*start.Gui, std::move(setup),
                                                 UpdateHooks(start))));
    }
    if (!package.Strings.RssUrl().empty() && !start.DisableRSS) {
        // Created only along with a reader, so a null pointer tells the caller that no news will
        // come.
        features.RssItems = std::make_shared<TRssItemList>(t.RssOption != 0);
        const auto trace = start.Trace;
        workers.Add(
            std::make_unique<TNetworkWorker<TRssReaderThread>>(std::make_unique<TRssReaderThread>(
                *start.Gui, Cp1252ToUtf8(package.Strings.RssUrl()), features.RssItems,
                RssHttpOptions(), [trace](std::size_t feed, std::size_t count) {
                    if (trace)
                        trace("RssMerged " + std::to_string(feed) + " " + std::to_string(count));
                })));
    }
    return features;
}

}  // namespace lumivale
