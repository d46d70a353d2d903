// Drawing over one box of a window: pictures that lie inside the box are drawn without a clip,
// the others clipped to it; the pixels are those of a painter clipped to the box throughout.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>

#include "overlays/OverlayCanvas.h"
#include "render/Bitmap32Qt.h"

namespace lumivale {
namespace {

TEST(PainterCanvas, ClippedToABoxDrawsWhatAPainterClippedToItDraws) {
    std::mt19937 random(11);
    TBitmap32 picture(32, 32), smooth(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            picture.SetPixel(x, y, TColor32(random()));
            smooth.SetPixel(x, y, TColor32(random()));
        }
    smooth.SetResampler(TResampler::Linear);
    QImage background(200, 150, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) background.setPixel(x, y, 0xFF000000u | random());
    for (int round = 0; round < 300; ++round) {
        // A box, and draws around it: some inside, some across its edges, some outside.
        const int bx = int(random() % 150), by = int(random() % 100);
        const TRect box{bx, by, bx + 10 + int(random() % 50), by + 10 + int(random() % 50)};
        struct TDrawn {
            const TBitmap32* Picture;
            TRect Dest;
            std::uint8_t Alpha;
            bool Scaled;
        };
        std::vector<TDrawn> draws;
        for (int i = 0; i < 6; ++i) {
            const int x = box.Left - 20 + int(random() % 70), y = box.Top - 20 + int(random() % 70);
            const int w = 3 + int(random() % 45), h = 3 + int(random() % 45);
            const bool scaled = random() % 4 != 0;
            draws.push_back({random() % 3 == 0 ? &smooth : &picture,
                             scaled ? TRect{x, y, x + w, y + h} : TRect{x, y, x + 32, y + 32},
                             static_cast<std::uint8_t>(1 + random() % 255), scaled});
        }
        const auto drawAll = [&](TPainterCanvas& canvas) {
            for (const TDrawn& d : draws) {
                if (d.Scaled)
                    canvas.BlendScaled(*d.Picture, d.Dest, d.Alpha);
                else
                    canvas.Blend(*d.Picture, d.Dest.Left, d.Dest.Top);
            }
        };
        QImage clipped = background.copy(), boxed = background.copy();
        {
            QPainter painter(&clipped);
            painter.setClipRect(QRect(box.Left, box.Top, box.Width(), box.Height()));
            TPainterCanvas canvas(painter, clipped.size());
            drawAll(canvas);
        }
        {
            QPainter painter(&boxed);
            TPainterCanvas canvas(painter, boxed.size());
            canvas.ClipTo(box);
            drawAll(canvas);
        }
        ASSERT_EQ(boxed, clipped) << "round " << round;
    }
}

}  // namespace
}  // namespace lumivale
