#pragma once
// A package item of the app tests: a small PNG picture of one colour.
#include <QImage>

#include "package/Manifest.h"
#include "package/PackageWriter.h"
#include "package/TestPackages.h"
#include "render/TestPictures.h"

namespace lumivale::test {

inline ItemSpec Picture(QRgb colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    TImgData item = DefaultItemRecord();
    item.Ext = ".png";
    return {item, RawPayload(SaveImage(image, "PNG"))};
}

}  // namespace lumivale::test
