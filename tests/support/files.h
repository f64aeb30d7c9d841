#pragma once
#include <QByteArray>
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
// A picture file that is none: "text", "empty", or "cut" (the first 500 bytes of a real JPEG
// photo, which a decoder would fill up with grey).
void writeNonPicture(const QString& path, const QString& kind);

}  // namespace tarvo::test
