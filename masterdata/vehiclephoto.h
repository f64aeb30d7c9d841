#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace tarvo {

// Photos are kept in the database as JPEG data. These turn a chosen picture file into the bytes
// to store and stored bytes back into an image to show; they know nothing of any table.
namespace Photo {

// True when the bytes begin with a JPEG start-of-image marker.
bool isJpeg(const QByteArray& bytes);

// Encodes an image as JPEG (libjpeg, baseline, the given quality). Throws Error when the image is
// empty or the encoder fails.
QByteArray encodeJpeg(const QImage& image, int quality = 90);

// Decodes stored JPEG data for display; a null image when the data is empty or damaged.
QImage decode(const QByteArray& bytes);

// The bytes to store for a picture file: a JPEG file byte for byte, any other picture that Qt
// reads (BMP, PNG, ...) encoded as JPEG. Throws Error when the file cannot be read or is no
// picture, so that a caller can refuse before it writes anything.
QByteArray jpegFromFile(const QString& path);

// A picture file as an image to show (JPEG through the decoder above, other formats through Qt);
// a null image when it is none or when its data ends before the picture does.
QImage loadFile(const QString& path);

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
