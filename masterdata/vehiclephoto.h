#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace tarvo {

// Photos are kept in the database as JPEG data. These turn a chosen picture file into the bytes
// to store and stored bytes back into an image to show; they know nothing of any table.
//
// Every picture, chosen or stored, is decoded by the reader tarvo-imgread in a process of its
// own, which has a gigabyte of memory and a few seconds of processor time and is stopped when it
// takes longer than readLimitMs(): a few hundred bytes can claim a picture of gigabytes or hours.
// What is stored is always the reader's own baseline JPEG made from its decoding, never the
// bytes of the file.
namespace Photo {

// The most pixels a picture may have (the photos of a 200-megapixel camera pass); a picture
// that claims more is no picture to this program.
constexpr qint64 kMaxPixels = 200'000'000;
// What a picture is read down to for showing: more than any photo frame of the screens needs.
constexpr qint64 kShownPixels = 1024 * 1024;
// A stored photo fits in kStoredSide x kStoredSide, and so does a picture shown.
constexpr int kStoredSide = 4096;
constexpr qint64 kStoredPixels = qint64(kStoredSide) * kStoredSide;

// True when the bytes begin with a JPEG start-of-image marker.
bool isJpeg(const QByteArray& bytes);

// Decodes stored JPEG data for display, scaled down (never up, the aspect kept) to at most
// `pixels` pixels and kStoredSide on either side. A null image when the data is empty, no JPEG,
// not whole, or not decoded within the reader's limits. Recent results are kept by the data's
// hash, so that moving back onto a row shows its photo at once, or again none.
QImage decode(const QByteArray& bytes, qint64 pixels = kShownPixels);

// The bytes to store for a picture file (JPEG, PNG, BMP, GIF, icon, PBM/PGM/PPM, XBM, XPM): a
// baseline JPEG made from its decoding, scaled down to fit in kStoredSide x kStoredSide and
// turned upright by its EXIF orientation. Throws Error with notAPicture() when the file is no
// plain file, no picture, or not a whole one within the reader's limits, so that a caller can
// refuse before it writes anything.
QByteArray jpegFromFile(const QString& path);

// The message that refuses a file that is no picture.
QString notAPicture(const QString& path);

// How long one reading may take, the reader's start included (milliseconds); settable for tests.
int readLimitMs();
void setReadLimitMs(int ms);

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
