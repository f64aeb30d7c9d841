#!/usr/bin/env python3
"""Generates core/hzspell_table.cpp: the syllable list and the GBK reading table.

The table has one entry per two-byte GBK code (lead 0x81..0xFE, trail 0x40..0xFE, row by row):
0 for a code that is not a Chinese character, else the 1-based number of its syllable in the list.
Each code is decoded with glibc iconv, as GBK and, where GBK gives no Chinese character, as
GB18030 (the converter the program uses on typed texts): GB18030 also decodes the ideographs at
FE50..FEA0, which GBK lists but glibc's GBK leaves undefined, to their places in the CJK blocks
(extensions A and B among them). Each character is read with ICU's Han-Latin transliteration;
tone marks are stripped and u-umlaut is written v.
Characters with several readings take the reading the system has always stored (OVERRIDES),
whatever ICU prefers.

Rerun (needs python3 and uconv from Debian's icu-devtools), from the repository root:

    python3 tools/gen_pinyin_table.py core/hzspell_table.cpp

The output depends only on the glibc and ICU versions installed; the file committed was made with
glibc 2.36 and ICU 72.1. The run stops with an error when a telling reading comes out wrong.
"""

import ctypes
import ctypes.util
import subprocess
import sys
import unicodedata

# The syllables a reading can have, sorted; an entry of the table is a 1-based index into this.
SYLLABLES = """
a aes ai an ang ao ba bai baike baiwa ban bang bao be bei ben beng bi bia bian biao bie bin bing bo bu ca cai cal can cang cao ce cen ceng ceok ceom
ceon ceor cha chai chan chang chao che chen cheng chi chong chou chu chua chuai chuan chuang chui chun chuo ci cis cong cou cu cuan cui cun cuo da dai
dan dang dao de defa dei deli dem den deng deo di dia dian diao die dim ding diu dong dou du duan dug dui dul dun duo e ei en eng eo eol eom eos er fa
fan fang fei fen feng fenwa fiao fo fou fu fui ga gad gai gan gang gao ge gei gen geng geo geu gib go gong gongli gou gu gua guai guan guang gui gun
guo ha hai hal han hang hao haoke he hei hem hen heng heui ho hol hong hou hu hua huai huan huang hui hun huo hwa hweong i ji jia jialun jian jiang
jiao jie jin jing jiong jiu jou ju juan jue jun ka kai kal kan kang kao ke keg kei kem ken keng keo keol keop keos keum ki kong kos kou ku kua kuai
kuan kuang kui kun kuo kweok kwi la lai lan lang lao le lei lem len leng li lia lian liang liao lie lin ling liu liwa lo long lou lu luan lue lun luo
lv m ma mai man mang mangmi mao mas me mei men meng meo mi mian miao mie min ming miu mo mol mou mu myeo myeon myeong n na nai nan nang nao ne nei nem
nen neng neus ng ngag ngai ngam ni nian niang niao nie nin ning niu nong nou nu nuan nue nun nung nuo nv nve o oes ol on ou pa pai pak pan pang pao
pei pen peng peol phas phdeng phoi phos pi pian piao pie pin ping po pou ppun pu q qi qia qian qiang qianke qianwa qiao qie qin qing qiong qiu qu quan
que qun ra ram ran rang rao re ren reng ri rong rou ru rua ruan rui run ruo sa saeng sai sal san sang sao se sed sei sen seng seo seon sha shai shan
shang shao she shei shen sheng shi shike shiwa shou shu shua shuai shuan shuang shui shun shuo shw si so sol song sou su suan sui sun suo ta tae tai
tan tang tao tap te tei teng teo teul teun ti tian tiao tie ting tiu tol ton tong tou tu tuan tui tun tuo uu wa wai wan wang wei wen weng wie wo wu xi
xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun ya yan yang yao ye yen yi yin ying yo yong you yu yuan yue yug yun za zad zai zan zang zao
ze zei zen zeng zha zhai zhan zhang zhao zhe zhei zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zo zong zou zu zuan zui zun
zuo
""".split()

# Readings the system stores for characters that have several, and checks of a few plain ones:
# GBK code -> syllable.
OVERRIDES = {
    0xB0A1: "a",  # 啊
    0xB3B5: "che",  # 车
    0xC1BE: "liang",  # 辆
    0xD5C5: "zhang",  # 张
    0xD0D0: "hang",  # 行 (ICU: xing)
    0xB3A4: "zhang",  # 长
    0xD4F8: "ceng",  # 曾
    0xB6BC: "dou",  # 都
    0xBBB9: "hai",  # 还
    0xD8A1: "chu",  # 亍
}

# Their entries as the system numbers them; a wrong list or override stops the run.
EXPECTED_ENTRIES = {
    0xB0A1: 1,
    0xB3B5: 45,
    0xC1BE: 232,
    0xD5C5: 501,
    0xD0D0: 148,
    0xB3A4: 501,
    0xD4F8: 35,
    0xB6BC: 90,
    0xBBB9: 145,
    0xD8A1: 51,
}

# Chinese characters that ICU leaves unread: GBK code -> syllable. The unit characters read as
# the two-syllable words they abbreviate, which the list holds; 噷 as Unihan's hen (xin, hen),
# 﨑 as its variant 崎. Characters of Japanese origin that no Chinese dictionary reads (桛, 烪 and
# the compatibility ideographs FE42..FE4F) read by their sound component or the character they
# stand for, so that a search code can still start with a letter.
FALLBACK = {
    0x83BE: "shike",  # 兙 decagram
    0x83C4: "baike",  # 兡 hectogram
    0x86ED: "jialun",  # 嗧 gallon
    0x878C: "hen",  # 噷
    0xAD97: "shiwa",  # 瓧 decawatt
    0xAD9E: "fenwa",  # 瓰 deciwatt
    0xAD9F: "hao",  # 瓱 milliwatt, haowa, which the list lacks
    0xAE46: "baiwa",  # 瓼 hectowatt
    0xAE4D: "liwa",  # 甅 centiwatt
    0xFE44: "qi",  # 﨑
    0x96FE: "ka",  # 桛, by 卡
    0x9F48: "guan",  # 烪, by 关
    0xFE42: "shuang",  # 﨎, as 雙
    0xFE43: "yu",  # 﨏, by 谷 as in 峪
    0xFE45: "fu",  # 﨓, by 苻
    0xFE46: "ju",  # 﨔, as 櫸
    0xFE48: "la",  # 﨟, as 臘
    0xFE4A: "sheng",  # 﨡, by 生
    0xFE4B: "fu",  # 﨣, as 赴
    0xFE4C: "ji",  # 﨤, by 及
    0xFE4D: "bo",  # 﨧, as 鋍
    0xFE4E: "pi",  # 﨨, as 錍
    0xFE4F: "dao",  # 﨩, as 隯
    # Components that GB18030 codes at FE50..FEA0, read as the character they stand for, which
    # is also the sound component of most characters they build.
    0xFE52: "qi",  # 𠂉, the top of 乞
    0xFE59: "yu",  # 龴, the top of 予
    0xFE61: "shou",  # 龵, 手 as in 拜 and 看
    0xFE66: "sheng",  # 龶, 生 as the top of 青
    0xFE67: "gong",  # 龷, the top of 共
    0xFE6D: "shang",  # 龸, 尚 as the top of 堂 and 常
    0xFE7E: "juan",  # 龹, the top of 卷 and 券
    0xFE90: "gan",  # 龺, the left of 倝 as in 乾 and 韩
    0xFEA0: "luan",  # 龻, 䜌 as the top of 恋 and 变
}

LEADS = range(0x81, 0xFF)
TRAILS = range(0x40, 0xFF)
# Rows that the program reads by its own rules, never from the table.
RULE_ROWS = {0xA2, 0xA3, 0xA6}


def glibc_decoder(encoding):
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv.argtypes = [
        ctypes.c_void_p,
        ctypes.POINTER(ctypes.c_char_p),
        ctypes.POINTER(ctypes.c_size_t),
        ctypes.POINTER(ctypes.c_char_p),
        ctypes.POINTER(ctypes.c_size_t),
    ]
    cd = libc.iconv_open(b"UTF-8", encoding.encode())
    if cd in (None, ctypes.c_void_p(-1).value):
        sys.exit(f"iconv cannot convert from {encoding}")

    def decode(code):
        """The character of a two-byte code, or None when the encoding does not define it."""
        libc.iconv(cd, None, None, None, None)
        src_buf = ctypes.create_string_buffer(bytes([code >> 8, code & 0xFF]), 2)
        dst_buf = ctypes.create_string_buffer(16)
        src = ctypes.cast(src_buf, ctypes.c_char_p)
        dst = ctypes.cast(dst_buf, ctypes.c_char_p)
        src_left = ctypes.c_size_t(2)
        dst_left = ctypes.c_size_t(16)
        rc = libc.iconv(cd, ctypes.byref(src), ctypes.byref(src_left), ctypes.byref(dst),
                        ctypes.byref(dst_left))
        if rc == ctypes.c_size_t(-1).value or src_left.value != 0:
            return None
        text = dst_buf.raw[: 16 - dst_left.value].decode("utf-8")
        return text if len(text) == 1 else None

    return decode


def is_han(ch):
    """A Chinese character, in whichever block; radicals and other components without a code
    point of their own as ideograph are not."""
    if ch is None:
        return False
    if ch == "\u3007":  # 〇, the ideographic zero
        return True
    name = unicodedata.name(ch, "")
    return name.startswith("CJK UNIFIED IDEOGRAPH") or name.startswith("CJK COMPATIBILITY IDEOGRAPH")


def icu_readings(chars):
    """ICU's Han-Latin reading of each character, tone marks still on."""
    out = subprocess.run(["uconv", "-f", "utf-8", "-t", "utf-8", "-x", "Han-Latin"],
                         input="\n".join(chars) + "\n", capture_output=True, text=True,
                         check=True).stdout.split("\n")
    if len(out) < len(chars):
        sys.exit("uconv returned fewer lines than it was given")
    return [line.strip() for line in out[: len(chars)]]


def to_syllable(reading, index):
    """The listed syllable of a reading with tone marks, or None."""
    plain = ""
    for c in unicodedata.normalize("NFD", reading.lower()):
        if c == "\u0308":  # the diaeresis of u-umlaut
            plain = plain[:-1] + "v" if plain.endswith("u") else plain
        elif unicodedata.category(c) != "Mn":
            plain += c
    if plain in index:
        return plain
    # The list writes lue and nue, but lv, nv and nve.
    if plain.replace("v", "u") in index:
        return plain.replace("v", "u")
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    index = {s: n for n, s in enumerate(SYLLABLES, start=1)}
    if len(SYLLABLES) != 526 or SYLLABLES != sorted(SYLLABLES) or len(index) != len(SYLLABLES):
        sys.exit("the syllable list is not 526 sorted distinct syllables")

    # Every code that either converter decodes to a Chinese character needs a reading.
    decoders = [glibc_decoder("GBK"), glibc_decoder("GB18030")]
    han = {}
    for lead in LEADS:
        if lead in RULE_ROWS:
            continue
        for trail in TRAILS:
            code = (lead << 8) | trail
            for decode in decoders:
                ch = decode(code)
                if is_han(ch):
                    han[code] = ch
                    break

    codes = sorted(han)
    entries = {}
    unread = []
    for code, reading in zip(codes, icu_readings([han[c] for c in codes])):
        syllable = OVERRIDES.get(code) or to_syllable(reading, index) or FALLBACK.get(code)
        if syllable is None:
            unread.append((code, han[code], reading))
        else:
            entries[code] = index[syllable]
    for code, syllable in OVERRIDES.items():
        entries[code] = index[syllable]
    for code, entry in EXPECTED_ENTRIES.items():
        if entries.get(code) != entry:
            sys.exit(f"{code:04X}: entry {entries.get(code)}, expected {entry}")

    if unread:
        for code, ch, reading in unread:
            print(f"  {code:04X} {ch} {reading!r}", file=sys.stderr)
        sys.exit(f"{len(unread)} Chinese characters have no reading; give them one in FALLBACK")

    table = [entries.get((lead << 8) | trail, 0) for lead in LEADS for trail in TRAILS]
    write(sys.argv[1], table)
    print(f"{sum(1 for e in table if e)} characters with a reading, {len(unread)} without",
          file=sys.stderr)
    for code, ch, reading in unread:
        print(f"  {code:04X} {ch} {reading!r}", file=sys.stderr)


def write(path, table):
    lines = [
        "// Generated by tools/gen_pinyin_table.py; do not edit. Rerun the script to change it.",
        "#include \"core/hzspell.h\"",
        "",
        "namespace tarvo::hzspell {",
        "",
        "// clang-format off",
        f"const char* const kSyllables[kSyllableCount] = {{",
    ]
    row = []
    for s in SYLLABLES:
        item = f"\"{s}\","
        if row and len("    " + " ".join(row + [item])) > 100:
            lines.append("    " + " ".join(row))
            row = []
        row.append(item)
    lines.append("    " + " ".join(row))
    lines.append("};")
    lines.append("")
    lines.append("const quint16 kReadings[kReadingRows * kReadingColumns] = {")
    columns = len(TRAILS)
    for r, lead in enumerate(LEADS):
        lines.append(f"    // lead 0x{lead:02X}")
        values = table[r * columns : (r + 1) * columns]
        for i in range(0, columns, 16):
            lines.append("    " + " ".join(f"{v}," for v in values[i : i + 16]))
    lines.append("};")
    lines.append("// clang-format on")
    lines.append("")
    lines.append("}  // namespace tarvo::hzspell")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
