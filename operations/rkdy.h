#pragma once
#include <QString>

class QWidget;

namespace tarvo {

class TFormxzrk;

// The printed repair order ("report/sdgrk1w.rmf"): the order's lines in groups of 220, one
// header row per group in tb_khb and one row per line in tb_mxb, which the template reads as
// master and detail.

// The header as the entry form shows it, as typed.
struct RepairOrderSheet {
    QString orderNo;
    QString date;
    QString plate;
    QString shop;
    QString phone;
    QString note;
    QString labour;
    QString parts;
    QString total;
};

// Numbers the lines of the working table s_yprkmxb_ls into groups of 220 (key: order number,
// "_" and the group number) and refills tb_khb and tb_mxb from them, in one transaction. The
// date and totals are converted first, so that a value that does not convert changes nothing.
void fillRepairOrder(const RepairOrderSheet& order);

// 打印预览 of the entry form: the order as shown, saved or not. Checks the date and plate,
// drops the blank lines, fills the print tables, shows the preview, then gives the form its
// 50 blank lines back. Nothing is saved to the order tables.
void printRepairOrder(TFormxzrk* form);

// 报表设计: the template in the report designer over the order printed last.
void designRepairOrder(QWidget* owner);

}  // namespace tarvo
