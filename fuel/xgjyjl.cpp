#include "fuel/xgjyjl.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "fuel/costledger.h"
#include "fuel/dcykxx.h"
#include "fuel/xzjyjl.h"
#include "fuel/ykxx.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcpub.h"
#include "masterdata/dcycr.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"
#include "widgets/pickdialog.h"

namespace tarvo {

namespace {
const QString kCard = QStringLiteral("油卡");
const QString kCash = QStringLiteral("现金");

// Runs fn with the computations off, so that writing one field does not rewrite another.
struct Quiet {
    explicit Quiet(bool& f) : flag(f), was(f) { flag = true; }
    ~Quiet() { flag = was; }
    bool& flag;
    bool was;
};
}  // namespace

TFormxgjyjl::TFormxgjyjl(QWidget* owner) : RecordDialog(owner, QStringLiteral("修改加油记录")) {
    setSaveButtonName(QStringLiteral("BitBtn5"));
    addField(QStringLiteral("车牌号码"));                                                // 1 Cphm
    addFieldBeside(QStringLiteral("  油气站"));                                          // 2 Yqzmc
    addField(QStringLiteral("加油日期"));                                                // 3 Jydrq
    addFieldBeside(QStringLiteral("油卡编号"));                                          // 4 Ykbh
    addField(QStringLiteral("    单价"), Number);                                        // 5 Dj
    addFieldBeside(QStringLiteral("    金额"), Number);                                  // 6 Je
    addField(QStringLiteral("  加油量"), Number);                                        // 7 Jyl
    addFieldBeside(QStringLiteral("油料标号"));                                          // 8 Ylbh
    addField(QStringLiteral("本次里程"), Number);                                        // 9 Bclc
    addFieldBeside(QStringLiteral("上次里程"), Number);                                  // 10 Sclc
    addField(QStringLiteral("上次行程"), Number);                                        // 11 scxc
    addFieldBeside(QStringLiteral("上次油耗"), Number);                                  // 12 Scyh
    addField(QStringLiteral("经手人"));                                                  // 13 jyJsr
    addFieldBeside(QStringLiteral("  备注"));                                            // 14 Bz
    ComboBox1 = addComboField(QStringLiteral("付款方式"), QStringLiteral("ComboBox1"));  // 15
    ComboBox1->addItems({kCash, kCard});
    ComboBox1->setCurrentIndex(-1);

    addPickButton(1, QStringLiteral("BitBtn1"), [this] {
        TFormdcclxx::run(this, TFormdcclxx::kAvailable,
                         [this](DataSet& q) { setText(1, q.asString(QStringLiteral("cphm"))); });
    });
    const auto code = [this](int n) {
        return [this, n] {
            pick<TFormdcpub>(this, TFormdcpub::preload(), [this, n](DataSet& q) {
                setText(n, q.asString(QStringLiteral("bmmc")));
            });
        };
    };
    addPickButton(2, QStringLiteral("BitBtn2"), code(2));
    addPickButton(8, QStringLiteral("BitBtn3"), code(8));
    addPickButton(3, QStringLiteral("BitBtn6"), [this] {
        QPushButton* self = findChild<QPushButton*>(QStringLiteral("BitBtn6"));
        const bool taken = pickDateInto(this, field(3));
        self->setVisible(false);
        if (taken) ComboBox1->setFocus();
    });
    BitBtn7 = addPickInto<TFormdcykxx>(4, QStringLiteral("BitBtn7"), QStringLiteral("ykbh"));
    addPickInto<TFormdcycr>(13, QStringLiteral("BitBtn4"), QStringLiteral("ygxm"));

    // Cash pays from no card: the card number goes, as in the add dialog.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString& kind) {
        if (!quiet_ && kind == kCash) setText(4, QString());
    });
    connect(field(6), &QLineEdit::textChanged, this, [this] { amountChanged(); });
    connect(field(7), &QLineEdit::textChanged, this, [this] { litresChanged(); });
    connect(field(11), &QLineEdit::textChanged, this, [this] { distanceChanged(); });

    // Enter: plate, station, date, payment kind, card, grade, price … remark.
    setEnterTo(3, 15);
    setEnterTo(15, 4);
    setEnterTo(4, 8);
    setEnterTo(8, 5);
    setEnterTo(7, 9);
    noEnter(14);
    finishLayout();
}

void TFormxgjyjl::fill(const DataSet& row) {
    const Quiet quiet(quiet_);
    auto put = [&](int n, const char* column) {
        setText(n, row.asString(QString::fromLatin1(column)));
    };
    put(1, "cphm");
    ComboBox1->setEditText(row.asString(QStringLiteral("fkfs")));
    put(2, "Yqzmc");
    put(3, "Jydrq");
    put(4, "ykbh");
    put(8, "ylbh");
    put(5, "dj");
    put(6, "je");
    put(7, "jyl");
    put(9, "bclc");
    put(10, "sclc");
    put(11, "scxc");
    put(12, "scyh");
    put(13, "jyjsr");
    put(14, "bz");
    recordId = row.asInteger(QStringLiteral("iid"));
}

bool TFormxgjyjl::eventFilter(QObject* o, QEvent* e) {
    const bool handled = RecordDialog::eventFilter(o, e);
    // The card pick is offered only for a card payment.
    if (e->type() == QEvent::FocusIn && o == field(4) && ComboBox1->currentText() != kCard)
        BitBtn7->setVisible(false);
    return handled;
}

void TFormxgjyjl::amountChanged() {
    if (quiet_ || text(5).isEmpty()) return;
    const Quiet quiet(quiet_);
    if (!Fmt::isFloat(text(5))) setText(5, QStringLiteral("1"));
    const double price = Fmt::parseFloat(text(5));
    // A half-typed amount waits for the next key.
    if (price != 0 && Fmt::isFloat(text(6)))
        setText(7, Fmt::showFloat(RoundToDigits(2, Fmt::parseFloat(text(6)) / price)));
}

void TFormxgjyjl::litresChanged() {
    if (quiet_ || text(5).isEmpty()) return;
    if (!Fmt::isFloat(text(5)) || !Fmt::isFloat(text(7))) return;
    const Quiet quiet(quiet_);
    setText(6, Fmt::showFloat(Fmt::parseFloat(text(5)) * Fmt::parseFloat(text(7))));
}

void TFormxgjyjl::distanceChanged() {
    if (quiet_ || text(11).isEmpty() || text(6).isEmpty()) return;
    if (!Fmt::isFloat(text(11)) || !Fmt::isFloat(text(6))) return;
    const double d = Fmt::parseFloat(text(11));
    if (d != 0) setText(12, Fmt::showFloat(RoundToDigits(2, Fmt::parseFloat(text(6)) / d)));
}

void TFormxgjyjl::BitBtn1Click() {
    if (!required(1, QStringLiteral("车牌号码不能为空！"))) return;
    if (!required(3, QStringLiteral("加油日期不能为空！"))) return;
    const std::optional<QDateTime> date = dateOf(3, QStringLiteral("加油日期格式不对！"));
    if (!date) return;
    double v[13] = {};
    for (int n : {5, 7, 9, 10, 11, 12}) {
        const Quiet quiet(quiet_);
        v[n] = numberOf(n);
    }
    // Record, ledger row and card all move by the amount in cents.
    const double amount = typedMoney(text(6));
    if (!acceptMoney(amount, true, QStringLiteral("加油金额"))) {
        field(6)->setFocus();
        return;
    }
    const QString plate = text(1);
    const QString kind = ComboBox1->currentText();
    if (kind != kCash && kind != kCard) {
        Msg::show(QStringLiteral("付款方式不能为空！"));
        ComboBox1->setFocus();
        return;
    }
    // A cash fuelling names no card, whatever the card field still holds.
    const bool byCard = kind == kCard;
    const QString cardNo = byCard ? text(4).trimmed() : QString();
    if (byCard && cardNo.isEmpty()) {
        Msg::show(QStringLiteral("油卡编号不能为空！"));
        field(4)->setFocus();
        return;
    }
    fleetOf(plate);

    {
        // The card is read within the write, so that another copy's payment cannot slip in
        // between the check of its balance and the debit.
        Transaction t;
        std::optional<FuelRecord::Card> card;
        if (byCard) {
            card = FuelRecord::card(cardNo);
            if (!card) {
                field(4)->setFocus();
                Msg::show(FuelRecord::kUnknownCard);
                return;
            }
        }
        DataSet* q = dbhouse->qcx;
        q->close();
        q->setSql(QStringLiteral("select cphm,ykbh,je from cl_jyjlb where iid= :iid "));
        q->setParam(QStringLiteral("iid"), recordId);
        q->open();
        // Deleted by another copy meanwhile: its card money went back with it.
        if (q->isEmpty()) {
            q->close();
            Msg::show(kRecordGone);
            return;
        }
        const QString oldPlate = q->asString(QStringLiteral("cphm"));
        const QString oldCard = q->asString(QStringLiteral("ykbh"));
        const double oldAmount = RoundToDigits(2, q->asFloat(QStringLiteral("je")));
        q->close();
        // The new card must hold the amount once what this record paid from it is back.
        if (card) {
            const bool sameCard = oldCard.compare(cardNo, Qt::CaseInsensitive) == 0;
            const double available = card->balance + (sameCard ? oldAmount : 0);
            if (amount > RoundToDigits(2, available)) {
                Msg::show(QStringLiteral("油卡余额不够本次付款，请先充值"));
                return;
            }
        }
        // What the record paid before goes back to its card, what it pays now is taken from
        // the card it names now.
        // A card that is gone has nothing to take back.
        if (!oldCard.isEmpty() && FuelRecord::card(oldCard))
            FuelRecord::moveCardMoney(oldCard, oldAmount);
        const auto [before, after, unit, type] =
            FuelRecord::pay(card, cardNo, amount, text(2), QString());

        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(QStringLiteral(
            "update cl_jyjlb set Cphm= :cphm,Yqzmc= :yqzmc,Jydrq= :jydrq,Fkfs= :fkfs,Ykbh= :ykbh,"
            "Ylbh= :ylbh,Dj= :dj,Je= :je,Jyl= :jyl,Bclc= :bclc,Sclc= :sclc,scxc= :scxc,"
            "Scyh= :scyh,jyJsr= :jyjsr,Bz= :bz,sscd= :sscd,yklx= :yklx,jyqkye= :jyqkye,"
            "jyhkye= :jyhkye  where iid= :iid "));
        up->setParam(QStringLiteral("cphm"), plate);
        up->setParam(QStringLiteral("yqzmc"), unit);
        up->setParam(QStringLiteral("jydrq"), *date);
        up->setParam(QStringLiteral("fkfs"), kind);
        up->setParam(QStringLiteral("ykbh"), cardNo);
        up->setParam(QStringLiteral("ylbh"), text(8));
        up->setParam(QStringLiteral("dj"), v[5]);
        up->setParam(QStringLiteral("je"), amount);
        up->setParam(QStringLiteral("jyl"), v[7]);
        up->setParam(QStringLiteral("bclc"), v[9]);
        up->setParam(QStringLiteral("sclc"), v[10]);
        up->setParam(QStringLiteral("scxc"), v[11]);
        up->setParam(QStringLiteral("scyh"), v[12]);
        up->setParam(QStringLiteral("jyjsr"), text(13));
        up->setParam(QStringLiteral("bz"), text(14));
        up->setParam(QStringLiteral("sscd"), CurrentFleet);
        up->setParam(QStringLiteral("yklx"), type);
        up->setParam(QStringLiteral("jyqkye"), before);
        up->setParam(QStringLiteral("jyhkye"), after);
        up->setParam(QStringLiteral("iid"), recordId);
        up->exec();
        CostLedger::write(recordId, CostLedger::kFuel,
                          CostLedger::Entry(plate, *date, amount, text(13), CurrentFleet));
        // A new date or plate can change the newest fuelling of either vehicle.
        FuelRecord::updateOdometer(plate);
        if (oldPlate.compare(plate, Qt::CaseInsensitive) != 0) FuelRecord::updateOdometer(oldPlate);
        t.commit();
    }
    Msg::show(QStringLiteral("修改成功！"));
    accept();
}

}  // namespace tarvo
