// F2 in the running saver: the item on screen becomes the desktop's wallpaper.
#include <iostream>

#include "host/SaverMain.h"
#include "package/ByteSource.h"
#include "slideshow/Wallpaper.h"

namespace lumivale {

void TSSWindow::SetCurrentImageAsWallpaper() {
    if (!stage_ || !package_) return;
    const std::int32_t item = stage_->Slideshow().ShownItem();
    if (item < 0 || item >= static_cast<std::int32_t>(package_->Items.size())) return;
    // Flash movies and videos are shown by their players: no picture to take.
    if (KindOfItem(package_->Items[static_cast<std::size_t>(item)].Ext) != ItemKind::Picture)
        return;
    wallpaperNotice_.Show(stage_->Slideshow().SlideSlot());
    repaint();
    for (auto& w : extraWindows_) w->repaint();
    // A failure leaves the wallpaper as it was.
    try {
        const auto file = WallpaperFile(platform_.SpecialFolder(TSpecialFolder::AppData));
        WriteItemWallpaper(*package_, FileByteSource(options_.PackageFile), item, file);
        platform_.SetWallpaper(file, WallpaperStyleFor(config_.Stretch));
    } catch (const std::exception& e) {
        std::cerr << "The picture cannot be set as wallpaper: " << e.what() << std::endl;
    }
}

}  // namespace lumivale
