#pragma once
// Reading a picture file that is already open, as Qt's picture reader reads a device.
#include "core/base/kept_file.h"

#include <QIODevice>

#include <algorithm>

namespace tintara {

// An opened file as Qt's reader reads it: from the descriptor at the reader's position, no further
// than checkedSize, the length it had when it was checked, and then zeros up to paddedSize (the
// padding a BMP's last row may lack). It notes when the file ends before checkedSize (it was cut
// while being read) or a read fails: Qt's reader leaves the rows it could not read undrawn and
// says nothing, so the picture must not be used then. The file stays open while this is in use.
class OpenedFileDevice : public QIODevice {
public:
    OpenedFileDevice(const OpenedFile& file, qint64 checkedSize, qint64 paddedSize)
        : fd_(file.descriptor()), checked_(checkedSize), padded_(std::max(checkedSize, paddedSize))
    {
    }
    ~OpenedFileDevice() override { close(); }
    bool openForReading() { return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return padded_; }
    bool endedEarly() const { return endedEarly_; }
    bool failed() const { return failed_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int fd_;
    qint64 checked_;
    qint64 padded_;
    bool endedEarly_ = false;
    bool failed_ = false;
};

} // namespace tintara
