#pragma once
#include <QImage>

#include "widgets/dialogs.h"

class QAction;
class QLabel;

namespace tarvo {

class DataSet;

// The fields of one accident as both accident dialogs show them: Edit1…Edit13 for the columns
// of cl_sgb, Edit14 the path of a photo file (not stored) and Image1 the photo, with its
// right-click menu N1 "选择照片" / N2 "删除照片". There is no Enter navigation.
class AccidentDialog : public RecordDialog {
    Q_OBJECT
  public:
    AccidentDialog(QWidget* owner, const QString& caption);

    QLabel* Image1;
    QAction* N1;  // 选择照片
    QAction* N2;  // 删除照片

  protected:
    // Every value of a save, read and converted before anything is written.
    struct Values {
        QStringList texts;  // Edit1…Edit13 as typed
        QDateTime drq;
        double bxpje = 0;
        QByteArray photo;  // JPEG bytes to store; empty leaves the stored photo as it is
    };
    // An empty payout becomes 0; plate, driver and date must be there and the date must read
    // as one. The photo is the one the dialog holds for the path in Edit14; a path typed by
    // hand is read here, so that a file that is no picture refuses the save before anything is
    // written (the stored photo is not lost). Nothing after a check's message; conversion
    // errors throw.
    std::optional<Values> readValues();
    // Binds the columns of cl_sgb (not the key) and the operator.
    static void bindAccident(DataSet* q, const Values& v);
    // Replaces the accident's photo (delete, then insert) when the save carries one.
    static void writePhoto(qint64 riid, const QByteArray& photo);

    // Shows a picture, stretched to the frame; a null image empties it.
    void showPicture(const QImage& image);
    // Shows a photo and holds its JPEG bytes as what a save stores for `path` in Edit14; the
    // bytes are held rather than read again from the file at the save, which another dialog
    // may have overwritten meanwhile. Empty arguments let go of the photo.
    void holdPhoto(const QString& path, const QByteArray& jpeg, const QImage& image);

  private:
    QString photoPath_;  // the path the held photo was read from
    QByteArray photo_;   // the JPEG bytes a save stores while Edit14 names photoPath_

    // The picture-open dialog: on OK the path goes into Edit14 and the picture shows.
    void choosePhoto();
};

// Adds accidents; stays open for the next one.
class TFormxzsg : public AccidentDialog {
    Q_OBJECT
  public:
    explicit TFormxzsg(QWidget* owner);

  protected:
    void BitBtn1Click() override;

  private:
    // Picture and fields empty, today's date proposed.
    void startEntry();
};

}  // namespace tarvo
