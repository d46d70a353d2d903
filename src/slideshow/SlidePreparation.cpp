#include "slideshow/SlidePreparation.h"

#include <exception>
#include <fstream>
#include <optional>
#include <system_error>

#include "base/AsciiCase.h"
#include "base/Report.h"
#include "base/TempFolder.h"
#include "package/BlockExtractor.h"
#include "package/Records.h"
#include "render/BitmapHelpers.h"
#include "render/GifDecoder.h"
#include "slideshow/ImageFrame.h"
#include "slideshow/ItemPictures.h"
#include "slideshow/Placement.h"

namespace lumivale {

namespace {

std::unique_ptr<TBitmap32> CanvasWithBackground(TPoint size, const TBitmap32* background) {
    auto b = std::make_unique<TBitmap32>(size.X, size.Y);
    if (background) background->DrawTo(*b, 0, 0);
    return b;
}

}  // namespace

void PrepareSlideCanvases(std::unique_ptr<TBitmap32>& slide,
                          std::array<std::unique_ptr<TBitmap32>, MaxMonitors>& monitorSlides,
                          const TMonitorBackgrounds& backgrounds, std::int32_t mainMonitor,
                          const std::array<TPoint, MaxMonitors>& slotSizes,
                          const std::array<TPoint, MaxMonitors>& monitorSizes, std::int32_t count,
                          TPoint mainSize, bool backgroundsDiffer) {
    slide = CanvasWithBackground(mainSize, backgrounds[0].get());
    for (std::int32_t i = 1; i < std::min(count, MaxMonitors); ++i) {
        const std::int32_t shown = i == mainMonitor ? 0 : i;
        const TPoint size = monitorSizes[static_cast<std::size_t>(shown)];
        auto& entry = monitorSlides[static_cast<std::size_t>(i)];
        if (size == mainSize && !backgroundsDiffer)
            entry.reset();
        else
            entry = CanvasWithBackground(slotSizes[static_cast<std::size_t>(i)],
                                         backgrounds[static_cast<std::size_t>(i)].get());
    }
}

bool IsSafeExtension(const std::string& ext) {
    if (ext.size() < 2 || ext.size() > 5 || ext[0] != '.') return false;
    for (std::size_t i = 1; i < ext.size(); ++i) {
        const char c = ext[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

namespace {

// The steps of one preparation, writing into `out`; a failed step throws or returns early.
void PrepareItem(const TPreparationContext& c, const TSlideRequest& request, TPreparedSlide& out) {
    const TPackage& package = *c.Package;
    std::int32_t index = request.Item;
    const std::int32_t previousSlot = request.PreviousSlot;
    const auto cancelled = [&c] { return c.Cancel != nullptr && c.Cancel->load(); };
    // 1. Fresh backgrounds for each item.
    const TMonitorBackgrounds* backgrounds = &request.Backgrounds;
    if (c.BackgroundSettings.RepaintBackgroundEachItem &&
        !c.BackgroundSettings.BackgroundFromDesktop) {
        try {
            out.NewBackgrounds =
                PaintMonitorBackgrounds(c.BackgroundSettings, request.Backgrounds, c.MonitorCount,
                                        c.Random, c.BackgroundPicture);
            backgrounds = &*out.NewBackgrounds;
        } catch (const std::exception& e) {
            ReportFailure("The backgrounds could not be painted again", e);
        }
    }
    // 2. The item and its graphic.
    if (index >= static_cast<std::int32_t>(package.Items.size())) index = -1;
    const TImgData* item = index >= 0 ? &package.Items[static_cast<std::size_t>(index)] : nullptr;
    const std::string ext = item ? UpperAscii(item->Ext) : std::string();
    const bool gifCandidate = ext == ".GIF";
    const bool isPng = ext == ".PNG";
    std::unique_ptr<TGraphic> graphic = item ? CreateGraphicForExtension(item->Ext) : nullptr;
    // 3. Canvases with the backgrounds.
    std::unique_ptr<TBitmap32> slide;
    std::array<std::unique_ptr<TBitmap32>, MaxMonitors> monitorSlides;
    try {
        PrepareSlideCanvases(slide, monitorSlides, *backgrounds, c.MainMonitor, c.SlotSizes,
                             c.MonitorSizes, c.MonitorCount, c.SlotSizes[0],
                             c.BackgroundSettings.BackgroundFromDesktop);
    } catch (const std::exception& e) {
        ReportFailure("The slide canvases could not be made", e);
    }
    if (!slide) return;
    // The slide goes out as far as it got, whatever step ends the preparation.
    struct TSlideOut {
        TPreparedSlide& Out;
        std::unique_ptr<TBitmap32>& Slide;
        ~TSlideOut() { Out.Slide = std::move(*Slide); }
    } slideOut{out, slide};
    std::vector<std::uint8_t>& stream = out.Stream;
    // 4. No item: the slide is the bare background.
    if (item == nullptr || cancelled()) return;
    // An extension that could not safely end a file name makes the item unreadable.
    if (!IsSafeExtension(item->Ext)) return;
    try {
        // 5.
        const std::int32_t mode = item->SizeMode != -1 ? item->SizeMode : c.Settings.Stretch;
        // 6. The names of the item's files follow its extension.
        out.TempFile = c.TempFolder / ("SSIMG_t" + item->Ext);
        out.TempFile2 = c.TempFolder / ("SSIMG_t2" + item->Ext);
        const std::filesystem::path& tempFile = out.TempFile;
        // 7. The bytes.
        const ItemKind kind = KindOfItem(item->Ext);
        const std::string external = index < static_cast<std::int32_t>(package.ExtraItems.size())
                                         ? package.ExtraItems[static_cast<std::size_t>(index)].Path
                                         : std::string();
        bool fromFile = false;
        // A GIF is read as it plays: from the package or its own file where it lies raw,
        // else from its bytes in memory.
        std::optional<TGifInput> gifInput;
        const BlockRef block = ItemBlock(package, *item);
        if (gifCandidate && !external.empty()) {
            auto file = std::make_shared<const FileByteSource>(external);
            gifInput = TGifInput::FromSource(file, 0, file->Size());
        } else if (gifCandidate && !block.Packed && c.SharedSource &&
                   c.SharedSource->Contains(block.Position, block.Size)) {
            gifInput = TGifInput::FromSource(c.SharedSource, std::uint64_t(block.Position),
                                             std::uint64_t(block.Size));
        } else if (gifCandidate) {
            if (!ExtractBlockToStream(stream, *c.Source, block)) return;
            gifInput = TGifInput::FromBytes(
                std::make_shared<const std::vector<std::uint8_t>>(std::move(stream)));
            stream.clear();
        } else if (!external.empty()) {
            if (kind == ItemKind::Flash) stream = ReadPictureFile(external);
            std::filesystem::copy_file(external, tempFile,
                                       std::filesystem::copy_options::overwrite_existing);
            graphic.reset();
            fromFile = true;
        } else if (!graphic && kind != ItemKind::Flash) {
            if (!ExtractBlockToFile(*c.Source, tempFile, block)) return;
            fromFile = true;
        } else {
            if (!ExtractBlockToStream(stream, *c.Source, block)) return;
        }
        // 8. Flash and video items are shown by their players.
        if (kind != ItemKind::Picture || cancelled()) return;
        // 9. The target monitor's background.
        std::int32_t& targetSlot = out.TargetSlot;
        targetSlot = (previousSlot + 1) % std::max(1, c.MonitorCount);
        if (targetSlot < 0) targetSlot = 0;
        // Backgrounds are opaque: the slide shares the target slot's.
        out.Background = (*backgrounds)[static_cast<std::size_t>(targetSlot)];
        if (!out.Background) out.Background = std::make_shared<const TBitmap32>();
        if (targetSlot != 0 && monitorSlides[static_cast<std::size_t>(targetSlot)])
            slide = std::move(monitorSlides[static_cast<std::size_t>(targetSlot)]);
        TBitmap32& canvas = *slide;
        const TColor32 keyColor = Color32FromWinColor(c.Settings.BackgroundColor);
        TRect placed;
        bool placedEarly = false, takeOver = false, pngTransparent = false;
        TBitmap32 image;
        if (gifInput) {
            // 10.-12. A GIF: its header and first frame. Transparent pixels are keyed to the
            // background colour; a GIF of more frames keeps its decoder for the slide to play.
            auto decoder = std::make_unique<TGifDecoder>(std::move(*gifInput));
            placed = ComputePlacement(canvas.Width(), canvas.Height(), decoder->Width(),
                                      decoder->Height(), mode, false, c.Random);
            placedEarly = true;
            if (!decoder->NextFrame()) throw TImageError("The GIF has no frame.");
            image.Assign(decoder->Screen());
            KeyOutGifTransparency(image, keyColor);
            out.GifFirstDelayMs = decoder->DelayMs();
            if (decoder->HasNextFrame()) out.GifDecoder = std::move(decoder);
            if (cancelled()) return;
        } else {
            // 10. Decode. A JPEG shown much smaller than it is decodes reduced; its placement
            // follows the full size.
            const std::vector<std::uint8_t> fileBytes =
                fromFile ? ReadPictureFile(tempFile) : std::vector<std::uint8_t>();
            const std::span<const std::uint8_t> bytes =
                fromFile ? std::span<const std::uint8_t>(fileBytes)
                         : std::span<const std::uint8_t>(stream);
            if (!graphic) graphic = std::make_unique<TAnyPicture>();
            // Placed from the header before decoding, so that what is decoded is bounded by what is
            // shown: a JPEG shown much smaller decodes reduced, a large picture and the frames of
            // an animation at the size they are shown at.
            const bool jpeg = dynamic_cast<TThreadSafeJpegImage*>(graphic.get()) != nullptr;
            if (const TPictureHeader header = ReadPictureHeader(bytes);
                jpeg || std::int64_t{header.Width} * header.Height > kLargePicturePixels) {
                placed = ComputePlacement(canvas.Width(), canvas.Height(), header.Width,
                                          header.Height, mode, false, c.Random);
                placedEarly = true;
                graphic->SetShowSize(placed.Width(), placed.Height());
            }
            // A PNG is decoded once, with its transparency, in step 11.
            const bool pngOnly = isPng && graphic->Kind() == TGraphicKind::Png;
            if (!pngOnly) graphic->LoadFromBytes(bytes);
            if (cancelled()) return;
            // An opaque picture (a JPEG) drawn onto a cleared bitmap comes out unchanged: the
            // bitmap takes it over instead (step 13).
            takeOver = !isPng && graphic->Opaque();
            if (takeOver)
                image = graphic->TakePicture();
            else if (!pngOnly)
                image.SetSize(graphic->Width(), graphic->Height());
            // 11. PNG transparency.
            if (pngOnly) {
                LoadPngWithAlpha(image, bytes, pngTransparent,
                                 placedEarly ? TDecodeOptions{placed.Width(), placed.Height()}
                                             : TDecodeOptions{});
                if (cancelled()) return;
            }
            // 13. Everything else is drawn as the graphic draws itself.
            if (!isPng && !takeOver) graphic->Draw(image, 0, 0);
        }
        // 14.
        ApplyImageEffects(image, item->ImageFlags);
        // 15. Mask, or opaque unless the picture brings its own transparency.
        const bool ownAlpha = out.AnimatedGif() || pngTransparent;
        if (item->MaskIndex >= 0) {
            TBitmap32 mask;
            LoadMaskBitmap(package, *c.Source, item->MaskIndex, mask);
            TBitmap32 copy = image;
            image.Clear();
            BlendGraphicInto(copy, image, image.BoundsRect(), true, !ownAlpha, &mask);
        } else if (!ownAlpha && !takeOver) {
            image.ResetAlpha(255);
        }
        // 16. Placement; a picture without pixels leaves the bare background.
        if (image.Empty()) return;
        out.ImageRect = placedEarly
                            ? placed
                            : ComputePlacement(canvas.Width(), canvas.Height(), image.Width(),
                                               image.Height(), mode, false, c.Random);
        const bool border = (item->ImageFlags & ifWhiteBorder) != 0 && !out.AnimatedGif();
        const bool rotateZoom = c.Settings.EffectRotateZoom != 0;
        // 18. The image frame holds the picture stretched to its place, the pixels the slide
        // shows there: the picture is stretched once, into the frame, and the slide gets them
        // from it.
        TRect frameRect = out.ImageRect;
        try {
            BuildImageFrame(image, frameRect, border, rotateZoom, out.ImageFrame);
        } catch (const std::exception&) {
            // Without a frame the picture still goes on the slide.
            BlendGraphicInto(image, canvas, out.ImageRect, false, false, nullptr);
            if (border) DrawWhiteBorder(canvas, out.ImageRect);
            throw;
        }
        DrawFramePicture(out.ImageFrame, out.ImageRect, border, rotateZoom, canvas);
        if (out.GifDecoder) {
            // The frames to come go where BuildImageFrame put the first.
            const std::int32_t inset = rotateZoom ? 1 : 0;
            out.GifLayout.FrameSize = {out.ImageFrame.Width(), out.ImageFrame.Height()};
            out.GifLayout.PictureRect = {inset, inset, out.GifLayout.FrameSize.X - inset,
                                         out.GifLayout.FrameSize.Y - inset};
        }
        // 17. The white border.
        if (border) DrawWhiteBorder(canvas, out.ImageRect);
        out.ImageRect = frameRect;
    } catch (const std::exception& e) {
        // The slide keeps what was finished; the item is named once, whatever the rounds.
        if (c.Reported->First(index))
            ReportFailure("Item " + std::to_string(index) + " (" + item->Ext +
                              ") cannot be shown as it should",
                          e);
    }
}

}  // namespace

TPreparedSlide PrepareSlide(const TPreparationContext& context, const TSlideRequest& request) {
    TPreparedSlide out;
    out.Item = request.Item;
    PrepareItem(context, request, out);
    out.Done = true;
    return out;
}

}  // namespace lumivale
