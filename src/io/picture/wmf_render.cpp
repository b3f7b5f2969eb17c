#include "io/picture/wmf_render.h"

#include "io/picture/picture_file.h"

#include "core/base/program_files.h"

#include <QBuffer>
#include <QImageReader>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;


namespace tintara {

namespace {

void putLe16(QByteArray& b, uint16_t v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void putLe32(QByteArray& b, uint32_t v)
{
    putLe16(b, static_cast<uint16_t>(v & 0xFFFF));
    putLe16(b, static_cast<uint16_t>(v >> 16));
}

uint32_t le32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// A BMP file around a DIB as stored in a metafile record.
QByteArray bmpFileOf(const std::string& dib)
{
    if (dib.size() < 40)
        return {};
    const uint32_t headerSize = le32(dib, 0);
    const uint16_t bitCount = static_cast<uint16_t>(le32(dib, 14) & 0xFFFF);
    const uint32_t compression = le32(dib, 16);
    uint32_t colours = le32(dib, 32);
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    uint32_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    const uint32_t bitsOffset = 14 + headerSize + masks + colours * 4;
    QByteArray file;
    file.append("BM");
    putLe32(file, static_cast<uint32_t>(14 + dib.size()));
    putLe32(file, 0);
    putLe32(file, bitsOffset);
    file.append(dib.data(), static_cast<qsizetype>(dib.size()));
    return file;
}

} // namespace

QImage DecodeFrameBitmap(const std::string& wmf, int width, int height)
{
    const auto record = FindFrameBitmap(wmf);
    if (!record)
        return {};
    QByteArray file = bmpFileOf(record->dib);
    if (file.isEmpty())
        return {};
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() * static_cast<qint64>(size.height()) > MaxPicturePixels())
        return {};
    // Only a record that copies the whole bitmap is the picture as stored.
    if (record->srcX != 0 || record->srcY != 0 || record->srcWidth != size.width() ||
        record->srcHeight != size.height())
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_RGB32);
    if (width > 0 && height > 0 && image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

namespace {

std::atomic<int> limitCpuSeconds{MetafileDrawingLimits{}.cpuSeconds};
std::atomic<int> limitWallSeconds{MetafileDrawingLimits{}.wallSeconds};
std::atomic<MetafileDrawer> drawerHere{nullptr};

// Set for good by a stop request; the parent looks at it while it waits for the drawing.
std::atomic<bool> abandoned{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

bool isProgram(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The parent's side of one drawing: the child, the socket joining the two and the clock.
class DrawingProcess {
public:
    ~DrawingProcess()
    {
        if (socket_ >= 0)
            ::close(socket_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap();
        }
    }

    bool start(const std::string& program, double dpi, int width, int height, QString& detail)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            detail = "the metafile could not be handed to its drawing process";
            return false;
        }
        socket_ = ends[0];
        // The digits of dpi in the C locale's form, whatever the user's locale.
        char dpiText[32];
        const auto written = std::to_chars(dpiText, dpiText + sizeof dpiText - 1, dpi);
        *written.ptr = '\0';
        const std::string widthText = std::to_string(width), heightText = std::to_string(height);
        const std::string cpuText = std::to_string(limitCpuSeconds.load());
        const qint64 pixels = static_cast<qint64>(std::max(width, 1)) * std::max(height, 1);
        const std::string memoryText = std::to_string(kBaseMegabytes + (pixels * 8 >> 20));
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), dpiText, const_cast<char*>(widthText.c_str()),
                                   const_cast<char*>(heightText.c_str()), const_cast<char*>(cpuText.c_str()),
                                   const_cast<char*>(memoryText.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        // What the drawing library says on its own goes nowhere: the reason comes back in words.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The child takes the stop signals itself, whatever this process blocks or catches.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int signal : {SIGINT, SIGTERM, SIGPIPE, SIGXCPU, SIGHUP})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        if (spawned != 0) {
            pid_ = 0;
            detail = QString("its drawing program %1 could not be started").arg(QString::fromStdString(program));
            return false;
        }
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(limitWallSeconds.load());
        return true;
    }

    // Sends the metafile and reads the answer into header and then into the buffer that more()
    // gives for it; false when the child fails to answer in time, is stopped or dies.
    bool exchange(const std::string& input, const std::function<std::pair<char*, size_t>(const uint32_t*)>& more)
    {
        size_t sent = 0;
        bool inputClosed = false;
        uint32_t header[kMetafileDrawingHeaderWords] = {};
        size_t headerRead = 0;
        char* target = nullptr;
        size_t targetLeft = 0;
        bool headerDone = false;
        for (;;) {
            if (abandoned.load()) {
                outcome_ = Outcome::Stopped;
                return false;
            }
            if (sent == input.size() && !inputClosed) {
                ::shutdown(socket_, SHUT_WR);
                inputClosed = true;
            }
            pollfd fds[1] = {{socket_, static_cast<short>(POLLIN | (inputClosed ? 0 : POLLOUT)), 0}};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                outcome_ = Outcome::TooLong;
                return false;
            }
            // A stop request is seen within a twentieth of a second.
            const int ready = ::poll(fds, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
            if (ready < 0 && errno != EINTR) {
                outcome_ = Outcome::Failed;
                return false;
            }
            if (ready <= 0)
                continue;
            if (!inputClosed && (fds[0].revents & POLLOUT)) {
                const ssize_t n = ::send(socket_, input.data() + sent, std::min<size_t>(input.size() - sent, 1 << 16),
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    sent += static_cast<size_t>(n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    inputClosed = true; // the child stopped reading: its answer or its end says why
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                char* into = headerDone ? target : reinterpret_cast<char*>(header) + headerRead;
                const size_t room = headerDone ? targetLeft : sizeof header - headerRead;
                if (headerDone && room == 0)
                    return true;
                const ssize_t n = ::recv(socket_, into, std::min<size_t>(room, 1 << 20), MSG_DONTWAIT);
                if (n == 0) {
                    outcome_ = Outcome::Ended;
                    return false;
                }
                if (n < 0) {
                    if (errno == EAGAIN || errno == EINTR)
                        continue;
                    outcome_ = Outcome::Ended;
                    return false;
                }
                if (!headerDone) {
                    headerRead += static_cast<size_t>(n);
                    if (headerRead == sizeof header) {
                        headerDone = true;
                        if (header[0] != kMetafileDrawingMagic) {
                            outcome_ = Outcome::Failed;
                            return false;
                        }
                        std::tie(target, targetLeft) = more(header);
                        if (!target && targetLeft > 0) {
                            outcome_ = Outcome::Failed;
                            return false;
                        }
                        if (targetLeft == 0)
                            return true;
                    }
                } else {
                    target += n;
                    targetLeft -= static_cast<size_t>(n);
                    if (targetLeft == 0)
                        return true;
                }
            }
        }
    }

    // Waits, within the time the exchange has left, for the child to end once it has answered in
    // full; false (outcome set, the child killed) when it writes more than it announced, fails to
    // end in time or the run is stopped meanwhile. status is how it ended.
    bool finish(int& status)
    {
        bool outputClosed = false;
        for (;;) {
            if (ended(status))
                return true;
            if (abandoned.load()) {
                outcome_ = Outcome::Stopped;
                return false;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                outcome_ = Outcome::TooLong;
                return false;
            }
            // The socket tells when the child writes or lets go of it; once it has let go, short
            // naps until it is gone.
            pollfd fds[1] = {{socket_, POLLIN, 0}};
            const int wait = static_cast<int>(std::min<long long>(left.count(), outputClosed ? 5 : 50));
            const int ready = ::poll(fds, outputClosed ? 0 : 1, wait);
            if (ready <= 0 || outputClosed)
                continue;
            char extra[256];
            const ssize_t n = ::recv(socket_, extra, sizeof extra, MSG_DONTWAIT);
            if (n > 0) {
                outcome_ = Outcome::Failed;
                return false;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                outputClosed = true;
        }
    }

    // Why the exchange failed, in words, once the child has been ended: on every failure it is
    // killed unless it has ended already, so that a child that answers wrongly and goes on writing
    // (or stops answering but lives on) is never waited for.
    QString failure()
    {
        int status = 0;
        bool endedByItself = ended(status);
        // A child that closed its side is most likely ending: its end is seen a moment later.
        for (int nap = 0; !endedByItself && outcome_ == Outcome::Ended && nap < 200; ++nap) {
            ::poll(nullptr, 0, 5);
            endedByItself = ended(status);
        }
        if (!endedByItself) {
            ::kill(pid_, SIGKILL);
            status = reap();
        }
        switch (outcome_) {
        case Outcome::TooLong:
            return QString("drawing it took longer than %1 seconds, so it was stopped").arg(limitWallSeconds.load());
        case Outcome::Stopped:
            return "its drawing was stopped on request";
        case Outcome::Failed:
            if (!endedByItself)
                return "its drawing process answered with something other than the picture asked for, so it was stopped";
            break;
        default:
            break;
        }
        if (!endedByItself)
            return "its drawing process ended its answer without ending, so it was stopped";
        // The processor-time limit ends the child with SIGXCPU, or SIGKILL a second later should it
        // go on: only a child that used that time was ended by the limit.
        const bool cpuLimit = WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL) &&
                              usedSeconds_ + 0.25 >= static_cast<double>(limitCpuSeconds.load());
        if (cpuLimit)
            return QString("drawing it took more than %1 seconds of processor time, so it was stopped")
                .arg(limitCpuSeconds.load());
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            return "its drawing process was killed (signal 9) from outside the program";
        if (WIFSIGNALED(status))
            return QString("its drawing broke off (signal %1)").arg(WTERMSIG(status));
        return "its drawing process ended without a picture";
    }

    // Waits for the child to end (it has answered, or been killed) and gives its status.
    int reap()
    {
        int status = 0;
        if (pid_ > 0) {
            rusage usage {};
            while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            pid_ = 0;
            noteUsage(usage);
        }
        return status;
    }

    static constexpr qint64 kBaseMegabytes = 1024;

private:
    // Whether the child has ended, without waiting; status is then how.
    bool ended(int& status)
    {
        if (pid_ <= 0)
            return true;
        rusage usage {};
        pid_t got = 0;
        while ((got = ::wait4(pid_, &status, WNOHANG, &usage)) < 0 && errno == EINTR) {
        }
        if (got != pid_)
            return false;
        pid_ = 0;
        noteUsage(usage);
        return true;
    }

    void noteUsage(const rusage& usage)
    {
        usedSeconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }

    enum class Outcome { None, TooLong, Stopped, Ended, Failed };
    pid_t pid_ = 0;
    double usedSeconds_ = 0; // processor time of the ended child
    int socket_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    Outcome outcome_ = Outcome::None;
};

QImage drawInChild(const std::string& wmf, double dpi, QString& detail, int width, int height)
{
    const std::string program = MetafileDrawingProgram();
    if (program.empty()) {
        detail = "the program that draws metafiles, tintara-wmf-draw, is missing from the installation";
        return {};
    }
    if (abandoned.load()) {
        detail = "its drawing was stopped on request";
        return {};
    }
    DrawingProcess process;
    if (!process.start(program, dpi, width, height, detail))
        return {};
    QImage image;
    QByteArray reason;
    const bool answered = process.exchange(wmf, [&](const uint32_t* header) -> std::pair<char*, size_t> {
        if (header[1] == 0) {
            if (header[2] > 4096)
                return {nullptr, 1};
            reason.resize(static_cast<qsizetype>(header[2]));
            return {reason.data(), reason.size()};
        }
        const uint32_t w = header[2], h = header[3];
        if (w == 0 || h == 0 || w > static_cast<uint32_t>(kMaxPictureSide) || h > static_cast<uint32_t>(kMaxPictureSide) ||
            (width > 0 && height > 0 && (w != static_cast<uint32_t>(width) || h != static_cast<uint32_t>(height))))
            return {nullptr, 1};
        image = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
        if (image.isNull() || image.bytesPerLine() != static_cast<qsizetype>(w) * 4)
            return {nullptr, 1};
        return {reinterpret_cast<char*>(image.bits()), static_cast<size_t>(image.sizeInBytes())};
    });
    int status = 0;
    if (!answered || !process.finish(status)) {
        detail = process.failure();
        return {};
    }
    if (!WIFEXITED(status) || (!image.isNull() && WEXITSTATUS(status) != 0)) {
        detail = "its drawing process failed";
        return {};
    }
    if (image.isNull()) {
        detail = reason.isEmpty() ? QString("the metafile drew nothing") : QString::fromUtf8(reason);
        return {};
    }
    return image;
}

} // namespace

QImage RenderWmf(const std::string& wmf, double dpi, QString& detail, int frameWidth, int frameHeight)
{
    if (const MetafileDrawer draw = drawerHere.load())
        return draw(wmf, dpi, detail, frameWidth, frameHeight);
    return drawInChild(wmf, dpi, detail, frameWidth, frameHeight);
}

MetafileDrawingLimits CurrentMetafileDrawingLimits()
{
    return {limitCpuSeconds.load(), limitWallSeconds.load()};
}

void SetMetafileDrawingLimits(const MetafileDrawingLimits& limits)
{
    limitCpuSeconds = std::max(1, limits.cpuSeconds);
    limitWallSeconds = std::max(1, limits.wallSeconds);
}

void AbandonMetafileDrawings() { abandoned = true; }

void SetMetafileDrawerHere(MetafileDrawer draw) { drawerHere = draw; }

std::string MetafileDrawingProgram()
{
    for (const std::string& candidate :
         HelperFileCandidates(RunningProgramFolder(), TINTARA_LIBEXEC_FROM_BIN, "tintara-wmf-draw"))
        if (isProgram(candidate))
            return candidate;
    return {};
}

} // namespace tintara
