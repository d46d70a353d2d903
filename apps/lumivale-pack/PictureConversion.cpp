#include "PictureConversion.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <mutex>
#include <thread>

#include "Commands.h"
#include "ProgressBar.h"
#include "base/TempFolder.h"
#include "package/Records.h"

namespace lumivale::pack {
namespace {

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw std::runtime_error(path.string() + ": cannot be written");
}

TPictureOutcome ImportOne(const std::filesystem::path& file, std::size_t index,
                          const TImportOptions& options, const std::filesystem::path& workDir) {
    TPictureOutcome outcome;
    TImportedPicture picture;
    try {
        picture = ImportPicture(file, options);
    } catch (const TPictureImportError& e) {
        outcome.Note = e.what();
        return outcome;
    }
    outcome.Ext = picture.Ext;
    if (picture.Kept) {
        outcome.Result = TPictureOutcome::Kind::Kept;
        outcome.Stored = file;
        return outcome;
    }
    outcome.Result = TPictureOutcome::Kind::Converted;
    outcome.Stored = workDir / (std::to_string(index) + picture.Ext);
    outcome.Note = picture.Changes;
    WriteFileBytes(outcome.Stored, picture.Bytes);
    return outcome;
}

}  // namespace

TemporaryFolder::TemporaryFolder()
    : path_(MakePrivateFolder(std::filesystem::temp_directory_path())) {}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (ec) PrintError(path_.string() + ": cannot be removed: " + ec.message());
}

std::vector<TPictureOutcome> ImportPictures(const std::vector<std::filesystem::path>& files,
                                            const TImportOptions& options,
                                            const std::filesystem::path& workDir,
                                            const TCountProgress& progress) {
    std::vector<TPictureOutcome> outcomes(files.size());
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t done = 0;
    std::exception_ptr failure;
    const auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            try {
                outcomes[i] = ImportOne(files[i], i, options, workDir);
            } catch (const std::exception&) {
                // The worker's boundary: the build stops with the first failure to write.
                const std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                next = files.size();
            }
            const std::lock_guard lock(mutex);
            ++done;
            changed.notify_one();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers = std::min<std::size_t>(cores, files.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
        std::unique_lock lock(mutex);
        while (done < files.size() && !failure) {
            if (progress) progress(done, files.size());
            changed.wait_for(lock, std::chrono::milliseconds(100));
        }
    }
    if (failure) std::rethrow_exception(failure);
    if (progress) progress(files.size(), files.size());
    return outcomes;
}

void ConvertManifestPictures(PackageDescription& description, const TImportOptions& options,
                             const std::filesystem::path& workDir) {
    std::vector<ItemSpec*> pictures;
    std::vector<std::filesystem::path> files;
    for (ItemSpec& item : description.Items)
        if (item.Payload.Source.File && KindOfItem(item.Record.Ext) == ItemKind::Picture) {
            pictures.push_back(&item);
            files.push_back(*item.Payload.Source.File);
        }
    ProgressBar bar(16, "pictures");
    const auto outcomes = ImportPictures(files, options, workDir,
                                         [&](std::size_t d, std::size_t t) { bar.Update(d, t); });
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const TPictureOutcome& o = outcomes[i];
        if (o.Result == TPictureOutcome::Kind::Skipped)
            PrintError(files[i].string() + ": stored as it is: " + o.Note);
        if (o.Result != TPictureOutcome::Kind::Converted) continue;
        pictures[i]->Payload.Source = PayloadSource::FromFile(o.Stored);
        pictures[i]->Record.Ext = o.Ext;
    }
}

std::optional<std::int32_t> ParseMaxSize(const std::string& text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 16 || value > 65535)
        return std::nullopt;
    return value;
}

}  // namespace lumivale::pack
