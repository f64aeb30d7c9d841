#include "fuel/xzjyjl.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "fuel/costledger.h"
#include "fuel/dcykxx.h"
#include "fuel/ykxx.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcpub.h"
#include "masterdata/dcycr.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"
#include "widgets/pickdialog.h"

namespace tarvo {

namespace FuelRecord {

std::optional<Card> card(const QString& number) {
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select * from cl_ykxxb where ykbh= :ykbh order by iid "));
    q->setParam(QStringLiteral("ykbh"), number);
    q->open();
    if (q->isEmpty()) {
        q->close();
        return std::nullopt;
    }
    Card c(q->asString(QStringLiteral("ykdw")), q->asFloat(QStringLiteral("dqye")),
           q->asString(QStringLiteral("yklx")));
    q->close();
    return c;
}

double moveCardMoney(const QString& number, double delta) {
    const std::optional<Card> c = card(number);
    if (!c) throw Error(kUnknownCard);
    FuelCard::setBalance(number, RoundToDigits(2, c->balance + delta));
    return c->balance;
}

Payment pay(const std::optional<Card>& card, const QString& number, double amount,
            const QString& unit, const QString& type) {
    if (!card) return {0, 0, unit, type};
    const double stored = moveCardMoney(number, -amount);
    return {stored, RoundToDigits(2, stored - amount), card->unit, card->type};
}

void updateOdometer(const QString& plate) {
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral(
        "select bclc from cl_jyjlb where cphm= :cphm order by jydrq desc,iid desc limit 1"));
    q->setParam(QStringLiteral("cphm"), plate);
    q->open();
    const bool any = !q->isEmpty();
    const double reading = any ? RoundToDigits(2, q->asFloat(QStringLiteral("bclc"))) : 0;
    q->close();
    DataSet* up = dbhouse->qup;
    up->close();
    if (any) {
        up->setSql(QStringLiteral("update cl_cldab set sclc= :sclc where cphm= :cphm "));
        up->setParam(QStringLiteral("sclc"), reading);
    } else {
        // Without a fuelling the vehicle is back at the reading it came with.
        up->setSql(QStringLiteral("update cl_cldab set sclc=Cslc where cphm= :cphm "));
    }
    up->setParam(QStringLiteral("cphm"), plate);
    up->exec();
}

}  // namespace FuelRecord

namespace {
const QString kCash = QStringLiteral("现金");
const QString kCard = QStringLiteral("油卡");
const QString kPreviousChanged =
    QStringLiteral("上次里程表读数已有变动，现已更新为最新读数，请核对后重新保存！");

bool isEnter(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
}  // namespace

TFormxzjyjl::TFormxzjyjl(QWidget* owner) : RecordDialog(owner, QStringLiteral("新增加油记录")) {
    setSaveButtonName(QStringLiteral("BitBtn5"));
    addField(QStringLiteral("车牌号码"));                      // 1 Cphm
    addFieldBeside(QStringLiteral("油卡所在单位"));            // 2 Yqzmc
    addField(QStringLiteral("加油日期"));                      // 3 Jydrq
    addFieldBeside(QStringLiteral("油卡编号"));                // 4 Ykbh
    addField(QStringLiteral("    单价"), Number);              // 5 Dj
    addFieldBeside(QStringLiteral("    金额"), Number);        // 6 Je
    addField(QStringLiteral("  加油量"), Number);              // 7 Jyl
    addFieldBeside(QStringLiteral("油料标号"));                // 8 Ylbh
    addField(QStringLiteral("本次里程表读数(公里)"), Number);  // 9 Bclc
    addFieldBeside(QStringLiteral("上次里程表读数"), Number);  // 10 Sclc
    addField(QStringLiteral("车辆行程"), Number);              // 11 scxc
    addFieldBeside(QStringLiteral("上次油耗"), Number);        // 12 Scyh
    addField(QStringLiteral("加油人"));                        // 13 jyJsr
    addFieldBeside(QStringLiteral("  备注"));                  // 14 Bz
    addField(QStringLiteral("油卡余额"));                      // 15 jyqkye
    addFieldBeside(QStringLiteral("上次百公里油耗"), Number);  // 16 scbglyh
    addField(QStringLiteral("所属车队"));                      // 17
    addFieldBeside(QStringLiteral("油卡类型"));                // 18 yklx
    for (int n : {2, 15, 18}) field(n)->setReadOnly(true);

    // The unit labels beside two computed fields.
    auto unit = [this](int n, const QString& text, const QString& name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        int idx = form()->indexOf(field(n)), row = 0, col = 0, rs = 0, cs = 0;
        form()->getItemPosition(idx, &row, &col, &rs, &cs);
        form()->addWidget(l, row, col + 1);
        return l;
    };
    QLabel* perKm = unit(12, QStringLiteral("(每公里元)"), QStringLiteral("Label19"));
    unit(16, QStringLiteral("升"), QStringLiteral("Label20"));
    // The cost per kilometre is computed and saved but not shown.
    field(12)->setVisible(false);
    findChild<QLabel*>(QStringLiteral("Label12"))->setVisible(false);
    perKm->setVisible(false);

    const int comboRow = form()->rowCount();
    auto* kindLabel = new QLabel(QStringLiteral("付款方式"), this);
    kindLabel->setObjectName(QStringLiteral("Label21"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({kCash, kCard});
    ComboBox1->setCurrentIndex(-1);
    kindLabel->setBuddy(ComboBox1);
    auto* hint = new QLabel(QStringLiteral("先选择好付款方式"), this);
    hint->setObjectName(QStringLiteral("Label22"));
    hint->setStyleSheet(QStringLiteral("color: red;"));
    form()->addWidget(kindLabel, comboRow, 0, Qt::AlignRight);
    form()->addWidget(ComboBox1, comboRow, 1);
    form()->addWidget(hint, comboRow, 3, 1, 2);
    ComboBox1->installEventFilter(this);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, guard([this] { ComboBox1Change(); }));

    BitBtn9 = new QPushButton(QStringLiteral("计算加油量"), this);
    BitBtn9->setObjectName(QStringLiteral("BitBtn9"));
    BitBtn8 = new QPushButton(QStringLiteral("计算油耗"), this);
    BitBtn8->setObjectName(QStringLiteral("BitBtn8"));
    for (QPushButton* b : {BitBtn9, BitBtn8}) {
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("color: red;"));
    }
    form()->addWidget(BitBtn9, comboRow + 1, 1);
    form()->addWidget(BitBtn8, comboRow + 1, 4);
    connect(BitBtn9, &QPushButton::clicked, this, guard([this] { litres(true); }));
    connect(BitBtn8, &QPushButton::clicked, this, guard([this] {
                distance();
                consumption();
            }));

    QPushButton* vehicle = addPickButton(1, QStringLiteral("BitBtn1"), [this] {
        TFormdcclxx::run(this, TFormdcclxx::kAvailable, [this](DataSet& q) {
            setText(1, q.asString(QStringLiteral("cphm")));
            setText(17, q.asString(QStringLiteral("sscd")));
            setText(4, q.asString(QStringLiteral("ykbh")));
        });
        vehiclePicked();
    });
    vehicle->installEventFilter(this);
    BitBtn7 = addPickButton(4, QStringLiteral("BitBtn7"), [this] {
        pick<TFormdcykxx>(this, TFormdcykxx::preload(), [this](DataSet& q) {
            setText(4, q.asString(QStringLiteral("ykbh")));
            setText(2, q.asString(QStringLiteral("ykdw")));
            setText(15, Fmt::showFloat(q.asFloat(QStringLiteral("dqye"))));
            setText(18, q.asString(QStringLiteral("yklx")));
        });
    });
    addPickButton(3, QStringLiteral("BitBtn6"), [this] {
        QPushButton* self = findChild<QPushButton*>(QStringLiteral("BitBtn6"));
        const bool taken = pickDateInto(this, field(3));
        self->setVisible(false);
        if (taken) ComboBox1->setFocus();
    });
    addPickInto<TFormdcpub>(8, QStringLiteral("BitBtn3"), QStringLiteral("bmmc"));
    addPickInto<TFormdcycr>(13, QStringLiteral("BitBtn4"), QStringLiteral("ygxm"));

    onExit(1, [this] {
        if (text(1).isEmpty()) return;
        DataSet* q = dbhouse->qcx;
        q->close();
        q->setSql(QStringLiteral("select * from cl_cldab where cphm= :cphm "));
        q->setParam(QStringLiteral("cphm"), text(1));
        q->open();
        const QString reading = q->asString(QStringLiteral("sclc"));
        q->close();
        showPreviousReading(reading);
    });
    onExit(4, [this] {
        if (text(4).isEmpty() || text(1).isEmpty()) return;
        const std::optional<FuelRecord::Card> c = FuelRecord::card(text(4));
        setText(2, c ? c->unit : QString());
        setText(15, c ? Fmt::showFloat(c->balance) : QString());
    });
    onExit(9, [this] { readPreviousReading(); });
    // The previous reading belongs to the date: a corrected date looks it up again.
    connect(field(3), &QLineEdit::textChanged, this, guard([this] {
                if (!quiet_ && !text(1).isEmpty() && Fmt::isDate(text(3))) readPreviousReading();
            }));
    // Leaving the distance recomputes the cost per kilometre only.
    onExit(11, [this] {
        if (text(11).isEmpty() || text(6).isEmpty()) return;
        const double d = Fmt::parseFloat(text(11));
        if (d != 0) setText(12, Fmt::showFloat(RoundToDigits(2, Fmt::parseFloat(text(6)) / d)));
    });

    connect(field(5), &QLineEdit::textChanged, this, [this] { litres(false); });
    connect(field(6), &QLineEdit::textChanged, this, [this] { litres(false); });
    connect(field(9), &QLineEdit::textChanged, this, [this] {
        distance();
        consumption();
    });
    connect(field(10), &QLineEdit::textChanged, this, [this] { distance(); });
    connect(field(11), &QLineEdit::textChanged, this, [this] { consumption(); });

    setEnterTo(1, 4);
    setEnterTo(2, 3);
    setEnterTo(3, 8);
    setEnterTo(8, 5);
    setEnterTo(7, 9);
    setEnterTo(11, 13);
    setEnterTo(13, 16);
    setEnterTo(16, 14);
    noEnter(14);
    finishLayout();
    setText(3, Fmt::showDate(Env::today()));
    field(1)->setFocus();
}

bool TFormxzjyjl::eventFilter(QObject* o, QEvent* e) {
    // Enter goes plate, card number, payment kind, date, then on through the fuelling's
    // fields; a field that cannot be typed in (the card number of a cash payment, the card's
    // unit) is passed over.
    if (isEnter(e)) {
        if ((o == field(1) && field(4)->isReadOnly()) || o == field(4)) {
            ComboBox1->setFocus();
            return true;
        }
        if (o == ComboBox1 || o->objectName() == QStringLiteral("BitBtn1")) {
            (field(2)->isReadOnly() ? field(3) : field(2))->setFocus();
            return true;
        }
    }
    const bool handled = RecordDialog::eventFilter(o, e);
    if (e->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        const bool moved = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        // The card pick is offered only for a card payment.
        if (o == field(4) && ComboBox1->currentText() != kCard) BitBtn7->setVisible(false);
        if (o == field(9) && moved && text(3).isEmpty())
            Msg::show(QStringLiteral("加油日期不能为空！"));
    }
    return handled;
}

void TFormxzjyjl::vehiclePicked() {
    if (!text(1).isEmpty()) {
        DataSet* q = dbhouse->qcx;
        q->close();
        q->setSql(QStringLiteral("select * from cl_cldab where cphm= :cphm "));
        q->setParam(QStringLiteral("cphm"), text(1));
        q->open();
        const QString reading = q->asString(QStringLiteral("sclc"));
        q->close();
        showPreviousReading(reading);
    }
    if (!text(4).isEmpty()) {
        {
            const QSignalBlocker block(ComboBox1);
            ComboBox1->setCurrentIndex(ComboBox1->findText(kCard));
        }
        field(4)->setReadOnly(false);
        if (const std::optional<FuelRecord::Card> c = FuelRecord::card(text(4))) {
            setText(2, c->unit);
            setText(15, Fmt::showFloat(c->balance));
            setText(18, c->type);
        }
    }
}

std::optional<QString> TFormxzjyjl::lookUpPreviousReading() {
    if (text(3).isEmpty()) return std::nullopt;
    // The latest record of the plate dated before this one (by date, as the odometer follows).
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral(
        "select * from cl_jyjlb where cphm= :cphm and jydrq< :jydrq order by jydrq desc,iid desc"));
    q->setParam(QStringLiteral("cphm"), text(1));
    q->setParam(QStringLiteral("jydrq"), Fmt::parseDateTime(text(3)));
    q->open();
    std::optional<QString> reading;
    if (!q->isEmpty()) reading = q->asString(QStringLiteral("bclc"));
    q->close();
    if (reading || text(1).isEmpty()) return reading;
    // None before this date: the vehicle's own reading, not one left from another date.
    q->setSql(QStringLiteral("select * from cl_cldab where cphm= :cphm "));
    q->setParam(QStringLiteral("cphm"), text(1));
    q->open();
    if (!q->isEmpty()) reading = q->asString(QStringLiteral("sclc"));
    q->close();
    return reading;
}

void TFormxzjyjl::readPreviousReading() {
    if (const std::optional<QString> reading = lookUpPreviousReading())
        showPreviousReading(*reading);
}

void TFormxzjyjl::showPreviousReading(const QString& reading) {
    lookedUp_ = reading;
    setText(10, reading);
}

bool TFormxzjyjl::previousReadingTyped() const {
    return text(10) != lookedUp_;
}

void TFormxzjyjl::ComboBox1Change() {
    if (ComboBox1->currentText() == kCash) {
        field(4)->setReadOnly(true);
        for (int n : {4, 15, 18}) setText(n, QString());
    } else {
        field(4)->setReadOnly(false);
    }
}

void TFormxzjyjl::litres(bool loud) {
    if (quiet_ || text(5).isEmpty() || text(6).isEmpty()) return;
    try {
        if (!Fmt::isFloat(text(5))) setText(5, QStringLiteral("1"));
        const double price = Fmt::parseFloat(text(5));
        if (price != 0)
            setText(7, Fmt::showFloat(RoundToDigits(2, Fmt::parseFloat(text(6)) / price)));
    } catch (const ConvertError&) {
        // A half-typed amount ("-") waits for the next key; the button says what is wrong.
        if (loud) throw;
    }
}

void TFormxzjyjl::distance() {
    if (quiet_ || text(9).isEmpty() || text(10).isEmpty()) return;
    if (!Fmt::isFloat(text(9)) || !Fmt::isFloat(text(10))) return;
    setText(11, Fmt::showFloat(Fmt::parseFloat(text(9)) - Fmt::parseFloat(text(10))));
}

void TFormxzjyjl::consumption() {
    if (quiet_ || text(11).isEmpty() || text(6).isEmpty()) return;
    if (!Fmt::isFloat(text(11)) || !Fmt::isFloat(text(6))) return;
    const double d = Fmt::parseFloat(text(11));
    if (d == 0) return;
    setText(12, Fmt::showFloat(RoundToDigits(2, Fmt::parseFloat(text(6)) / d)));
    if (Fmt::isFloat(text(7)))
        setText(16, Fmt::showFloat(RoundToDigits(2, Fmt::parseFloat(text(7)) / d * 100)));
}

void TFormxzjyjl::BitBtn1Click() {
    if (!required(1, QStringLiteral("车牌号码不能为空！"))) return;
    if (text(16).isEmpty()) setText(16, QStringLiteral("0"));
    if (text(15).isEmpty()) setText(15, QStringLiteral("0"));
    if (!required(3, QStringLiteral("加油日期不能为空！"))) return;
    const QString kind = ComboBox1->currentText();
    if (kind.isEmpty()) {
        Msg::show(QStringLiteral("付款方式不能为空！"));
        ComboBox1->setFocus();
        return;
    }
    const QString cardNo = text(4).trimmed();
    if (kind == kCard && cardNo.isEmpty()) {
        Msg::show(QStringLiteral("油卡编号不能为空！"));
        return;
    }
    if (kind == kCash && !cardNo.isEmpty()) {
        Msg::show(QStringLiteral("付款方式为现金时，油卡编号应为空！"));
        return;
    }
    // Record, ledger row and card all move by the amount in cents.
    const double amount = typedMoney(text(6));
    if (!acceptMoney(amount, true, QStringLiteral("加油金额"))) {
        field(6)->setFocus();
        return;
    }
    // The card is judged by its stored balance; the one shown may be out of date.
    std::optional<FuelRecord::Card> card;
    auto cardPays = [&] {
        card = FuelRecord::card(cardNo);
        if (!card) {
            Msg::show(FuelRecord::kUnknownCard);
            return false;
        }
        if (amount > card->balance) {
            Msg::show(QStringLiteral("油卡余额不够本次付款，请先充值"));
            return false;
        }
        return true;
    };
    if (kind == kCard && !cardPays()) return;
    const std::optional<QDateTime> date = dateOf(3, QStringLiteral("加油日期格式不对！"));
    if (!date) return;

    // A previous reading the operator typed is saved as typed, with what the dialog computed
    // from it. One the dialog looked up must still be the one of this plate and date: when
    // the plate or date changed since, or another copy saved a fuelling meanwhile, the new
    // reading is shown with its distance and consumption and nothing is saved, so that what
    // is saved is what the operator saw. An empty one, never looked up, is filled in as
    // leaving the plate would have.
    const bool lookedUp = !previousReadingTyped();
    if (lookedUp) {
        const std::optional<QString> now = lookUpPreviousReading();
        if (now && *now != text(10)) {
            const bool shown = !text(10).isEmpty();
            showPreviousReading(*now);
            if (shown) {
                Msg::show(kPreviousChanged);
                return;
            }
        }
    }
    const QString previousShown = text(10);

    fleetOf(text(1));

    // Defaults are not typed: they compute nothing.
    quiet_ = true;
    const std::pair<int, const char*> defaults[] = {{5, "1"},  {6, "0"},  {7, "1"},  {9, "0"},
                                                    {10, "0"}, {11, "0"}, {12, "0"}, {15, "0"}};
    for (auto [n, d] : defaults)
        if (text(n).isEmpty()) setText(n, QLatin1String(d));
    quiet_ = false;
    const double price = Fmt::parseFloat(text(5));
    const double litresValue = Fmt::parseFloat(text(7));
    const double reading = Fmt::parseFloat(text(9));
    const double previous = Fmt::parseFloat(text(10));
    const double dist = Fmt::parseFloat(text(11));
    const double perKm = Fmt::parseFloat(text(12));
    const double per100 = Fmt::parseFloat(text(16));

    {
        Transaction t;
        // Read again within the write: another copy may have paid from the card, or saved a
        // fuelling of the vehicle, meanwhile.
        if (card && !cardPays()) return;
        if (lookedUp) {
            const std::optional<QString> now = lookUpPreviousReading();
            if (now && *now != previousShown) {
                showPreviousReading(*now);
                Msg::show(kPreviousChanged);
                return;
            }
        }
        const auto [before, after, unit, type] =
            FuelRecord::pay(card, cardNo, amount, text(2), text(18));
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "insert into cl_jyjlb(Cphm,Yqzmc,Jydrq,Fkfs,Ykbh,Ylbh,Dj,Je,Jyl,Bclc,Sclc,scxc,Scyh,"
            "jyJsr,Bz,sscd,jyqkye,jyhkye,scbglyh,yklx,djh ) values(:Cphm,:Yqzmc,:Jydrq,:Fkfs,"
            ":Ykbh,:Ylbh,:Dj,:Je,:Jyl,:Bclc,:Sclc,:scxc,:Scyh,:jyJsr,:Bz,:sscd,:jyqkye,:jyhkye,"
            ":scbglyh,:yklx,:djh )"));
        ins->setParam(QStringLiteral("Cphm"), text(1));
        ins->setParam(QStringLiteral("Yqzmc"), unit);
        ins->setParam(QStringLiteral("Jydrq"), *date);
        ins->setParam(QStringLiteral("Fkfs"), kind);
        ins->setParam(QStringLiteral("Ykbh"), cardNo);
        ins->setParam(QStringLiteral("Ylbh"), text(8));
        ins->setParam(QStringLiteral("Dj"), price);
        ins->setParam(QStringLiteral("Je"), amount);
        ins->setParam(QStringLiteral("Jyl"), litresValue);
        ins->setParam(QStringLiteral("Bclc"), reading);
        ins->setParam(QStringLiteral("Sclc"), previous);
        ins->setParam(QStringLiteral("scxc"), dist);
        ins->setParam(QStringLiteral("Scyh"), perKm);
        ins->setParam(QStringLiteral("jyJsr"), text(13));
        ins->setParam(QStringLiteral("Bz"), text(14));
        ins->setParam(QStringLiteral("sscd"), CurrentFleet);
        ins->setParam(QStringLiteral("jyqkye"), before);
        ins->setParam(QStringLiteral("jyhkye"), after);
        ins->setParam(QStringLiteral("scbglyh"), per100);
        ins->setParam(QStringLiteral("yklx"), type);
        ins->setParam(QStringLiteral("djh"), NextFuelNo());
        ins->exec();
        const qint64 id = ins->lastInsertId();
        CostLedger::write(id, CostLedger::kFuel,
                          CostLedger::Entry(text(1), *date, amount, text(13), CurrentFleet));
        FuelRecord::updateOdometer(text(1));
        t.commit();
    }
    if (dbhouse->query(QStringLiteral("qjycx"))->isOpen())
        ListScreen::requery(QStringLiteral("qjycx"));
    resetForNext();
}

void TFormxzjyjl::resetForNext() {
    // The consumption goes too: kept, it would be saved again for the next vehicle.
    for (int n : {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}) setText(n, QString());
    lookedUp_.clear();
    setText(3, Fmt::showDate(Env::today()));
    {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentIndex(-1);
    }
    field(4)->setReadOnly(false);
    field(1)->setFocus();
}

}  // namespace tarvo
