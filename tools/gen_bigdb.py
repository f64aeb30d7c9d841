#!/usr/bin/env python3
"""Fills a copy of the shipped database with years of an office's records, for benchmarks and
for trying the program on a realistic volume.

    tools/gen_bigdb.py --from build/shipped/qelvdemo.mdb --to /tmp/big.mdb [--seed 1] [--scale 1]

At scale 1: 10,000 vehicles, 600 drivers, 3,200 fuel cards, 1,000,000 fuel records with their
ledger rows, 200,000 top-ups, 50,000 allocations, 100,000 dispatches, 100,000 repair orders with
300,000 lines, and inspections, policies, fees and violations with their ledger and due rows,
dated over five years up to --end. The same seed, scale and end give the same file.

Card balances hold: every card's balance is its top-ups plus allocations in, less allocations
out and fuel paid with it, and each record's before/after columns follow that running balance.
A card payment that the card cannot cover is paid in cash instead.
"""

import argparse
import datetime
import os
import random
import shutil
import sqlite3
import sys

OPERATOR = "admin"
OPERATOR_ID = "001"
FUEL_GRADES = ["92#", "95#", "98#", "0#柴油"]
PRICES = {"92#": 7.2, "95#": 7.7, "98#": 8.6, "0#柴油": 7.0}
SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾萧田董潘袁蔡蒋余于杜叶程魏苏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方邹熊白孟秦邱侯江尹薛闫段雷黎史龙陶贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
GIVEN = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华建国志红玉兰文斌辉鹏飞宇浩然晨阳"
BRANDS = [("一汽大众", "捷达"), ("上汽大众", "帕萨特"), ("东风日产", "轩逸"), ("丰田", "凯美瑞"),
          ("江铃", "全顺"), ("金杯", "海狮"), ("宇通", "ZK6116"), ("福田", "欧曼")]
KINDS = ["轿车", "商务车", "客车", "货车"]
COLOURS = ["白色", "黑色", "银色", "蓝色", "红色"]
SHOPS = [("顺达汽修厂", "010-6123%04d"), ("安驰汽车服务", "010-8456%04d"), ("城东修理厂", "010-5234%04d"),
         ("快捷养护中心", "010-6678%04d"), ("北环汽配维修", "010-8890%04d")]
REPAIRS = [("更换机油", "机油", "4L"), ("更换刹车片", "刹车片", "前轮"), ("更换轮胎", "轮胎", "205/55R16"),
           ("更换电瓶", "蓄电池", "60Ah"), ("空调检修", "冷媒", "R134a"), ("更换滤芯", "空气滤芯", "通用"),
           ("钣金喷漆", "油漆", "原厂色"), ("更换雨刮", "雨刮片", "24寸")]
PLACES = ["总部", "机场", "火车站", "开发区", "市政府", "分公司", "工地", "仓库", "会展中心", "港口"]
REASONS = ["接待客户", "送货", "参加会议", "外出办事", "接送员工", "检查工地", "采购物资"]
FEES = ["养路费", "车船税", "运管费", "停车月票"]
VIOLATIONS = ["超速", "闯红灯", "违章停车", "不按车道行驶", "未系安全带"]
INSURERS = ["人保财险", "平安保险", "太平洋保险", "国寿财险"]
POLICIES = ["交强险", "商业险"]


def ts(seconds, start):
    return (start + datetime.timedelta(seconds=seconds)).strftime("%Y-%m-%d %H:%M:%S")


class Numbers:
    """Document numbers as the program makes them: prefix, yyMMdd, operator id, serial."""

    def __init__(self, prefix, width):
        self.prefix, self.width, self.count = prefix, width, {}

    def next(self, when):
        day = when[2:4] + when[5:7] + when[8:10]
        n = self.count.get(day, 0) + 1
        self.count[day] = n
        return "%s%s%s%0*d" % (self.prefix, day, OPERATOR_ID, self.width, n)


def money(x):
    return round(x + 0.0, 2)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--from", dest="src", required=True, help="the shipped database")
    ap.add_argument("--to", dest="dst", required=True, help="the file to write (replaced)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--scale", type=float, default=1.0, help="fraction of the full volumes")
    ap.add_argument("--end", default="2026-12-31", help="last day of the records (yyyy-mm-dd)")
    ap.add_argument("--years", type=int, default=5)
    a = ap.parse_args()

    rnd = random.Random(a.seed)
    n = lambda full, least=1: max(least, int(full * a.scale))
    end = datetime.datetime.strptime(a.end, "%Y-%m-%d") + datetime.timedelta(days=1)
    start = end - datetime.timedelta(days=365 * a.years + a.years // 4)
    span = int((end - start).total_seconds()) - 1
    when = lambda: rnd.randrange(span)  # seconds after start
    day_time = lambda: rnd.randrange(7 * 3600, 20 * 3600)  # office hours

    if os.path.exists(a.dst):
        os.remove(a.dst)
    shutil.copyfile(a.src, a.dst)
    db = sqlite3.connect(a.dst, isolation_level=None)
    db.execute("pragma journal_mode=memory")
    db.execute("pragma synchronous=off")
    db.execute("pragma cache_size=-262144")
    # Filling without indexes and making them afterwards is several times faster.
    indexes = db.execute("select name, sql from sqlite_master where type='index' and sql is not null").fetchall()
    db.execute("begin")
    for name, _ in indexes:
        db.execute('drop index "%s"' % name)

    def insert(table, columns, rows):
        db.executemany("insert into %s(%s) values(%s)" % (table, ",".join(columns), ",".join("?" * len(columns))),
                       rows)

    def person():
        return rnd.choice(SURNAMES) + rnd.choice(GIVEN) + (rnd.choice(GIVEN) if rnd.random() < 0.6 else "")

    # Master data.
    fleets = ["车队%02d" % i for i in range(1, n(20, 2) + 1)]
    insert("cl_sscdb", ["sscd"], [(f,) for f in fleets])
    depts = ["部门%02d" % i for i in range(1, n(30, 2) + 1)]
    insert("cl_bmb", ["bmmc"], [(d,) for d in depts]) if has_column(db, "cl_bmb", "bmmc") else None
    drivers = []
    seen = set()
    while len(drivers) < n(600, 5):
        p = person()
        if p not in seen:
            seen.add(p)
            drivers.append(p)
    insert("cl_ygb", ["Ygxm", "Bmmc", "zw", "Xb", "Sjhm", "Rzrq", "Sfty"],
           [(d, rnd.choice(depts), "驾驶员", rnd.choice("男男男女"), "139%08d" % rnd.randrange(10 ** 8),
             ts(rnd.randrange(span // 2), start)[:10] + " 00:00:00", "否") for d in drivers])

    # Cards: main cards feed their sub-cards; single cards are topped up directly.
    opened = start.strftime("%Y-%m-%d") + " 00:00:00"
    units = ["单位%02d" % i for i in range(1, n(40, 2) + 1)]
    cards = []  # [number, type, unit, main index or None]
    mains = n(200)
    for i in range(mains):
        cards.append(["Z%06d" % (i + 1), "主卡", units[i % len(units)], None])
    for i in range(n(2000)):
        m = rnd.randrange(mains)
        cards.append(["F%06d" % (i + 1), "副卡", cards[m][2], m])
    for i in range(n(1000)):
        cards.append(["D%06d" % (i + 1), "单卡", rnd.choice(units), None])
    payers = [i for i, c in enumerate(cards) if c[1] != "主卡"]
    subs_of = {}
    for i, c in enumerate(cards):
        if c[3] is not None:
            subs_of.setdefault(c[3], []).append(i)

    # Vehicles, each with a fleet, a driver and a card to pay with.
    vehicles = []  # [plate, fleet, driver, card index, odometer]
    plates = set()
    letters = "ABCDEFGHJKLMNPQRSTUVWXYZ"
    while len(vehicles) < n(10000, 10):
        plate = "京" + rnd.choice(letters) + "".join(rnd.choice("0123456789" + letters[:10]) for _ in range(5))
        if plate in plates:
            continue
        plates.add(plate)
        vehicles.append([plate, rnd.choice(fleets), rnd.choice(drivers), rnd.choice(payers),
                         float(rnd.randrange(1000, 30000))])

    # Money events in time order: top-ups, allocations and fuel; balances run through them.
    balance = [0.0] * len(cards)
    topup_cards = [i for i, c in enumerate(cards) if c[1] != "副卡"]
    events = []
    for _ in range(n(200000)):
        events.append((when(), 0, rnd.choice(topup_cards)))
    for _ in range(n(50000)):
        events.append((when(), 1, rnd.randrange(mains)))
    for _ in range(n(1000000)):
        events.append((when(), 2, rnd.randrange(len(vehicles))))
    events.sort()

    def flush_fuel(fuel, ledger):
        # Written as they come, so that memory stays small.
        insert("cl_jyjlb", ["iid", "Cphm", "Yqzmc", "Jydrq", "Fkfs", "Ykbh", "Ylbh", "Dj", "Je", "Jyl", "Bclc", "Sclc",
                            "scxc", "Scyh", "jyJsr", "Bz", "sscd", "jyqkye", "jyhkye", "scbglyh", "yklx", "djh"], fuel)
        insert("cl_xhmxb", ["riid", "Cphm", "Fsrq", "Fylb", "Je", "Jsrxm", "Czy", "sscd", "rsqdh"], ledger)
        fuel.clear()
        ledger.clear()

    fuel_no, topup_no = Numbers("JY", 4), Numbers("CZ", 4)
    first = db.execute("select ifnull(max(iid), 0) from cl_jyjlb").fetchone()[0]
    fuel, ledger, topups, allocs = [], [], [], []
    fuel_id = first
    for t, kind, who in events:
        at = ts(t, start)
        if kind == 0:
            c = cards[who]
            amount = money(rnd.choice([500, 1000, 1500, 2000, 3000]) * (1 if c[1] == "单卡" else 1.6))
            before = balance[who]
            balance[who] = money(before + amount)
            topups.append((c[0], c[2], before, amount, balance[who], "", at, rnd.choice(drivers),
                           rnd.choice(["现金", "转账", "支票"]), c[1], topup_no.next(at)))
        elif kind == 1:
            subs = subs_of.get(who)
            if not subs:
                continue
            s = rnd.choice(subs)
            amount = money(min(balance[who], rnd.choice([1000, 2000, 3000, 5000])))
            zb, fb = balance[who], balance[s]
            balance[who], balance[s] = money(zb - amount), money(fb + amount)
            allocs.append((cards[who][0], cards[who][2], zb, amount, balance[who], cards[s][0], cards[s][2], fb,
                           amount, balance[s], "", at, rnd.choice(drivers), "", "主卡"))
        else:
            v = vehicles[who]
            grade = rnd.choice(FUEL_GRADES)
            price = round(PRICES[grade] + rnd.uniform(-0.4, 0.4), 2)
            litres = round(rnd.uniform(20, 70), 2)
            amount = money(price * litres)
            dist = float(rnd.randrange(150, 700))
            previous = v[4]
            reading = previous + dist
            v[4] = reading
            card = v[3]
            pay_card = rnd.random() < 0.8 and balance[card] >= amount
            if pay_card:
                c = cards[card]
                before = balance[card]
                balance[card] = money(before - amount)
                paid = ("油卡", c[0], c[2], c[1], before, balance[card])
            else:
                paid = ("现金", "", "", "", 0.0, 0.0)
            fuel_id += 1
            driver = v[2] if rnd.random() < 0.9 else rnd.choice(drivers)
            per100 = round(100.0 * litres / dist, 2)
            fuel.append((fuel_id, v[0], paid[2], at, paid[0], paid[1], grade, price, amount, litres, reading,
                         previous, dist, round(litres / dist, 4), driver, "", v[1], paid[4], paid[5], per100,
                         paid[3], fuel_no.next(at)))
            ledger.append((fuel_id, v[0], at, "加油费", amount, driver, OPERATOR, v[1], ""))
            if len(fuel) >= 100000:
                flush_fuel(fuel, ledger)
    flush_fuel(fuel, ledger)
    del events
    insert("cl_ykczb", ["Ykbh", "ykdw", "Czqje", "czje", "czhje", "Bz", "drq", "jsr", "fkfs", "yklx", "djh"], topups)
    insert("cl_zktofkb", ["zkbh", "zkdw", "czqjez", "czjez", "czhjez", "fkbh", "fkdw", "czqjef", "czjef", "czhjef",
                          "bz", "drq", "jsr", "fkfs", "yklx"], allocs)
    insert("cl_ykxxb", ["ykbh", "Fkrq", "Jsr", "Ykdw", "Dqye", "Bz", "sfty", "yklx"],
           [(c[0], opened, OPERATOR, c[2], balance[i], "", "否", c[1]) for i, c in enumerate(cards)])
    insert("cl_cldab", ["Cphm", "Clpp", "Clxh", "Cllx", "Clys", "Zws", "Gmrq", "Jsyxm", "Ssbm", "Dqzt", "Sscd",
                        "Ykbh", "Sfty", "sclc", "Cslc"],
           [(v[0], b[0], b[1], rnd.choice(KINDS), rnd.choice(COLOURS), float(rnd.choice([5, 7, 12, 45])), opened,
             v[2], rnd.choice(depts), "可用", v[1], cards[v[3]][0], "否", v[4], 0.0)
            for v in vehicles for b in [rnd.choice(BRANDS)]])

    # Dispatches; most have come back.
    pc_no = Numbers("PC", 4)
    rows = []
    for t in sorted(when() for _ in range(n(100000))):
        at = ts(t, start)
        v = rnd.choice(vehicles)
        go = start + datetime.timedelta(seconds=t)
        back = go + datetime.timedelta(hours=rnd.randrange(1, 30))
        km = float(rnd.randrange(10, 400))
        odo = float(rnd.randrange(1000, 200000))
        row = [pc_no.next(at), at[:10] + " 00:00:00", rnd.choice(depts), person(), person(), str(rnd.randrange(1, 5)),
               rnd.choice(["市内", "长途"]), rnd.choice(REASONS), "1天", str(int(km)), v[2], v[0],
               rnd.choice(PLACES), rnd.choice(PLACES), odo, "", at[:10] + " 00:00:00",
               at[11:], at]
        if back < end and rnd.random() < 0.9:
            b = back.strftime("%Y-%m-%d %H:%M:%S")
            glf, tcf, qtf = money(km * 0.8), float(rnd.choice([0, 10, 20])), float(rnd.choice([0, 0, 50]))
            row += [b[:10] + " 00:00:00", b[11:], b, odo + km,
                    round((back - go).total_seconds() / 3600, 2), km, glf, tcf, qtf, money(glf + tcf + qtf), "", "是"]
        else:
            row += [None] * 10 + ["", "否"]
        rows.append(row)
    insert("x_pcdjb", ["djh", "sqdrq", "ycbm", "sqr", "ycr", "rs", "yclx", "ycsy", "ycsj", "gls", "sjxm", "cphm",
                       "cfaddr", "mdaddr", "qsbds", "pcbzsm", "ksdrq", "ksdsj", "kssj", "jsdrq", "jsdsj", "jssj",
                       "jsbds", "sc", "xsgls", "glf", "tcf", "qtf", "hjje", "hcbzsm", "sfjc"], rows)

    # Repair orders, three lines each.
    wb_no = Numbers("WB", 4)
    heads, lines = [], []
    for t in sorted(when() for _ in range(n(100000))):
        at = ts(t, start)
        day = at[:10] + " 00:00:00"
        v = rnd.choice(vehicles)
        shop, phone = rnd.choice(SHOPS)
        phone = phone % rnd.randrange(10000)
        no = wb_no.next(at)
        labour = parts = 0.0
        for item, part, spec in rnd.sample(REPAIRS, 3):
            gs = float(rnd.choice([0, 50, 80, 120, 200]))
            qty = float(rnd.randrange(1, 5))
            price = float(rnd.randrange(20, 800))
            je = money(qty * price)
            labour += gs
            parts += je
            lines.append((no, day, item, gs, "", part, spec, "个", qty, price, je, money(gs + je), "", shop, phone,
                          v[0], ""))
        heads.append((no, day, v[0], shop, phone, "", money(labour), money(parts), money(labour + parts), 0.0, ""))
    insert("s_yprkhzb", ["djh", "drq", "cphm", "wxcmc", "wxclxdh", "bzsm", "gsje", "pjje", "hjje", "sl", "zdjh"],
           heads)
    insert("s_yprkmxb", ["djh", "drq", "wxxm", "gsje", "spbh", "spmc", "xhgg", "dw", "sl", "dj", "je", "hjje",
                         "bzsm", "wxcmc", "wxclxdh", "cphm", "zdjh"], lines)
    del heads, lines

    # Compliance records with their ledger and due rows: yearly inspections and policies for part
    # of the fleet, periodic fees and violations. Only the newest due row of a vehicle is open.
    def yearly(table, count):
        out = []
        for _ in range(count):
            v = rnd.choice(vehicles)
            out.append((v, start + datetime.timedelta(seconds=when())))
        out.sort(key=lambda r: r[1])
        return out

    def next_id(table):
        return db.execute("select ifnull(max(iid), 0) from %s" % table).fetchone()[0]

    def open_latest(rows, plate_of, due_of):
        latest = {}
        for i, r in enumerate(rows):
            latest[plate_of(r)] = i
        return {i for i in latest.values()}

    nj_no = Numbers("NJ", 5)
    ins, dues, led = [], [], []
    iid = next_id("cl_yjjlb")
    recs = yearly("cl_yjjlb", n(50000))
    open_rows = open_latest(recs, lambda r: r[0][0], None)
    for k, (v, t) in enumerate(recs):
        iid += 1
        at = t.strftime("%Y-%m-%d") + " 00:00:00"
        due = (t + datetime.timedelta(days=365)).strftime("%Y-%m-%d") + " 00:00:00"
        fee = float(rnd.choice([150, 200, 260, 300]))
        no = nj_no.next(at)
        ins.append((iid, v[0], no, at, fee, "检测站%02d" % rnd.randrange(1, 9), v[2], due, "", v[1], OPERATOR))
        dues.append((iid, v[0], at, due, due, no, fee, "检测站", OPERATOR, "否" if k in open_rows else "是", v[1], ""))
        led.append((iid, v[0], at, "年检费用", fee, v[2], OPERATOR, v[1], ""))
    insert("cl_yjjlb", ["iid", "Cphm", "Njh", "Njrq", "Njfy", "Cgsmc", "Jsr", "Dqrq", "Bz", "sscd", "czy"], ins)
    insert("cl_njdqb", ["riid", "cphm", "Njrq", "Xcnjrq", "cxXcnjrq", "Njh", "njje", "Cgsmc", "Jsr", "Sfcl", "sscd",
                        "bz"], dues)
    ledger += led

    ins, dues, led = [], [], []
    iid = next_id("cl_bxjlb")
    recs = yearly("cl_bxjlb", n(50000))
    open_rows = open_latest(recs, lambda r: r[0][0], None)
    for k, (v, t) in enumerate(recs):
        iid += 1
        at = t.strftime("%Y-%m-%d") + " 00:00:00"
        due = (t + datetime.timedelta(days=365)).strftime("%Y-%m-%d") + " 00:00:00"
        amount = float(rnd.choice([950, 1200, 3500, 4800]))
        no = "BD%010d" % rnd.randrange(10 ** 10)
        kind, firm = rnd.choice(POLICIES), rnd.choice(INSURERS)
        ins.append((iid, v[0], no, at, kind, firm, amount, v[2], due, v[1], "", OPERATOR))
        dues.append((iid, v[0], at, no, kind, amount, firm, "否" if k in open_rows else "是", due, OPERATOR, "", v[1],
                     due))
        led.append((iid, v[0], at, "投保费用", amount, v[2], OPERATOR, v[1], ""))
    insert("cl_bxjlb", ["iid", "Cphm", "Bsdh", "Tbrq", "Bszl", "Bsgsmc", "Tbje", "Jsr", "Dqrq", "sscd", "bz", "czy"],
           ins)
    insert("cl_bxdqb", ["riid", "cphm", "Tbrq", "Tbdh", "Bxzl", "bxje", "Bxgs", "Sfcl", "Dqrq", "Jsr", "bz", "sscd",
                        "cxdqrq"], dues)
    ledger += led

    ins, dues, led = [], [], []
    iid = next_id("cl_gfglb")
    recs = yearly("cl_gfglb", n(20000))
    open_rows = open_latest(recs, lambda r: r[0][0], None)
    for k, (v, t) in enumerate(recs):
        iid += 1
        at = t.strftime("%Y-%m-%d") + " 00:00:00"
        periodic = rnd.random() < 0.7
        months = float(rnd.choice([1, 3, 6, 12]))
        amount = float(rnd.choice([100, 200, 480, 1200]))
        name = rnd.choice(FEES)
        ins.append((iid, v[0], name, at, amount, "交通局", "周期付" if periodic else "一次付", months, v[2], "", v[1]))
        if periodic:
            due = (t + datetime.timedelta(days=int(months) * 30)).strftime("%Y-%m-%d") + " 00:00:00"
            dues.append((iid, v[0], at, name, amount, "交通局", "周期付", months, "", "否" if k in open_rows else "是",
                         OPERATOR, due, due, v[1]))
        led.append((iid, v[0], at, "规费费用", amount, v[2], OPERATOR, v[1], ""))
    insert("cl_gfglb", ["iid", "Cphm", "Fymc", "Jfrq", "Jfje", "Sfdw", "Jffs", "Zqsl", "Jsr", "Bz", "sscd"], ins)
    insert("cl_gfdqb", ["riid", "cphm", "jfrq", "Fymc", "Fyje", "Sfdw", "Jffs", "Jfzq", "Bz", "Sfcl", "Jsr", "Xcjfrq",
                        "cxXcjfrq", "sscd"], dues)
    ledger += led

    ins, led = [], []
    iid = next_id("cl_wzjlb")
    for v, t in yearly("cl_wzjlb", n(20000)):
        iid += 1
        at = t.strftime("%Y-%m-%d %H:%M:%S")
        fine = float(rnd.choice([50, 100, 200, 500]))
        ins.append((iid, v[0], rnd.choice(VIOLATIONS), at, fine, float(rnd.choice([0, 1, 3, 6])), v[2],
                    rnd.choice(PLACES), "", v[1]))
        led.append((iid, v[0], at, "违章罚款", fine, v[2], OPERATOR, v[1], ""))
    insert("cl_wzjlb", ["iid", "Cphm", "Wzxm", "Wzrq", "Fkje", "Kf", "Jsrxm", "Wzdd", "bz", "sscd"], ins)
    ledger += led

    insert("cl_xhmxb", ["riid", "Cphm", "Fsrq", "Fylb", "Je", "Jsrxm", "Czy", "sscd", "rsqdh"], ledger)
    del ledger
    for _, sql in indexes:
        db.execute(sql)
    db.execute("commit")
    db.close()
    print("written %s" % a.dst)


def has_column(db, table, column):
    return any(r[1].lower() == column for r in db.execute("pragma table_info(%s)" % table))


if __name__ == "__main__":
    sys.exit(main())
