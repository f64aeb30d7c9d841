#pragma once
#include <QDateTime>
#include <QImage>

#include "widgets/dialogs.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;

namespace tarvo {

class DataSet;

// The body that the vehicle add and edit dialogs share: the 22 vehicle fields (Edit1..Edit22,
// with the status box ComboBox1 as the 17th and the fleet box edit20 as the 20th), their ">>>"
// buttons, the hidden disabled flag cb1 and the photo group (Edit23,
// BitBtn1, Image1, spSkinButton3). "保存" is spSkinButton1 and "返回" spSkinButton2.
class VehicleDialog : public RecordDialog {
    Q_OBJECT
  public:
    QComboBox* ComboBox1;        // 当前状态
    QComboBox* edit20;           // 所属车队
    QCheckBox* cb1;              // 是否停用, never visible
    QLineEdit* Edit23;           // 图片位置
    QPushButton* picButton;      // BitBtn1, the photo path's ">>>"
    QLabel* Image1;              // the picture
    QPushButton* spSkinButton3;  // 删除图片

  protected:
    VehicleDialog(QWidget* owner, const QString& caption, const QString& cardLabel);

    // Every field value of a save, read and converted before anything is written.
    struct Values {
        QString cphm, clpp, clxh, cllx, clys;
        double zzd = 0, zws = 0, clyh = 0, cslc = 0;
        QString fdjh, cjh, gysmc;
        double gmjg = 0;
        QDateTime gmrq;
        QString jsyxm, ssbm, dqzt, sscz, czsjhm, sscd, ykbh, bz, sfty;
    };
    // The checks every save starts with, in their order; false after a check's message.
    bool checkFields();
    // Empty number fields become "0", plate and brand are trimmed (on screen).
    void normaliseFields();
    // Every value of the fields; a number that is not one throws the conversion error.
    Values readValues();
    // Binds the columns Clpp..Sfty of a statement from the values (not the plate).
    static void bindValues(DataSet* q, const Values& v);

    // The fleet box lists every fleet; its text is kept.
    void fillFleets();
    // Empties the photo path and the picture.
    void clearPhoto();
    // Shows a picture (scaled into the box); a null image empties it.
    void showPicture(const QImage& image);
    // Lets the operator choose a picture file: its path goes into Edit23 and it shows.
    void choosePicture();
    // The JPEG bytes to store for Edit23: those made when the file was chosen, or those of a
    // file typed by hand; empty when the field is empty or names no file.
    QByteArray chosenPhoto() const;

    // The row of the photo group's buttons.
    QHBoxLayout* photoButtons() const { return photoButtons_; }

  private:
    QHBoxLayout* photoButtons_;
    QString heldPath_;  // the file chosen last, and the bytes made of it then
    QByteArray heldPhoto_;
};

}  // namespace tarvo
