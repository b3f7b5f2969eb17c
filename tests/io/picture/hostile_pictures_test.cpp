// Pictures that once made a reader crash, hang, read outside its buffer or ask for gigabytes
// (found by fuzzing or made by hand, kept under tests/data/hostile/pictures): each is now refused
// with a message that names the file, or read whole, and reading it ends.
#include "io/picture/picture_file.h"
#include "io/picture/wmf_render.h"

#include <QDir>
#include <QFile>
#include <QSize>

#include <gtest/gtest.h>

#include <map>

using namespace tintara;

TEST(HostilePictures, EachIsRefusedWithAMessageOrReadWhole)
{
    // What the message must say where the file has to be refused.
    const std::map<QString, QString> refused = {
        {"wmf-part-below-the-bitmap.wmf", "draws outside its bitmap"},
        {"wmf-record-larger-than-the-file.wmf", "a record larger than the file"},
        {"wmf-bitmap-of-unknown-compression.wmf", "unknown compression"},
        {"bmp-rows-beyond-any-number.bmp", "damaged or incomplete"},
        {"wmf-bitmap-after-a-record-of-function-0.wmf", "draws outside its bitmap"},
        {"wmf-bitmap-drawn-far-beyond-its-box.wmf", "draws over far more than the picture"},
        {"wmf-bitmap-header-beyond-its-record.wmf", "a bitmap record is cut short"},
        {"tiff-deflate-strips-64-bytes-garbled.tif", "strip 5 of its 8 does not decode"},
        {"tiff-jpeg-tile-ending-early.tif", "tile 15 of its 24 does not decode"},
        {"tiff-jpeg-tiles-64-bytes-garbled.tif", "tile 15 of its 24 does not decode"},
    };
    // What must be read whole, at the frame its records set: this one's placeable header names a
    // box of 32262 x 239 pixels over a frame of 6 x 5, and drawing the box took minutes.
    const std::map<QString, QSize> whole = {
        {"wmf-vast-placeable-box.wmf", QSize(6, 5)},
    };
    // What the fuzzer found keeping the drawing library busy: each is drawn, or refused when its
    // drawing reaches the bound (held low here, so the test is quick). Whether it is drawn in time
    // depends on how busy the machine is, so its two readings are not compared.
    const QString bounded = "wmf-fuzz-";
    const MetafileDrawingLimits saved = CurrentMetafileDrawingLimits();
    SetMetafileDrawingLimits({2, 60});
    const QDir dir(QStringLiteral(TINTARA_TEST_DATA "/hostile/pictures"));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const PictureReadResult read = ReadPictureData(file.readAll(), name);
        // Read from the file itself, which a plain BMP is decoded from without holding its bytes,
        // it fares the same.
        if (name.startsWith(bounded)) {
            EXPECT_TRUE(read.ok() || read.error.contains("so it was stopped")) << read.error.toStdString();
            continue;
        }
        const PictureReadResult fromFile = ReadPictureFile(dir.filePath(name));
        EXPECT_EQ(fromFile.error, read.error) << name.toStdString();
        EXPECT_EQ(fromFile.image, read.image) << name.toStdString();
        if (const auto expected = refused.find(name); expected != refused.end()) {
            EXPECT_FALSE(read.ok()) << name.toStdString();
            EXPECT_TRUE(read.error.contains(name)) << read.error.toStdString();
            EXPECT_TRUE(read.error.contains(expected->second)) << read.error.toStdString();
        } else if (const auto size = whole.find(name); size != whole.end()) {
            EXPECT_TRUE(read.ok()) << read.error.toStdString();
            EXPECT_EQ(read.image.size(), size->second) << name.toStdString();
        } else if (read.ok()) {
            EXPECT_GT(read.image.width(), 0) << name.toStdString();
        } else {
            EXPECT_FALSE(read.error.isEmpty()) << name.toStdString();
        }
    }
    SetMetafileDrawingLimits(saved);
}
