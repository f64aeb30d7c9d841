#include "core/global.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>
#include <QTextStream>

#include "core/env.h"
#include "core/errors.h"

namespace tarvo {

TGlobal* Global = nullptr;

namespace {

const char* const kSectionRead = "judge";
const char* const kSectionWrite = "Judge";

struct Key {
    const char* name;
    QString TGlobal::*field;
    QString fallback;
};

// Order of reading and writing.
const std::vector<Key>& keys() {
    static const std::vector<Key> k = {
        {"server_name", &TGlobal::ServerName, QHostAddress(QHostAddress::LocalHost).toString()},
        {"strfd", &TGlobal::FdSetting, QStringLiteral("01")},
        {"strtmd", &TGlobal::TmdSetting, QStringLiteral("255")},
        {"stryfje", &TGlobal::YfjeSetting, QStringLiteral("0")},
        {"strtq", &TGlobal::TqSetting, QStringLiteral("1")},
        {"strwq", &TGlobal::WqSetting, QStringLiteral("0")},
        {"strmj", &TGlobal::MjSetting, QStringLiteral("0")},
        {"strjffs", &TGlobal::JffsSetting, QStringLiteral("0")},
        {"str_tqs", &TGlobal::ReminderDaysAhead, QStringLiteral("0")},
        {"strautopath", &TGlobal::AutoBackupPath, QString()},
        {"strjczy", &TGlobal::LastLoginCode, QStringLiteral("admin")},
    };
    return k;
}

// A small INI reader and writer of our own: QSettings would rewrite the file in its own
// encoding and escape the Chinese folder names; the original profile functions keep text as is.
struct IniLines {
    QStringList lines;
    int sectionStart = -1;  // index of the [section] line
    int sectionEnd = -1;    // one past the last line of that section
};

IniLines readIni(const QString& path) {
    IniLines ini;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString all = QString::fromUtf8(f.readAll());
        ini.lines = all.split('\n');
        if (!ini.lines.isEmpty() && ini.lines.last().isEmpty()) ini.lines.removeLast();
        for (QString& l : ini.lines)
            if (l.endsWith('\r')) l.chop(1);
    }
    for (int i = 0; i < ini.lines.size(); ++i) {
        const QString t = ini.lines[i].trimmed();
        if (t.startsWith('[') && t.endsWith(']')) {
            if (ini.sectionStart >= 0) {
                ini.sectionEnd = i;
                break;
            }
            if (t.mid(1, t.size() - 2)
                    .trimmed()
                    .compare(QLatin1String(kSectionRead), Qt::CaseInsensitive) == 0)
                ini.sectionStart = i;
        }
    }
    if (ini.sectionStart >= 0 && ini.sectionEnd < 0) ini.sectionEnd = ini.lines.size();
    return ini;
}

int findKey(const IniLines& ini, const QString& key) {
    if (ini.sectionStart < 0) return -1;
    for (int i = ini.sectionStart + 1; i < ini.sectionEnd; ++i) {
        const QString& l = ini.lines[i];
        const int eq = l.indexOf('=');
        if (eq > 0 && l.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// A value is written as it is, the way the original profile functions wrote it, unless the
// file could not give it back so: a line break or other control character would split or
// spoil the line, and blanks around it would be trimmed on reading. Such a value goes
// between double quotes with backslash escapes. The profile functions drop enclosing quotes
// on reading too, so plain values never needed quotes and none of the files they wrote are
// read differently.
bool needsQuotes(const QString& v) {
    if (v.isEmpty()) return false;
    if (v != v.trimmed()) return true;
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) return true;
    for (QChar c : v) {
        const auto cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line ||
            cat == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

QString encodeValue(const QString& v) {
    if (!needsQuotes(v)) return v;
    QString out = QStringLiteral("\"");
    for (QChar c : v) {
        switch (c.unicode()) {
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '"':
                out += QStringLiteral("\\\"");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            default: {
                const auto cat = c.category();
                if (cat == QChar::Other_Control || cat == QChar::Separator_Line ||
                    cat == QChar::Separator_Paragraph)
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    out += c;
            }
        }
    }
    return out + '"';
}

// The reverse of encodeValue for a value read from the file (already trimmed).
QString decodeValue(const QString& raw) {
    if (raw.size() < 2 || !raw.startsWith('"') || !raw.endsWith('"')) return raw;
    const QString inner = raw.mid(1, raw.size() - 2);
    QString out;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c != '\\' || i + 1 >= inner.size()) {
            out += c;
            continue;
        }
        const QChar e = inner[i + 1];
        if (e == '\\' || e == '"') {
            out += e;
        } else if (e == 'n') {
            out += '\n';
        } else if (e == 'r') {
            out += '\r';
        } else if (e == 't') {
            out += '\t';
        } else if (e == 'u' && i + 6 <= inner.size()) {
            bool ok = false;
            const ushort u = inner.mid(i + 2, 4).toUShort(&ok, 16);
            if (!ok) {
                out += c;
                continue;
            }
            out += QChar(u);
            i += 5;
            continue;
        } else {
            out += c;  // not one of ours: the backslash stays
            continue;
        }
        ++i;
    }
    return out;
}

}  // namespace

namespace {
QString g_programName = QStringLiteral("tarvo");
}

QString settingsFileName(const QString& programFile) {
    QString name = QFileInfo(programFile).fileName();
    // A copy carried over from Windows keeps its extension in any letter case.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) name.chop(4);
    return name + QStringLiteral(".ini");
}

void TGlobal::setProgramFile(const QString& programFile) {
    g_programName = QFileInfo(programFile).fileName();
}

TGlobal::TGlobal() {
    // The program's own name with ".ini": a copy named fleet uses fleet.ini beside it.
    IniFileName = Env::programPath(settingsFileName(g_programName));
    LoadSettings();
}

TGlobal::~TGlobal() {
    try {
        SaveSettings();
    } catch (const Error&) {
        // Nothing can be reported once the windows are gone.
    }
}

void TGlobal::LoadSettings() {
    const IniLines ini = readIni(IniFileName);
    for (const Key& k : keys()) {
        const int line = findKey(ini, QLatin1String(k.name));
        if (line < 0) {
            this->*k.field = k.fallback;
        } else {
            const QString& l = ini.lines[line];
            this->*k.field = decodeValue(l.mid(l.indexOf('=') + 1).trimmed());
        }
    }
}

void TGlobal::SaveSettings() {
    IniLines ini = readIni(IniFileName);
    if (ini.sectionStart < 0) {
        ini.lines << QStringLiteral("[%1]").arg(QLatin1String(kSectionWrite));
        ini.sectionStart = ini.lines.size() - 1;
        ini.sectionEnd = ini.lines.size();
    } else {
        ini.lines[ini.sectionStart] = QStringLiteral("[%1]").arg(QLatin1String(kSectionWrite));
    }
    for (const Key& k : keys()) {
        const QString line =
            QStringLiteral("%1=%2").arg(QLatin1String(k.name), encodeValue(this->*k.field));
        const int at = findKey(ini, QLatin1String(k.name));
        if (at >= 0) {
            ini.lines[at] = line;
        } else {
            ini.lines.insert(ini.sectionEnd, line);
            ++ini.sectionEnd;
        }
    }
    QSaveFile f(IniFileName);
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Text);
    if (ok) {
        f.write((ini.lines.join('\n') + '\n').toUtf8());
        ok = f.commit();
    }
    if (!ok) throw Error(QStringLiteral("Unable to write to %1").arg(IniFileName));
}

}  // namespace tarvo
