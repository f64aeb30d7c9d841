-- Tarvo database schema: every table the program reads or writes.
--
-- The program never creates or alters tables. This file, run once on an empty SQLite file,
-- makes the database that ships with the system (see seed.sql for its rows).
--
-- Conventions
--   iid         INTEGER PRIMARY KEY AUTOINCREMENT in every table. AUTOINCREMENT keeps keys from
--               being reused after a delete (even "delete from" of the whole table): ledger, due,
--               photo and attachment rows point to their records by key.
--   text        TEXT COLLATE NOCASE, so that = and unique checks ignore letter case.
--   date-time   TEXT without a collation, always the fixed-width form "yyyy-MM-dd HH:mm:ss"
--               (a date alone is "yyyy-MM-dd 00:00:00"). Text order is then time order. Each one
--               is marked "-- date-time" below. Dates that the screens keep as typed text are
--               ordinary text columns.
--   amount and other numbers REAL, counters INTEGER, files and pictures BLOB.
-- Records refer to each other by copied texts (plate, name, card number) or by riid = the iid of
-- the source record. There are no foreign keys.

-- ---------------------------------------------------------------------------------------------
-- Operators, rights, login log
-- ---------------------------------------------------------------------------------------------

-- Operators. dm is the login code, userid the three-character id carried by document numbers.
-- pd holds the salted password hash. grant1 and yfjejx are kept for the file layout, unused.
CREATE TABLE userk (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    dm TEXT COLLATE NOCASE NOT NULL UNIQUE,
    loginuser TEXT COLLATE NOCASE,
    pd TEXT COLLATE NOCASE,
    userid TEXT COLLATE NOCASE,
    grant1 TEXT COLLATE NOCASE,
    yfjejx REAL
);

-- Function catalogue, top level: one row per top-level menu that rights can name.
-- ownerename is the menu's object name, ownercname its caption.
CREATE TABLE fcd (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    ownerename TEXT COLLATE NOCASE,
    ownercname TEXT COLLATE NOCASE
);

-- Function catalogue, menu items: funcename is the item's object name, ownerename its menu.
CREATE TABLE scd (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    ownerename TEXT COLLATE NOCASE,
    funcename TEXT COLLATE NOCASE,
    funccname TEXT COLLATE NOCASE
);
CREATE INDEX scd_owner ON scd (ownerename);

-- Grants: operator loginuser (userk.dm) may use the menu or menu item funcename.
CREATE TABLE yhqxb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    loginuser TEXT COLLATE NOCASE,
    funcename TEXT COLLATE NOCASE,
    funccname TEXT COLLATE NOCASE
);
CREATE INDEX yhqxb_user ON yhqxb (loginuser);

-- Login log (operator, moment of login, day of login).
CREATE TABLE yhczrz (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    yhmc TEXT COLLATE NOCASE,
    sbsj TEXT, -- date-time
    drq TEXT -- date-time
);

-- Login log, second copy of the same layout.
CREATE TABLE yhczrzls (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    yhmc TEXT COLLATE NOCASE,
    sbsj TEXT, -- date-time
    drq TEXT -- date-time
);

-- ---------------------------------------------------------------------------------------------
-- Master data
-- ---------------------------------------------------------------------------------------------

-- Code list: one flat list of names offered by every code pick (brands, fuel grades, fee names...).
CREATE TABLE cl_xtbmb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    pyzjh TEXT COLLATE NOCASE,
    bmmc TEXT COLLATE NOCASE
);

-- Departments.
CREATE TABLE cl_bmb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    bmmc TEXT COLLATE NOCASE,
    pyzjh TEXT COLLATE NOCASE,
    fzr TEXT COLLATE NOCASE,
    tell TEXT COLLATE NOCASE,
    bz TEXT COLLATE NOCASE
);

-- Fleets. The first row is the default fleet at start-up.
CREATE TABLE cl_sscdb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    sscd TEXT COLLATE NOCASE
);

-- Partner firms (suppliers, filling stations, vehicle offices, insurers, customers).
CREATE TABLE cl_wldwb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    Gsmc TEXT COLLATE NOCASE,
    Pyzjh TEXT COLLATE NOCASE,
    Dwlx TEXT COLLATE NOCASE,
    Dwdz TEXT COLLATE NOCASE,
    Yzbm TEXT COLLATE NOCASE,
    Tell TEXT COLLATE NOCASE,
    Czhm TEXT COLLATE NOCASE,
    Lxr TEXT COLLATE NOCASE,
    Gszh TEXT COLLATE NOCASE,
    Gskhh TEXT COLLATE NOCASE,
    Gswz TEXT COLLATE NOCASE,
    Email TEXT COLLATE NOCASE,
    Bz TEXT COLLATE NOCASE,
    Sfty TEXT COLLATE NOCASE
);
CREATE INDEX cl_wldwb_gsmc ON cl_wldwb (Gsmc);

-- Firm types kept by the firm screens.
CREATE TABLE cl_wldwlxb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    wldwlx TEXT COLLATE NOCASE
);

-- Vehicles. Cphm (plate) is the key other records copy. sclc is the last odometer reading,
-- kept by the vehicle dialogs and the fuel records.
CREATE TABLE cl_cldab (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    Cphm TEXT COLLATE NOCASE,
    Clpp TEXT COLLATE NOCASE,
    Clxh TEXT COLLATE NOCASE,
    Cllx TEXT COLLATE NOCASE,
    Clys TEXT COLLATE NOCASE,
    Zzd REAL,
    Zws REAL,
    Clyh REAL,
    Cslc REAL,
    Fdjh TEXT COLLATE NOCASE,
    Cjh TEXT COLLATE NOCASE,
    Gysmc TEXT COLLATE NOCASE,
    Gmjg REAL,
    Gmrq TEXT, -- date-time
    Jsyxm TEXT COLLATE NOCASE,
    Ssbm TEXT COLLATE NOCASE,
    Dqzt TEXT COLLATE NOCASE,
    Sscz TEXT COLLATE NOCASE,
    Czsjhm TEXT COLLATE NOCASE,
    Sscd TEXT COLLATE NOCASE,
    Ykbh TEXT COLLATE NOCASE,
    Bz TEXT COLLATE NOCASE,
    Sfty TEXT COLLATE NOCASE,
    sclc REAL
);
CREATE INDEX cl_cldab_cphm ON cl_cldab (Cphm);

-- Vehicle photos (JPEG), at most one per plate.
CREATE TABLE cl_cltpb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    cphm TEXT COLLATE NOCASE,
    cltp BLOB
);
CREATE INDEX cl_cltpb_cphm ON cl_cltpb (cphm);

-- Leave records of vehicles. Start-up closes those whose end jssj has passed and makes the
-- vehicle available again.
CREATE TABLE cl_bsjb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    cphm TEXT COLLATE NOCASE,
    jssj TEXT, -- date-time
    wjbz TEXT COLLATE NOCASE
);

-- Employees, who are also the drivers. Csrq and Rzrq are dates kept as typed text.
CREATE TABLE cl_ygb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    pyzjh TEXT COLLATE NOCASE,
    Ygxm TEXT COLLATE NOCASE,
    Bmmc TEXT COLLATE NOCASE,
    zw TEXT COLLATE NOCASE,
    Xb TEXT COLLATE NOCASE,
    Csrq TEXT COLLATE NOCASE,
    Mz TEXT COLLATE NOCASE,
    jg TEXT COLLATE NOCASE,
    Sfzh TEXT COLLATE NOCASE,
    Xl TEXT COLLATE NOCASE,
    Byxx TEXT COLLATE NOCASE,
    Tell TEXT COLLATE NOCASE,
    Sjhm TEXT COLLATE NOCASE,
    Email TEXT COLLATE NOCASE,
    Addr TEXT COLLATE NOCASE,
    Rzrq TEXT COLLATE NOCASE,
    bz TEXT COLLATE NOCASE,
    Sfty TEXT COLLATE NOCASE
);
CREATE INDEX cl_ygb_ygxm ON cl_ygb (Ygxm);

-- Repair shops, identified by name.
CREATE TABLE wx_khmcb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    khmc TEXT COLLATE NOCASE,
    pyzjh TEXT COLLATE NOCASE,
    khdh TEXT COLLATE NOCASE,
    khdz TEXT COLLATE NOCASE
);

-- Repair items with their labour charge.
CREATE TABLE w_wxxmb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    wxxm TEXT COLLATE NOCASE,
    gsje REAL
);

-- Goods and parts catalogue.
CREATE TABLE jf_spmcb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    spmc TEXT COLLATE NOCASE,
    xhgg TEXT COLLATE NOCASE,
    pyzjh TEXT COLLATE NOCASE,
    dw TEXT COLLATE NOCASE,
    dj REAL
);

-- Drivers with licence data, filled only by the workbook import. Csrq is kept as read.
CREATE TABLE cl_jsyb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    Pyzjh TEXT COLLATE NOCASE,
    Ygxm TEXT COLLATE NOCASE,
    Bmmc TEXT COLLATE NOCASE,
    zw TEXT COLLATE NOCASE,
    Xb TEXT COLLATE NOCASE,
    Csrq TEXT COLLATE NOCASE,
    Mz TEXT COLLATE NOCASE,
    jg TEXT COLLATE NOCASE,
    Sfzh TEXT COLLATE NOCASE,
    Xl TEXT COLLATE NOCASE,
    Byxx TEXT COLLATE NOCASE,
    Tell TEXT COLLATE NOCASE,
    Sjhm TEXT COLLATE NOCASE,
    Email TEXT COLLATE NOCASE,
    Addr TEXT COLLATE NOCASE,
    Rzrq TEXT, -- date-time
    Sfty TEXT COLLATE NOCASE,
    Jsyzh TEXT COLLATE NOCASE,
    Fzrq TEXT, -- date-time
    Yxqx REAL,
    Zjcx TEXT COLLATE NOCASE,
    Fzjg TEXT COLLATE NOCASE,
    Jl REAL,
    Nsdq TEXT, -- date-time
    bz TEXT COLLATE NOCASE
);

-- Parts, filled only by the workbook import.
CREATE TABLE cl_pjb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    pjbm TEXT COLLATE NOCASE,
    Pjmc TEXT COLLATE NOCASE,
    Pyzjh TEXT COLLATE NOCASE,
    Xhgg TEXT COLLATE NOCASE,
    Jldw TEXT COLLATE NOCASE,
    Dj REAL,
    czy TEXT COLLATE NOCASE,
    bz TEXT COLLATE NOCASE,
    sfty TEXT COLLATE NOCASE
);

-- ---------------------------------------------------------------------------------------------
-- Dispatch, repair orders, debts
-- ---------------------------------------------------------------------------------------------

-- Dispatches and their return. djh is the document number (PC...). ksdsj and jsdsj are times
-- of day. sfjc (returned) starts as '否' because the dispatch insert leaves it out.
CREATE TABLE x_pcdjb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    djh TEXT COLLATE NOCASE,
    sqdrq TEXT, -- date-time
    ycbm TEXT COLLATE NOCASE,
    sqr TEXT COLLATE NOCASE,
    ycr TEXT COLLATE NOCASE,
    rs TEXT COLLATE NOCASE,
    yclx TEXT COLLATE NOCASE,
    ycsy TEXT COLLATE NOCASE,
    ycsj TEXT COLLATE NOCASE,
    gls TEXT COLLATE NOCASE,
    sjxm TEXT COLLATE NOCASE,
    cphm TEXT COLLATE NOCASE,
    cfaddr TEXT COLLATE NOCASE,
    mdaddr TEXT COLLATE NOCASE,
    qsbds REAL,
    pcbzsm TEXT COLLATE NOCASE,
    ksdrq TEXT, -- date-time
    ksdsj TEXT, -- date-time (time of day)
    kssj TEXT, -- date-time
    jsdrq TEXT, -- date-time
    jsdsj TEXT, -- date-time (time of day)
    jssj TEXT, -- date-time
    jsbds REAL,
    sc REAL,
    xsgls REAL,
    glf REAL,
    tcf REAL,
    qtf REAL,
    hjje REAL,
    hcbzsm TEXT COLLATE NOCASE,
    sfjc TEXT COLLATE NOCASE DEFAULT '否'
);
CREATE INDEX x_pcdjb_djh ON x_pcdjb (djh);
-- Document numbers of one day by serial value: the next number reads one row.
CREATE INDEX x_pcdjb_serial ON x_pcdjb (upper(substr(djh, 1, 11)), length(ltrim(substr(djh, 12), '0')),
    ltrim(substr(djh, 12), '0'), djh);

-- Working table: the one dispatch being printed as a dispatch or return sheet. Shared by all
-- users of the file, refilled at every print.
CREATE TABLE x_pcdjbdy (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    djh TEXT COLLATE NOCASE,
    sqdrq TEXT, -- date-time
    ycbm TEXT COLLATE NOCASE,
    sqr TEXT COLLATE NOCASE,
    ycr TEXT COLLATE NOCASE,
    rs TEXT COLLATE NOCASE,
    yclx TEXT COLLATE NOCASE,
    ycsy TEXT COLLATE NOCASE,
    ycsj TEXT COLLATE NOCASE,
    gls TEXT COLLATE NOCASE,
    sjxm TEXT COLLATE NOCASE,
    cphm TEXT COLLATE NOCASE,
    cfaddr TEXT COLLATE NOCASE,
    mdaddr TEXT COLLATE NOCASE,
    qsbds REAL,
    pcbzsm TEXT COLLATE NOCASE,
    ksdrq TEXT, -- date-time
    ksdsj TEXT, -- date-time (time of day)
    kssj TEXT, -- date-time
    jsdrq TEXT, -- date-time
    jssj TEXT, -- date-time
    jsbds REAL,
    sc REAL,
    xsgls REAL,
    glf REAL,
    tcf REAL,
    qtf REAL,
    hjje REAL,
    hcbzsm TEXT COLLATE NOCASE
);

-- Repair order headers. djh is the document number (WB...).
CREATE TABLE s_yprkhzb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    djh TEXT COLLATE NOCASE,
    drq TEXT, -- date-time
    cphm TEXT COLLATE NOCASE,
    wxcmc TEXT COLLATE NOCASE,
    wxclxdh TEXT COLLATE NOCASE,
    bzsm TEXT COLLATE NOCASE,
    gsje REAL,
    pjje REAL,
    hjje REAL,
    sl REAL,
    zdjh TEXT COLLATE NOCASE
);
CREATE INDEX s_yprkhzb_djh ON s_yprkhzb (djh);
-- Document numbers of one day by serial value: the next number reads one row.
CREATE INDEX s_yprkhzb_serial ON s_yprkhzb (upper(substr(djh, 1, 11)), length(ltrim(substr(djh, 12), '0')),
    ltrim(substr(djh, 12), '0'), djh);

-- Repair order lines (repair item and/or part), by order number djh, in iid order.
CREATE TABLE s_yprkmxb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    djh TEXT COLLATE NOCASE,
    drq TEXT, -- date-time
    wxxm TEXT COLLATE NOCASE,
    gsje REAL,
    spmc TEXT COLLATE NOCASE,
    xhgg TEXT COLLATE NOCASE,
    dw TEXT COLLATE NOCASE,
    sl REAL,
    dj REAL,
    je REAL,
    hjje REAL,
    bzsm TEXT COLLATE NOCASE,
    spbh TEXT COLLATE NOCASE,
    wxcmc TEXT COLLATE NOCASE,
    wxclxdh TEXT COLLATE NOCASE,
    cphm TEXT COLLATE NOCASE,
    zdjh TEXT COLLATE NOCASE
);
CREATE INDEX s_yprkmxb_djh ON s_yprkmxb (djh);

-- Working table: lines of the repair order being edited, same layout as s_yprkmxb.
-- zdjh holds the page group while printing.
CREATE TABLE s_yprkmxb_ls (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    djh TEXT COLLATE NOCASE,
    drq TEXT, -- date-time
    wxxm TEXT COLLATE NOCASE,
    gsje REAL,
    spmc TEXT COLLATE NOCASE,
    xhgg TEXT COLLATE NOCASE,
    dw TEXT COLLATE NOCASE,
    sl REAL,
    dj REAL,
    je REAL,
    hjje REAL,
    bzsm TEXT COLLATE NOCASE,
    spbh TEXT COLLATE NOCASE,
    wxcmc TEXT COLLATE NOCASE,
    wxclxdh TEXT COLLATE NOCASE,
    cphm TEXT COLLATE NOCASE,
    zdjh TEXT COLLATE NOCASE
);

-- Working table: header of the printed repair order, one row per page group (zdjh).
-- The column names follow a general order layout. ddsl is the total quantity as text.
CREATE TABLE tb_khb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    ddbh TEXT COLLATE NOCASE,
    khbh TEXT COLLATE NOCASE,
    khmc TEXT COLLATE NOCASE,
    lxdh TEXT COLLATE NOCASE,
    ddsl TEXT COLLATE NOCASE,
    drq TEXT, -- date-time
    czy TEXT COLLATE NOCASE,
    bzsm TEXT COLLATE NOCASE,
    zdjh TEXT COLLATE NOCASE,
    gsje REAL,
    pjje REAL,
    zje REAL,
    ddje REAL,
    gls REAL,
    khdz TEXT COLLATE NOCASE,
    pyzjh TEXT COLLATE NOCASE,
    lxr TEXT COLLATE NOCASE,
    ywy TEXT COLLATE NOCASE,
    htbh TEXT COLLATE NOCASE,
    ddzt TEXT COLLATE NOCASE,
    jedx TEXT COLLATE NOCASE,
    gsmc TEXT COLLATE NOCASE,
    gsdh TEXT COLLATE NOCASE,
    gsdz TEXT COLLATE NOCASE
);

-- Working table: lines of the printed repair order, grouped by zdjh, numbered by ixh.
-- gsje, ddsl, ddje and hjje are numbers already formatted as text for the template.
CREATE TABLE tb_mxb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    ddbh TEXT COLLATE NOCASE,
    khmc TEXT COLLATE NOCASE,
    wxxm TEXT COLLATE NOCASE,
    spmc TEXT COLLATE NOCASE,
    xhgg TEXT COLLATE NOCASE,
    dw TEXT COLLATE NOCASE,
    bzsm TEXT COLLATE NOCASE,
    gsje TEXT COLLATE NOCASE,
    ddsl TEXT COLLATE NOCASE,
    dj REAL,
    ddje TEXT COLLATE NOCASE,
    hjje TEXT COLLATE NOCASE,
    drq TEXT, -- date-time
    czy TEXT COLLATE NOCASE,
    zdjh TEXT COLLATE NOCASE,
    ixh INTEGER,
    qx TEXT COLLATE NOCASE,
    yjsl REAL,
    wjsl REAL,
    jhdj REAL,
    scrq TEXT, -- date-time
    yxrq TEXT, -- date-time
    yjrq TEXT, -- date-time
    khbh TEXT COLLATE NOCASE,
    khdz TEXT COLLATE NOCASE,
    khpyzjh TEXT COLLATE NOCASE,
    lxr TEXT COLLATE NOCASE,
    lxdh TEXT COLLATE NOCASE,
    ywy TEXT COLLATE NOCASE,
    spbh TEXT COLLATE NOCASE,
    sppyzjh TEXT COLLATE NOCASE,
    ddzt TEXT COLLATE NOCASE,
    qxdw TEXT COLLATE NOCASE,
    ph TEXT COLLATE NOCASE,
    pzwh TEXT COLLATE NOCASE
);

-- Customer debts. zddh is the document number (QK...). yhkje stays NULL until the first
-- repayment. whkje is what is still owed.
CREATE TABLE x_khqkmxb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    zddh TEXT COLLATE NOCASE,
    sddh TEXT COLLATE NOCASE,
    khmc TEXT COLLATE NOCASE,
    zy TEXT COLLATE NOCASE,
    qkje REAL,
    yhkje REAL,
    whkje REAL,
    yghrq TEXT, -- date-time
    djrq TEXT, -- date-time
    czy TEXT COLLATE NOCASE,
    lxdh TEXT COLLATE NOCASE,
    sfzh TEXT COLLATE NOCASE
);
CREATE INDEX x_khqkmxb_zddh ON x_khqkmxb (zddh);
-- Document numbers of one day by serial value: the next number reads one row.
CREATE INDEX x_khqkmxb_serial ON x_khqkmxb (upper(substr(zddh, 1, 11)), length(ltrim(substr(zddh, 12), '0')),
    ltrim(substr(zddh, 12), '0'), zddh);

-- Repayments. zddh is the document number (HK...), qkdh the debt's zddh.
CREATE TABLE x_hkb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    zddh TEXT COLLATE NOCASE,
    sddh TEXT COLLATE NOCASE,
    qkdh TEXT COLLATE NOCASE,
    zy TEXT COLLATE NOCASE,
    hkje REAL,
    djrq TEXT, -- date-time
    czy TEXT COLLATE NOCASE,
    lxdh TEXT COLLATE NOCASE,
    khmc TEXT COLLATE NOCASE,
    sfzh TEXT COLLATE NOCASE
);
CREATE INDEX x_hkb_zddh ON x_hkb (zddh);
-- Document numbers of one day by serial value: the next number reads one row.
CREATE INDEX x_hkb_serial ON x_hkb (upper(substr(zddh, 1, 11)), length(ltrim(substr(zddh, 12), '0')),
    ltrim(substr(zddh, 12), '0'), zddh);
CREATE INDEX x_hkb_qkdh ON x_hkb (qkdh);

-- Summary phrases offered when typing a debt or repayment summary.
CREATE TABLE x_zyb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    zymc TEXT COLLATE NOCASE
);

-- Result of the last debt statistics query: what each customer still owes.
CREATE TABLE x_khqkb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    khmc TEXT COLLATE NOCASE,
    lxdh TEXT COLLATE NOCASE,
    yqkje REAL
);

-- ---------------------------------------------------------------------------------------------
-- Fuel and fuel cards
-- ---------------------------------------------------------------------------------------------

-- Fuel records. djh is the document number (JY...). jyqkye/jyhkye are the card balance before
-- and after, scbglyh the litres per 100 km.
CREATE TABLE cl_jyjlb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    Cphm TEXT COLLATE NOCASE,
    Yqzmc TEXT COLLATE NOCASE,
    Jydrq TEXT, -- date-time
    Fkfs TEXT COLLATE NOCASE,
    Ykbh TEXT COLLATE NOCASE,
    Ylbh TEXT COLLATE NOCASE,
    Dj REAL,
    Je REAL,
    Jyl REAL,
    Bclc REAL,
    Sclc REAL,
    scxc REAL,
    Scyh REAL,
    jyJsr TEXT COLLATE NOCASE,
    Bz TEXT COLLATE NOCASE,
    sscd TEXT COLLATE NOCASE,
    jyqkye REAL,
    jyhkye REAL,
    scbglyh REAL,
    yklx TEXT COLLATE NOCASE,
    djh TEXT COLLATE NOCASE
);
CREATE INDEX cl_jyjlb_cphm ON cl_jyjlb (Cphm);
CREATE INDEX cl_jyjlb_ykbh ON cl_jyjlb (Ykbh);
CREATE INDEX cl_jyjlb_djh ON cl_jyjlb (djh);
-- Document numbers of one day by serial value: the next number reads one row.
CREATE INDEX cl_jyjlb_serial ON cl_jyjlb (upper(substr(djh, 1, 11)), length(ltrim(substr(djh, 12), '0')),
    ltrim(substr(djh, 12), '0'), djh);

-- Cost ledger: one row per fuel record, fee, violation, inspection and insurance policy.
-- The pair (riid, Fylb) names the source record. rsqdh is always the empty text.
CREATE TABLE cl_xhmxb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    riid INTEGER,
    Cphm TEXT COLLATE NOCASE,
    Fsrq TEXT, -- date-time
    Fylb TEXT COLLATE NOCASE,
    Je REAL,
    Jsrxm TEXT COLLATE NOCASE,
    Czy TEXT COLLATE NOCASE,
    sscd TEXT COLLATE NOCASE,
    rsqdh TEXT COLLATE NOCASE
);
CREATE INDEX cl_xhmxb_riid_fylb ON cl_xhmxb (riid, Fylb);

-- Files attached to fuel records, by the record's djh in xsdh.
CREATE TABLE dd_ckwjbjy (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    xsdh TEXT COLLATE NOCASE,
    wjmc TEXT COLLATE NOCASE,
    wjpath TEXT COLLATE NOCASE,
    bzsm TEXT COLLATE NOCASE,
    czy TEXT COLLATE NOCASE,
    drq TEXT, -- date-time
    wj BLOB,
    kzm TEXT COLLATE NOCASE,
    ykbh TEXT COLLATE NOCASE,
    cphm TEXT COLLATE NOCASE
);
CREATE INDEX dd_ckwjbjy_xsdh ON dd_ckwjbjy (xsdh);

-- Files attached to card top-ups, by the top-up's djh in xsdh.
CREATE TABLE dd_ckwjb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    xsdh TEXT COLLATE NOCASE,
    wjmc TEXT COLLATE NOCASE,
    wjpath TEXT COLLATE NOCASE,
    bzsm TEXT COLLATE NOCASE,
    czy TEXT COLLATE NOCASE,
    drq TEXT, -- date-time
    wj BLOB,
    kzm TEXT COLLATE NOCASE,
    ykbh TEXT COLLATE NOCASE
);
CREATE INDEX dd_ckwjb_xsdh ON dd_ckwjb (xsdh);

-- Fuel cards with their running balance Dqye. yklx is the card type (main, sub or single card).
CREATE TABLE cl_ykxxb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    ykbh TEXT COLLATE NOCASE,
    Fkrq TEXT, -- date-time
    Jsr TEXT COLLATE NOCASE,
    Ykdw TEXT COLLATE NOCASE,
    Dqye REAL,
    Bz TEXT COLLATE NOCASE,
    sfty TEXT COLLATE NOCASE,
    yklx TEXT COLLATE NOCASE
);
CREATE INDEX cl_ykxxb_ykbh ON cl_ykxxb (ykbh);

-- Card top-ups and opening balances. djh is the document number (CZ...), empty on opening rows.
-- fkfs tells the two kinds of row apart.
CREATE TABLE cl_ykczb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    Ykbh TEXT COLLATE NOCASE,
    ykdw TEXT COLLATE NOCASE,
    Czqje REAL,
    czje REAL,
    czhje REAL,
    Bz TEXT COLLATE NOCASE,
    drq TEXT, -- date-time
    jsr TEXT COLLATE NOCASE,
    fkfs TEXT COLLATE NOCASE,
    yklx TEXT COLLATE NOCASE,
    djh TEXT COLLATE NOCASE
);
CREATE INDEX cl_ykczb_ykbh ON cl_ykczb (Ykbh);
CREATE INDEX cl_ykczb_djh ON cl_ykczb (djh);
-- Document numbers of one day by serial value: the next number reads one row.
CREATE INDEX cl_ykczb_serial ON cl_ykczb (upper(substr(djh, 1, 11)), length(ltrim(substr(djh, 12), '0')),
    ltrim(substr(djh, 12), '0'), djh);

-- Money moved from a main card (zk...) to a sub-card (fk...), with both balances before and
-- after. fkfs and yklx are never filled.
CREATE TABLE cl_zktofkb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    zkbh TEXT COLLATE NOCASE,
    zkdw TEXT COLLATE NOCASE,
    czqjez REAL,
    czjez REAL,
    czhjez REAL,
    fkbh TEXT COLLATE NOCASE,
    fkdw TEXT COLLATE NOCASE,
    czqjef REAL,
    czjef REAL,
    czhjef REAL,
    bz TEXT COLLATE NOCASE,
    drq TEXT, -- date-time
    jsr TEXT COLLATE NOCASE,
    fkfs TEXT COLLATE NOCASE,
    yklx TEXT COLLATE NOCASE
);

-- ---------------------------------------------------------------------------------------------
-- Compliance records and due rows
-- ---------------------------------------------------------------------------------------------

-- Annual inspections. Njh is the inspection number (NJ..., editable), Dqrq the next due date.
CREATE TABLE cl_yjjlb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    Cphm TEXT COLLATE NOCASE,
    Njh TEXT COLLATE NOCASE,
    Njrq TEXT, -- date-time
    Njfy REAL,
    Cgsmc TEXT COLLATE NOCASE,
    Jsr TEXT COLLATE NOCASE,
    Dqrq TEXT, -- date-time
    Bz TEXT COLLATE NOCASE,
    sscd TEXT COLLATE NOCASE,
    czy TEXT COLLATE NOCASE
);
CREATE INDEX cl_yjjlb_njh ON cl_yjjlb (Njh);
-- Document numbers of one day by serial value: the next number reads one row.
CREATE INDEX cl_yjjlb_serial ON cl_yjjlb (upper(substr(njh, 1, 11)), length(ltrim(substr(njh, 12), '0')),
    ltrim(substr(njh, 12), '0'), njh);

-- Inspection due rows, one per inspection (riid). Xcnjrq is the due date, cxXcnjrq the
-- reminder date, Sfcl the handled flag.
CREATE TABLE cl_njdqb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    riid INTEGER,
    cphm TEXT COLLATE NOCASE,
    Njrq TEXT, -- date-time
    Xcnjrq TEXT, -- date-time
    cxXcnjrq TEXT, -- date-time
    Njh TEXT COLLATE NOCASE,
    njje REAL,
    Cgsmc TEXT COLLATE NOCASE,
    Jsr TEXT COLLATE NOCASE,
    Sfcl TEXT COLLATE NOCASE,
    sscd TEXT COLLATE NOCASE,
    bz TEXT COLLATE NOCASE
);
CREATE INDEX cl_njdqb_riid ON cl_njdqb (riid);

-- Insurance policies. Dqrq is the expiry date.
CREATE TABLE cl_bxjlb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    Cphm TEXT COLLATE NOCASE,
    Bsdh TEXT COLLATE NOCASE,
    Tbrq TEXT, -- date-time
    Bszl TEXT COLLATE NOCASE,
    Bsgsmc TEXT COLLATE NOCASE,
    Tbje REAL,
    Jsr TEXT COLLATE NOCASE,
    Dqrq TEXT, -- date-time
    sscd TEXT COLLATE NOCASE,
    bz TEXT COLLATE NOCASE,
    czy TEXT COLLATE NOCASE
);

-- Insurance due rows, one per policy (riid). Dqrq is the due date, cxdqrq the reminder date.
CREATE TABLE cl_bxdqb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    cphm TEXT COLLATE NOCASE,
    Tbrq TEXT, -- date-time
    Tbdh TEXT COLLATE NOCASE,
    Bxzl TEXT COLLATE NOCASE,
    bxje REAL,
    Bxgs TEXT COLLATE NOCASE,
    Sfcl TEXT COLLATE NOCASE,
    Dqrq TEXT, -- date-time
    Jsr TEXT COLLATE NOCASE,
    bz TEXT COLLATE NOCASE,
    sscd TEXT COLLATE NOCASE,
    cxdqrq TEXT, -- date-time
    riid INTEGER
);
CREATE INDEX cl_bxdqb_riid ON cl_bxdqb (riid);

-- Periodic fees. Jffs is the payment kind, Zqsl the period in months.
CREATE TABLE cl_gfglb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    Cphm TEXT COLLATE NOCASE,
    Fymc TEXT COLLATE NOCASE,
    Jfrq TEXT, -- date-time
    Jfje REAL,
    Sfdw TEXT COLLATE NOCASE,
    Jffs TEXT COLLATE NOCASE,
    Zqsl REAL,
    Jsr TEXT COLLATE NOCASE,
    Bz TEXT COLLATE NOCASE,
    sscd TEXT COLLATE NOCASE
);

-- Fee due rows, one per recurring fee (riid). Xcjfrq is the due date, cxXcjfrq the reminder date.
CREATE TABLE cl_gfdqb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    riid INTEGER,
    cphm TEXT COLLATE NOCASE,
    jfrq TEXT, -- date-time
    Fymc TEXT COLLATE NOCASE,
    Fyje REAL,
    Sfdw TEXT COLLATE NOCASE,
    Jffs TEXT COLLATE NOCASE,
    Jfzq REAL,
    Bz TEXT COLLATE NOCASE,
    Sfcl TEXT COLLATE NOCASE,
    Jsr TEXT COLLATE NOCASE,
    Xcjfrq TEXT, -- date-time
    cxXcjfrq TEXT, -- date-time
    sscd TEXT COLLATE NOCASE
);
CREATE INDEX cl_gfdqb_riid ON cl_gfdqb (riid);

-- Maintenance due rows. xcbyrq is the due date, cxxcbyrq the reminder date. Nothing in the
-- program adds rows here.
CREATE TABLE cl_bydqb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    Sfcl TEXT COLLATE NOCASE,
    cphm TEXT COLLATE NOCASE,
    byrq TEXT, -- date-time
    bylb TEXT COLLATE NOCASE,
    Wbje REAL,
    Xlc REAL,
    Bylc REAL,
    Xcbylc REAL,
    Bz TEXT COLLATE NOCASE,
    xcbyrq TEXT, -- date-time
    cxxcbyrq TEXT, -- date-time
    Jsr TEXT COLLATE NOCASE,
    sscd TEXT COLLATE NOCASE
);

-- Driving-licence review due rows. Nsrq is the due date, cxNsrq the reminder date. Nothing in
-- the program adds rows here.
CREATE TABLE cl_jzdqb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    Sfcl TEXT COLLATE NOCASE,
    Jsybh TEXT COLLATE NOCASE,
    Jsyxm TEXT COLLATE NOCASE,
    Nsrq TEXT, -- date-time
    cxNsrq TEXT, -- date-time
    Sjhm TEXT COLLATE NOCASE,
    sscd TEXT COLLATE NOCASE
);

-- The organisation's name, one row.
CREATE TABLE cl_sygsmcb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    gsmc TEXT COLLATE NOCASE
);

-- Traffic violations. Kf is the number of penalty points.
CREATE TABLE cl_wzjlb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    Cphm TEXT COLLATE NOCASE,
    Wzxm TEXT COLLATE NOCASE,
    Wzrq TEXT, -- date-time
    Fkje REAL,
    Kf REAL,
    Jsrxm TEXT COLLATE NOCASE,
    Wzdd TEXT COLLATE NOCASE,
    bz TEXT COLLATE NOCASE,
    sscd TEXT COLLATE NOCASE
);

-- Accidents.
CREATE TABLE cl_sgb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    wjclh TEXT COLLATE NOCASE,
    cphm TEXT COLLATE NOCASE,
    jsrxm TEXT COLLATE NOCASE,
    drq TEXT, -- date-time
    sfdd TEXT COLLATE NOCASE,
    sgsm TEXT COLLATE NOCASE,
    clqk TEXT COLLATE NOCASE,
    cljg TEXT COLLATE NOCASE,
    dsr TEXT COLLATE NOCASE,
    xld TEXT COLLATE NOCASE,
    zrrd TEXT COLLATE NOCASE,
    bxpje REAL,
    bz TEXT COLLATE NOCASE,
    czy TEXT COLLATE NOCASE
);

-- Accident photos (JPEG), at most one per accident (riid).
CREATE TABLE cl_sgzpb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    riid INTEGER,
    piczp BLOB
);
CREATE INDEX cl_sgzpb_riid ON cl_sgzpb (riid);

-- ---------------------------------------------------------------------------------------------
-- Tables that no screen uses. They belong to the file's layout and the system initialisation
-- empties them, so they must exist.
-- ---------------------------------------------------------------------------------------------

CREATE TABLE cl_ccdjb (iid INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE cl_fylbb (iid INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE cl_gbxxb (iid INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE cl_hcdjb (iid INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE cl_jsytpb (iid INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE cl_srgl (iid INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE cl_tmpxhmxb (iid INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE cl_wbjlb (iid INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE cl_wbpjb (iid INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE cl_wbqcb (iid INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE cl_ycsqb (iid INTEGER PRIMARY KEY AUTOINCREMENT);

-- ---------------------------------------------------------------------------------------------
-- Indexes for the date windows and filters of the lists, statistics and reminders. The program
-- adds any of these that a database lacks when it opens it.
-- ---------------------------------------------------------------------------------------------
CREATE INDEX cl_jyjlb_jydrq ON cl_jyjlb (Jydrq);
CREATE INDEX x_pcdjb_sqdrq ON x_pcdjb (sqdrq);
CREATE INDEX s_yprkhzb_drq ON s_yprkhzb (drq);
CREATE INDEX cl_ykczb_drq ON cl_ykczb (drq);
CREATE INDEX cl_zktofkb_drq ON cl_zktofkb (drq);
CREATE INDEX x_khqkmxb_djrq ON x_khqkmxb (djrq);
CREATE INDEX x_hkb_djrq ON x_hkb (djrq);
CREATE INDEX cl_yjjlb_njrq ON cl_yjjlb (Njrq);
CREATE INDEX cl_bxjlb_tbrq ON cl_bxjlb (Tbrq);
CREATE INDEX cl_gfglb_jfrq ON cl_gfglb (Jfrq);
CREATE INDEX cl_wzjlb_wzrq ON cl_wzjlb (Wzrq);
CREATE INDEX cl_sgb_drq ON cl_sgb (drq);
-- Reminder pages list by reminder date; the notices after login count open rows by due date.
CREATE INDEX cl_njdqb_cxxcnjrq ON cl_njdqb (cxXcnjrq);
CREATE INDEX cl_bxdqb_cxdqrq ON cl_bxdqb (cxdqrq);
CREATE INDEX cl_gfdqb_cxxcjfrq ON cl_gfdqb (cxXcjfrq);
CREATE INDEX cl_njdqb_sfcl ON cl_njdqb (Sfcl, Xcnjrq);
CREATE INDEX cl_bxdqb_sfcl ON cl_bxdqb (Sfcl, Dqrq);
CREATE INDEX cl_gfdqb_sfcl ON cl_gfdqb (Sfcl, Xcjfrq);
