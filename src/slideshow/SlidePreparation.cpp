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

std::unique_ptr<TBitmap32> CanvasWithBackground(TPoint size, TBitmap32& background) {
    auto b = std::make_unique<TBitmap32>(size.X, size.Y);
    const TCanvasLockGuard lock(background.CanvasLock());
    background.DrawTo(*b, 0, 0);
    return b;
}

}  // namespace

void PrepareSlideCanvases(std::unique_ptr<TBitmap32>& slide,
                          std::array<std::unique_ptr<TBitmap32>, MaxMonitors>& monitorSlides,
                          TMonitorBackgrounds& backgrounds, std::int32_t mainMonitor,
                          const std::array<TPoint, MaxMonitors>& slotSizes,
                          const std::array<TPoint, MaxMonitors>& monitorSizes, std::int32_t count,
                          TPoint mainSize, bool backgroundsDiffer) {
    slide = CanvasWithBackground(mainSize, backgrounds[0]);
    for (std::int32_t i = 1; i < std::min(count, MaxMonitors); ++i) {
        const std::int32_t shown = i == mainMonitor ? 0 : i;
        const TPoint size = monitorSizes[static_cast<std::size_t>(shown)];
        auto& entry = monitorSlides[static_cast<std::size_t>(i)];
        if (size == mainSize && !backgroundsDiffer)
            entry.reset();
        else
            entry = CanvasWithBackground(slotSizes[static_cast<std::size_t>(i)],
                                         backgrounds[static_cast<std::size_t>(i)]);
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

TSlidePreparer::TSlidePreparer(TPreparationContext context) : context_(std::move(context)) {}

void TSlidePreparer::Prepare(std::int32_t index, std::int32_t previousSlot) {
    Done = false;
    PrepareItem(index, previousSlot);
    Done = true;
}

void TSlidePreparer::PrepareItem(std::int32_t index, std::int32_t previousSlot) {
    TPreparationContext& c = context_;
    const TPackage& package = *c.Package;
    const auto cancelled = [&c] { return c.Cancel != nullptr && c.Cancel->load(); };
    // 1. Fresh backgrounds for each item.
    if (c.BackgroundSettings.RepaintBackgroundEachItem &&
        !c.BackgroundSettings.BackgroundFromDesktop) {
        try {
            PaintMonitorBackgrounds(c.BackgroundSettings, *c.Backgrounds, c.MonitorCount, c.Random,
                                    c.BackgroundPicture);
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
    SlideBitmap.reset();
    for (auto& m : MonitorSlideBitmaps) m.reset();
    try {
        PrepareSlideCanvases(SlideBitmap, MonitorSlideBitmaps, *c.Backgrounds, c.MainMonitor,
                             c.SlotSizes, c.MonitorSizes, c.MonitorCount, c.SlotSizes[0],
                             c.BackgroundSettings.BackgroundFromDesktop);
    } catch (const std::exception& e) {
        ReportFailure("The slide canvases could not be made", e);
    }
    Stream.clear();
    GifDecoder.reset();
    // 4. No item: the slide is the bare background.
    if (item == nullptr || cancelled()) return;
    // An extension that could not safely end a file name makes the item unreadable.
    if (!IsSafeExtension(item->Ext)) return;
    try {
        // 5.
        const std::int32_t mode = item->SizeMode != -1 ? item->SizeMode : c.Settings.Stretch;
        // 6. The previous job's files go; the names follow this item's extension.
        RemoveTemporaryFile(TempFile);
        RemoveTemporaryFile(TempFile2);
        TempFile = c.TempFolder / ("SSIMG_t" + item->Ext);
        TempFile2 = c.TempFolder / ("SSIMG_t2" + item->Ext);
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
            if (!ExtractBlockToStream(Stream, *c.Source, block)) return;
            gifInput = TGifInput::FromBytes(
                std::make_shared<const std::vector<std::uint8_t>>(std::move(Stream)));
            Stream.clear();
        } else if (!external.empty()) {
            if (kind == ItemKind::Flash) Stream = ReadPictureFile(external);
            std::filesystem::copy_file(external, TempFile,
                                       std::filesystem::copy_options::overwrite_existing);
            graphic.reset();
            fromFile = true;
        } else if (!graphic && kind != ItemKind::Flash) {
            if (!ExtractBlockToFile(*c.Source, TempFile, block)) return;
            fromFile = true;
        } else {
            if (!ExtractBlockToStream(Stream, *c.Source, block)) return;
        }
        // 8. Flash and video items are shown by their players.
        if (kind != ItemKind::Picture || cancelled()) return;
        // 9. The target monitor's background.
        TargetSlot = (previousSlot + 1) % std::max(1, c.MonitorCount);
        if (TargetSlot < 0) TargetSlot = 0;
        {
            TBitmap32& bg = (*c.Backgrounds)[static_cast<std::size_t>(TargetSlot)];
            const TCanvasLockGuard lock(bg.CanvasLock());
            BackgroundBitmap->Assign(bg);
        }
        if (TargetSlot != 0 && MonitorSlideBitmaps[static_cast<std::size_t>(TargetSlot)])
            SlideBitmap->Assign(*MonitorSlideBitmaps[static_cast<std::size_t>(TargetSlot)]);
        BackgroundBitmap->ResetAlpha(255);
        const TColor32 keyColor = Color32FromWinColor(c.Settings.BackgroundColor);
        TRect placed;
        bool placedEarly = false, takeOver = false, pngTransparent = false;
        TBitmap32 image;
        if (gifInput) {
            // 10.-12. A GIF: its header and first frame. Transparent pixels are keyed to the
            // background colour; a GIF of more frames keeps its decoder for the slide to play.
            auto decoder = std::make_unique<TGifDecoder>(std::move(*gifInput));
            placed = ComputePlacement(SlideBitmap->Width(), SlideBitmap->Height(), decoder->Width(),
                                      decoder->Height(), mode, false, c.Random);
            placedEarly = true;
            if (!decoder->NextFrame()) throw TImageError("The GIF has no frame.");
            image.Assign(decoder->Screen());
            KeyOutGifTransparency(image, keyColor);
            GifFirstDelayMs = decoder->DelayMs();
            if (decoder->HasNextFrame()) GifDecoder = std::move(decoder);
            if (cancelled()) return;
        } else {
            // 10. Decode. A JPEG shown much smaller than it is decodes reduced; its placement
            // follows the full size.
            const std::vector<std::uint8_t> fileBytes =
                fromFile ? ReadPictureFile(TempFile) : std::vector<std::uint8_t>();
            const std::span<const std::uint8_t> bytes =
                fromFile ? std::span<const std::uint8_t>(fileBytes)
                         : std::span<const std::uint8_t>(Stream);
            if (!graphic) graphic = std::make_unique<TAnyPicture>();
            // Placed from the header before decoding, so that what is decoded is bounded by what is
            // shown: a JPEG shown much smaller decodes reduced, a large picture and the frames of
            // an animation at the size they are shown at.
            const bool jpeg = dynamic_cast<TThreadSafeJpegImage*>(graphic.get()) != nullptr;
            if (const TPictureHeader header = ReadPictureHeader(bytes);
                jpeg || std::int64_t{header.Width} * header.Height > kLargePicturePixels) {
                placed = ComputePlacement(SlideBitmap->Width(), SlideBitmap->Height(), header.Width,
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
        const bool ownAlpha = AnimatedGif() || pngTransparent;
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
        ImageRect = placedEarly
                        ? placed
                        : ComputePlacement(SlideBitmap->Width(), SlideBitmap->Height(),
                                           image.Width(), image.Height(), mode, false, c.Random);
        const bool border = (item->ImageFlags & ifWhiteBorder) != 0 && !AnimatedGif();
        const bool rotateZoom = c.Settings.EffectRotateZoom != 0;
        // 18. The image frame holds the picture stretched to its place, the pixels the slide
        // shows there: the picture is stretched once, into the frame, and the slide gets them
        // from it.
        TRect frameRect = ImageRect;
        try {
            BuildImageFrame(image, frameRect, border, rotateZoom, *ImageFrameBitmap);
        } catch (const std::exception&) {
            // Without a frame the picture still goes on the slide.
            BlendGraphicInto(image, *SlideBitmap, ImageRect, false, false, nullptr);
            if (border) DrawWhiteBorder(*SlideBitmap, ImageRect);
            throw;
        }
        DrawFramePicture(*ImageFrameBitmap, ImageRect, border, rotateZoom, *SlideBitmap);
        if (GifDecoder) {
            // The frames to come go where BuildImageFrame put the first.
            const std::int32_t inset = rotateZoom ? 1 : 0;
            GifLayout.FrameSize = {ImageFrameBitmap->Width(), ImageFrameBitmap->Height()};
            GifLayout.PictureRect = {inset, inset, GifLayout.FrameSize.X - inset,
                                     GifLayout.FrameSize.Y - inset};
        }
        // 17. The white border.
        if (border) DrawWhiteBorder(*SlideBitmap, ImageRect);
        ImageRect = frameRect;
    } catch (const std::exception& e) {
        // The slide keeps what was finished.
        ReportFailure("Item " + std::to_string(index) + " is shown unfinished", e);
    }
}

}  // namespace lumivale
