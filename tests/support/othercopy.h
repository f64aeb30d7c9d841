#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace tarvo::test {

// A connection of its own to the file, opened as another copy of the program opens it (busy
// timeout of 5 s); `ready` readies it as the program readies its own (collation, private
// scratch tables). Fails the run when the file cannot be opened.
QSqlDatabase openConnection(const QString& path, const QString& name, bool ready = false);

// Another copy of the program on the same file, for as long as the object lives.
class OtherCopy {
  public:
    explicit OtherCopy(const QString& path, const QString& name = QStringLiteral("other copy"));
    ~OtherCopy();
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;

    // The first value of the statement's first row; fails the run when the statement fails.
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const;
    void exec(const QString& sql, const QVariantList& values = {}) const { scalar(sql, values); }
    // The error a statement meets, empty when it runs.
    QString error(const QString& sql) const;

  private:
    QString name_;
};

}  // namespace tarvo::test
