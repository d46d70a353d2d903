/*
 * Imports pictures in parallel and records for each whether it was kept, converted or skipped.
 * Worker threads take the next index from a shared counter and fill the outcome slot of that
 * index, while the calling thread reports progress and waits. Most formats are decoded in the
 * worker itself; HEIF and AVIF go to a child process that runs this same program and answers
 * through files in the work folder. The manifest step then points its items at the converted
 * files, so that folder has to outlive their use.
 */
#include "PictureConversion.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <thread>

#include "Commands.h"
#include "ProgressBar.h"
#include "base/TempFolder.h"
#include "package/Records.h"
#include "pictureimport/PictureFormat.h"

extern char** environ;

namespace lumivale::pack {
namespace {

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing before the test matters: the last buffered bytes are written here, and a full disk
    // may show only now.
    file.close();
    if (!file) throw std::runtime_error(path.string() + ": cannot be written");
}

// Gives an empty string when the file is missing or empty, so a child that failed without a
// message leads to an empty note.
std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// HEIF and AVIF are decoded by a process of their own (this program's import-picture command):
// their decoders are large, and a fault in one of them, or in the memory it leaves behind, ends
// only that process; the picture is then passed over.
TPictureOutcome ImportInOwnProcess(const std::filesystem::path& file, std::size_t index,
                                   const TImportOptions& options,
                                   const std::filesystem::path& workDir) {
    TPictureOutcome outcome;
    // The index makes the names unique within workDir, so workers running side by side, and
    // pictures with the same file name, do not collide.
    const std::string base = (workDir / std::to_string(index)).string();
    const std::string out = base + ".picture", report = base + ".report", errors = base + ".err";
    std::vector<std::string> args = {"lumivale-pack", "import-picture", file.string(), out,
                                     std::to_string(options.MaxSide)};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    // The null pointer marks the end of the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to files, not pipes: nobody has to read them while it runs,
    // and it cannot block on a full pipe.
    posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    // /proc/self/exe is the running program itself, so the child matches this build wherever it is
    // installed. posix_spawn returns its error number and does not promise to set errno.
    const int spawned =
        posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start a picture import: " +
                                 std::string(std::strerror(spawned)));
    int status = 0;
    // A signal can interrupt the wait; without the retry the status would be read before the child
    // has ended.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // The order of these two lines is the one ImportPictureCommand prints: extension first,
        // then what was done.
        std::ifstream in(report);
        std::getline(in, outcome.Ext);
        std::getline(in, outcome.Note);
        outcome.Result = TPictureOutcome::Kind::Converted;
        outcome.Stored = base + outcome.Ext;
        // The extension is known only after the child has finished, so it wrote to a neutral name
        // that is now completed, for instance 7.picture to 7.jpg when the extension is .jpg.
        std::filesystem::rename(out, outcome.Stored);
        return outcome;
    }
    // The outcome keeps its default kind, Skipped, and only gets a reason: the child's own message
    // if it exited, the signal number if it was killed.
    outcome.Note = WIFEXITED(status)
                       ? FirstLine(errors)
                       : "the decoder failed (signal " + std::to_string(WTERMSIG(status)) + ")";
    return outcome;
}

TPictureOutcome ImportOne(const std::filesystem::path& file, std::size_t index,
                          const TImportOptions& options, const std::filesystem::path& workDir) {
    TPictureOutcome outcome;
    TImportedPicture picture;
    TPictureFormat format = TPictureFormat::Unknown;
    try {
        // The format comes from the first bytes of the content, so a HEIF picture with a
        // misleading extension still goes to its own process.
        format = SniffPictureFormat(ReadFileHead(file, kFormatSniffBytes));
    } catch (const std::runtime_error& e) {
        // Unreadable (gone, no permission, a FIFO): passed over like a damaged picture.
        outcome.Note = e.what();
        return outcome;
    }
    if (format == TPictureFormat::Heif || format == TPictureFormat::Avif)
        return ImportInOwnProcess(file, index, options, workDir);
    try {
        picture = ImportPicture(file, options);
    } catch (const TPictureImportError& e) {
        outcome.Note = e.what();
        return outcome;
    }
    outcome.Ext = picture.Ext;
    if (picture.Kept) {
        outcome.Result = TPictureOutcome::Kind::Kept;
        // A kept picture is stored from its original place; nothing is written to workDir for it.
        outcome.Stored = file;
        return outcome;
    }
    outcome.Result = TPictureOutcome::Kind::Converted;
    outcome.Stored = workDir / (std::to_string(index) + picture.Ext);
    outcome.Note = picture.Changes;
    // Outside the try blocks on purpose: a write that fails is no fault of the picture, so it
    // leaves as an exception and stops the whole import.
    WriteFileBytes(outcome.Stored, picture.Bytes);
    return outcome;
}

}  // namespace

TemporaryFolder::TemporaryFolder()
    : path_(MakePrivateFolder(std::filesystem::temp_directory_path())) {}

TemporaryFolder::~TemporaryFolder() {
    // The error code form is used because an exception leaving a destructor would end the program;
    // a folder that stays behind is only reported.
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
        // Each fetch of the counter hands out an index once, so no two workers share a picture or
        // an outcome slot, and the slots need no lock.
        for (std::size_t i = next++; i < files.size(); i = next++) {
            try {
                outcomes[i] = ImportOne(files[i], i, options, workDir);
            } catch (const std::exception&) {
                // The worker's boundary: the build stops with the first failure to write.
                const std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                // Moving the counter to the end lets the other workers finish the picture they
                // hold and then stop.
                next = files.size();
            }
            const std::lock_guard lock(mutex);
            ++done;
            changed.notify_one();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Never more threads than pictures, and none for an empty list. hardware_concurrency may
    // return 0, hence the minimum of one core above.
    const std::size_t workers = std::min<std::size_t>(cores, files.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
        // Declared after the threads, so it is released before they are joined at the end of this
        // block. The other way round, a worker waiting for the mutex could never finish.
        std::unique_lock lock(mutex);
        while (done < files.size() && !failure) {
            if (progress) progress(done, files.size());
            // The wait gives up the mutex so workers can count. The time limit calls progress
            // again even when one picture takes long.
            changed.wait_for(lock, std::chrono::milliseconds(100));
        }
    }
    // The workers have been joined by now, so failure can be read without the lock.
    if (failure) std::rethrow_exception(failure);
    if (progress) progress(files.size(), files.size());
    return outcomes;
}

void ConvertManifestPictures(PackageDescription& description, const TImportOptions& options,
                             const std::filesystem::path& workDir) {
    // These pointers stay good only while description.Items does not grow or shrink. Entry i here
    // belongs to files[i] and outcomes[i].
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
        // A picture that cannot be read is stored as the manifest says; the saver names it
        // when it cannot show it.
        const TPictureOutcome& o = outcomes[i];
        if (o.Result != TPictureOutcome::Kind::Converted) continue;
        pictures[i]->Payload.Source = PayloadSource::FromFile(o.Stored);
        // Source and extension change together, or the package would label converted data with the
        // old format.
        pictures[i]->Record.Ext = o.Ext;
    }
}

int ImportPictureCommand(const Args& args) {
    const auto side = args.size() == 3 ? ParseMaxSize(args[2]) : std::nullopt;
    if (!side) return Usage("import-picture needs FILE OUT PIXELS");
    int status = kExitOk;
    try {
        const TImportedPicture picture = ImportPicture(args[0], {*side});
        if (picture.Kept)
            std::filesystem::copy_file(args[0], args[1],
                                       std::filesystem::copy_options::overwrite_existing);
        else
            WriteFileBytes(args[1], picture.Bytes);
        // Printed only after the picture is written, so a failed write leaves no success report.
        std::printf("%s\n%s\n", picture.Ext.c_str(), picture.Changes.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = kExitNotFound;
    }
    // What the decoders leave behind is not torn down: the process ends here, its result
    // written.
    std::fflush(stdout);
    // _Exit does not flush stdio buffers; without these two calls the report or the reason would
    // be lost.
    std::fflush(stderr);
    std::_Exit(status);
}

std::optional<std::int32_t> ParseMaxSize(const std::string& text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as 1920px, and a number too large for 32 bits
    // arrives as an error instead of a wrapped value.
    if (error != std::errc() || end != text.data() + text.size() || value < 16 || value > 65535)
        return std::nullopt;
    return value;
}

}  // namespace lumivale::pack
