#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace tarvo {

// Photos are kept in the database as JPEG data. These turn a chosen picture file into the bytes
// to store and stored bytes back into an image to show; they know nothing of any table.
//
// Every picture, chosen or stored, is read through read() below, which looks at the size a file
// claims before it decodes anything: a few hundred bytes can claim a picture of gigabytes.
namespace Photo {

// The most pixels a picture may have (the photos of a 200-megapixel camera pass); a picture
// that claims more is no picture to this program.
constexpr qint64 kMaxPixels = 200'000'000;
// What a picture is read down to for showing: more than any photo frame of the screens needs.
constexpr qint64 kShownPixels = 1024 * 1024;
// A stored photo fits in kStoredSide x kStoredSide. A larger picture, and a JPEG that is
// progressive or built of several scans, is stored re-encoded as a baseline JPEG of that size at
// most, so that showing a stored photo is quick; a baseline JPEG that fits is stored as it is.
constexpr int kStoredSide = 4096;
constexpr qint64 kStoredPixels = qint64(kStoredSide) * kStoredSide;

// True when the bytes begin with a JPEG start-of-image marker.
bool isJpeg(const QByteArray& bytes);

// Encodes an image as JPEG (libjpeg, baseline, the given quality). Throws Error when the image is
// empty or the encoder fails.
QByteArray encodeJpeg(const QImage& image, int quality = 90);

// Reads a picture from a file or stored bytes, scaled down (never up, the aspect kept) to at
// most `pixels` pixels while it is decoded, so that a large picture never exists in full. A
// null image when it is no picture of a known format, claims more than kMaxPixels, would cost
// more time or memory to read than a photo may (judged from its header before anything is
// decoded), or (with `whole`) when its data ends before the picture does.
QImage read(QIODevice& in, qint64 pixels, bool whole);

// Decodes stored JPEG data for display, as far as it goes; a null image when the data is empty,
// no JPEG, or cannot be shown.
QImage decode(const QByteArray& bytes, qint64 pixels = kShownPixels);

// The bytes to store for a picture file: a baseline JPEG that fits in kStoredSide x kStoredSide
// byte for byte; any other picture read (a larger or progressive JPEG, BMP, PNG, GIF, ...)
// encoded as JPEG, scaled down to fit in that square. Throws Error with
// notAPicture() when the file cannot be read or is no picture, so that a caller can refuse
// before it writes anything.
QByteArray jpegFromFile(const QString& path);

// A picture file as an image to show; a null image when it is none or when its data ends
// before the picture does.
QImage loadFile(const QString& path, qint64 pixels = kShownPixels);

// The message that refuses a file that is no picture.
QString notAPicture(const QString& path);

}  // namespace Photo

// The vehicle photo table cl_cltpb: at most one row per plate.
namespace VehiclePhoto {

// The stored photo of a plate; empty when there is none. Read on the data module's qdctp.
QByteArray read(const QString& plate);
// Replaces the photo of a plate (delete, then insert) on qup; the caller holds the transaction.
void write(const QString& plate, const QByteArray& jpeg);
// Removes the photo of a plate on qup.
void remove(const QString& plate);

}  // namespace VehiclePhoto

}  // namespace tarvo
