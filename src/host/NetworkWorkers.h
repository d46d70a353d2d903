#pragma once
// Starting the saver's network workers: the media update when the package uses it and the user
// has not switched it off, and the RSS reader when the package names feeds and the user has not
// switched the band off. Both join the window's workers, so closing stops and joins them.
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "host/Workers.h"
#include "net/RssItems.h"
#include "package/PackageReader.h"

namespace lumivale {

struct TNetworkStart {
    QObject* Gui = nullptr;       // hand-overs run on its thread
    TPackage* Package = nullptr;  // media updates append items
    // The user's stored choices over the package's defaults ("DisableAutoupdate", "DisableRSS").
    bool DisableAutoupdate = false;
    bool DisableRSS = false;
    std::filesystem::path SettingsRoot;
    std::filesystem::path AppDataFolder;  // the user's application data
    // Runs a change of the package's item list where the preloader cannot see it half done.
    std::function<void(std::function<void()> change)> ChangeItems;
    std::function<void(const std::string&)> Trace;  // may be empty
};

// What the window keeps of the network features.
struct TNetworkFeatures {
    // The news entries the RSS band takes, one per slide; empty without a reader.
    std::shared_ptr<TRssItemList> RssItems;
};

// The folder downloaded media go into: "Lumivale" / the sanitised title, under application data.
std::filesystem::path DownloadFolder(const std::filesystem::path& appData, std::string_view title);

TNetworkFeatures StartNetworkWorkers(TWorkerSet& workers, const TNetworkStart& start);

}  // namespace lumivale
