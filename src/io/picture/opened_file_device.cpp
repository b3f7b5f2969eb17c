/*
 * Serves Qt's reads from an open descriptor with pread at the device's position. Bytes come from
 * the file only up to checked_, and zeros follow up to padded_. A read that fails or hits the
 * file's end early is recorded.
 */
#include "io/picture/opened_file_device.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace tintara {

qint64 OpenedFileDevice::readData(char* data, qint64 maxSize)
{
    const qint64 at = pos();
    qint64 done = 0;
    // pread at an explicit offset leaves the descriptor's own offset alone.
    while (done < maxSize && at + done < checked_) {
        const ssize_t n = ::pread(fd_, data + done, static_cast<size_t>(std::min(maxSize - done, checked_ - at - done)),
                                  static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed_ = true;
            // Bytes already read are returned; -1 comes only when none were.
            return done > 0 ? done : -1;
        }
        if (n == 0) {
            endedEarly_ = true;
            return done;
        }
        done += n;
    }
    // Checked 1000, padded 1002, position 990, 20 asked: 10 bytes come from the file, then 2
    // zeros.
    const qint64 zeros = std::min(maxSize - done, padded_ - at - done);
    if (zeros > 0) {
        std::memset(data + done, 0, static_cast<size_t>(zeros));
        done += zeros;
    }
    return done;
}

} // namespace tintara
