#pragma once
#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>

namespace tarvo::test {

// Files the suites write and read back.

// The whole file; empty when it cannot be read.
QByteArray readAll(const QString& path);
// Writes the file whole; fails the run when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);
// An entry of a zip file, or a null array when there is no unzip to read it with.
QByteArray zipEntry(const QString& zip, const QString& entry);
// The text of a PDF as pdftotext gives it (keeping the page's layout when asked); empty when
// there is no pdftotext.
QString pdfText(const QString& pdf, bool layout = true);
// The image as a baseline JPEG file's bytes (Qt's own writer, the given quality).
QByteArray jpegOf(const QImage& image, int quality = 90);
// A picture file that is none: "text", "empty", "cut" (the first 500 bytes of a real JPEG
// photo, which a decoder would fill up with grey), or "huge" (a JPEG of a few hundred bytes
// whose header claims 30000 x 30000 pixels).
void writeNonPicture(const QString& path, const QString& kind);
// The bytes of a JPEG file whose header claims the given size over the data of an 8 x 8 photo.
QByteArray jpegClaiming(int width, int height);
// A real PNG photo of one colour, written row by row without holding the picture in memory, so
// that a picture of many megapixels takes a moment.
void writeLargePng(const QString& path, int width, int height, QRgb colour);

}  // namespace tarvo::test
