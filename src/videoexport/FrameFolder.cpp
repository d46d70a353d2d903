/*
 * Writes the frames given to AddFrame as opaque PNG files into one folder, which the constructor
 * makes if needed. The running count names the files, so frames must come in playing order.
 */
#include "videoexport/FrameFolder.h"

#include <QImageWriter>
#include <cstdio>
#include <stdexcept>

#include "render/Bitmap32Qt.h"

namespace lumivale {

TFrameFolder::TFrameFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec || !std::filesystem::is_directory(folder_))
        throw std::runtime_error(folder_.string() + ": cannot make the folder" +
                                 (ec ? ": " + ec.message() : std::string()));
}

std::string TFrameFolder::FileName(std::int64_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(number));
    return name;
}

void TFrameFolder::AddFrame(const TBitmap32& frame) {
    const std::filesystem::path file = folder_ / FileName(written_ + 1);
    QImageWriter writer(QString::fromStdString(file.string()), "png");
    if (!writer.write(AsOpaqueQImage(frame)))
        throw std::runtime_error(file.string() + ": " + writer.errorString().toStdString());
    // Counted only after a successful write, so a frame that throws leaves its number to the next
    // one.
    ++written_;
}

}  // namespace lumivale
