/*
 * Paints two-colour gradients as a series of solid shapes whose colour moves from the first colour
 * to the second. PaintGradient fills bands and rectangles itself and leaves ellipses, fans and
 * diagonals to PaintShapes, which uses Qt's painter; GradientStepColor gives the colour of each
 * step. Everything is drawn into a temporary bitmap that is copied to the canvas at the end. Where
 * shapes overlap, the later one covers the earlier, so the order of the steps matters.
 */
#include "slideshow/Gradient.h"

#include <QPainter>
#include <QPolygon>

#include "render/Bitmap32Qt.h"
#include "render/MulDiv.h"

namespace lumivale {

TColor32 GradientStepColor(TColor32 c1, TColor32 c2, std::int32_t k, std::int32_t n) {
    if (n == 0) return c1.WithAlpha(255);
    const auto ch = [k, n](std::uint8_t a, std::uint8_t b) {
        // The difference may be negative: from 200 to 100, step 1 of 4 gives 200 - 25 = 175.
        return std::uint8_t((a + MulDiv(k, b - a, n)) & 255);
    };
    return TColor32::FromArgb(255, ch(c1.R(), c2.R()), ch(c1.G(), c2.G()), ch(c1.B(), c2.B()));
}

std::int32_t PainterStyle(std::int32_t backgroundStyle) {
    // Indexed by the setting less one: setting 2 gives painter style 0, setting 8 gives 12.
    static constexpr std::array<std::int32_t, 8> kTable = {1, 0, 2, 3, 4, 5, 10, 12};
    if (backgroundStyle < 1 || backgroundStyle > 8) return 1;
    return kTable[static_cast<std::size_t>(backgroundStyle - 1)];
}

namespace {

QColor Q(TColor32 c) {
    return QColor(c.R(), c.G(), c.B());
}

void PaintShapes(TBitmap32& b, std::int32_t style, TColor32 c1, TColor32 c2) {
    const std::int32_t W = b.Width();
    const std::int32_t H = b.Height();
    QImage image = AsQImage(b);
    // Declared after the image, so it is destroyed first; Qt needs a painter to end before its
    // device goes.
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    // Smoothed edges would mix neighbouring steps and leave seams between the shapes.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (style == 2) {
        // The ellipses start about a quarter of the canvas outside each edge, so that the first
        // ones cover the corners too. For a width of 620, dx is 3, and after the last step the
        // sides have crossed (313 and 311); the size test below skips such an ellipse.
        double x1 = -W / 4.0, x2 = W + W / 4.0 + 4, y1 = -H / 4.0, y2 = H + H / 4.0 + 4;
        const double dx = (W / 4.0 + W / 2.0) / 155, dy = (H / 4.0 + H / 2.0) / 155;
        for (std::int32_t k = 0; k <= 155; ++k) {
            x1 += dx, x2 -= dx, y1 += dy, y2 -= dy;
            p.setBrush(Q(GradientStepColor(c1, c2, k, 155)));
            const std::int32_t l = Trunc(x1), t = Trunc(y1), r = Trunc(x2), bt = Trunc(y2);
            if (r > l && bt > t) p.drawEllipse(QRect(l, t, r - l, bt - t));
        }
    } else if (style == 10) {
        const QPoint c(W / 2, H / 2);
        // Each step draws four thin triangles from the centre to a piece of each edge. Opposite
        // edges run in opposite directions. The last pieces reach past the corner and are clipped.
        for (std::int32_t k = 0; k <= 255; ++k) {
            p.setBrush(Q(GradientStepColor(c1, c2, k, 255)));
            const std::int32_t x0 = MulDiv(k, W, 255), x1 = MulDiv(k + 1, W, 255);
            const std::int32_t y0 = MulDiv(k, H, 255), y1 = MulDiv(k + 1, H, 255);
            p.drawPolygon(QPolygon({c, QPoint(0, y0), QPoint(0, y1)}));
            p.drawPolygon(QPolygon({c, QPoint(W, H - y0), QPoint(W, H - y1)}));
            p.drawPolygon(QPolygon({c, QPoint(x0, 0), QPoint(x1, 0)}));
            p.drawPolygon(QPolygon({c, QPoint(W - x0, H), QPoint(W - x1, H)}));
        }
    } else {  // 12
        for (std::int32_t k = 0; k <= 255; ++k) {
            p.setBrush(Q(GradientStepColor(c1, c2, k, 255)));
            const std::int32_t x = MulDiv(k, W / 2, 255), y = MulDiv(k, H / 2, 255);
            // At k = 0 the polygon is the whole canvas. Its top left and bottom right corners then
            // move to the centre, so colour 2 ends up along the line from bottom left to top
            // right.
            p.drawPolygon(
                QPolygon({QPoint(x, y), QPoint(0, H), QPoint(W - x, H - y), QPoint(W, 0)}));
        }
    }
}

}  // namespace

void PaintGradient(TBitmap32& canvas, std::int32_t style, TColor32 color1, const TRect& rect,
                   TColor32 color2) {
    // Right and Bottom serve as width and height: the rectangle is taken to start at (0, 0), and
    // the result is drawn there.
    const std::int32_t W = rect.Right;
    const std::int32_t H = rect.Bottom;
    if (W <= 0 || H <= 0) return;
    TBitmap32 b(W, H);
    // This ground is all that a style without a case below shows.
    b.Clear(color1.WithAlpha(255));
    switch (style) {
        case 0:
        case 1:
            for (std::int32_t k = 0; k <= 255; ++k) {
                const TColor32 c = GradientStepColor(color1, color2, k, 255);
                // Dividing by 256 makes the bands join: each ends where the next begins, and the
                // last ends exactly at the edge. A height of 1024 gives bands of 4 rows; below 256
                // some bands are empty.
                const std::int32_t from = MulDiv(k, style == 0 ? W : H, 256);
                const std::int32_t to = MulDiv(k + 1, style == 0 ? W : H, 256);
                b.FillRect(style == 0 ? TRect{from, 0, to, H} : TRect{0, from, W, to}, c);
            }
            break;
        case 3: {
            double x1 = 0, x2 = W, y1 = 0, y2 = H;
            const double dx = W / 2.0 / 255, dy = H / 2.0 / 255;
            for (std::int32_t k = 0; k <= 255; ++k) {
                b.FillRect({Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2)},
                           GradientStepColor(color1, color2, k, 255));
                // Moved after the fill, so that the first rectangle covers the whole bitmap.
                x1 += dx, x2 -= dx, y1 += dy, y2 -= dy;
            }
            break;
        }
        case 4:
        case 5: {
            const bool rows = style == 4;
            // Lines are drawn in pairs from both edges inwards. With 100 rows, step 49 paints rows
            // 49 and 50, and step 50 paints both again in colour 2. A single row gives half = 0,
            // the case GradientStepColor answers with colour 1.
            const std::int32_t half = (rows ? H : W) / 2;
            const std::int32_t last = (rows ? H : W) - 1;
            for (std::int32_t k = 0; k <= half; ++k) {
                const TColor32 c = GradientStepColor(color1, color2, k, half);
                if (rows) {
                    b.FillRect({0, k, W, k + 1}, c);
                    b.FillRect({0, last - k, W, last - k + 1}, c);
                } else {
                    b.FillRect({k, 0, k + 1, H}, c);
                    b.FillRect({last - k, 0, last - k + 1, H}, c);
                }
            }
            break;
        }
        case 2:
        case 10:
        case 12:
            PaintShapes(b, style, color1, color2);
            break;
        default:
            break;
    }
    b.DrawTo(canvas, 0, 0);
}

}  // namespace lumivale
