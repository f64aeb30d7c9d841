#include "core/errors.h"

#include <QDir>
#include <QHash>

#include "core/messages.h"

namespace tarvo {

namespace {
QString chineseReason(const QString& reason) {
    static const QHash<QString, QString> known{
        {QStringLiteral("Permission denied"), QStringLiteral("没有写入权限")},
        {QStringLiteral("Operation not permitted"), QStringLiteral("没有写入权限")},
        {QStringLiteral("No such file or directory"), QStringLiteral("文件夹不存在")},
        {QStringLiteral("No space left on device"), QStringLiteral("磁盘空间不足")},
        {QStringLiteral("Disk quota exceeded"), QStringLiteral("超出磁盘配额")},
        {QStringLiteral("Read-only file system"), QStringLiteral("磁盘只读")},
        {QStringLiteral("Is a directory"), QStringLiteral("已有同名的文件夹")},
        {QStringLiteral("Not a directory"), QStringLiteral("路径中有同名的文件")},
        {QStringLiteral("File name too long"), QStringLiteral("文件名太长")},
        {QStringLiteral("File too large"), QStringLiteral("文件太大")},
        {QStringLiteral("Input/output error"), QStringLiteral("磁盘读写错误")},
        {QStringLiteral("Too many open files"), QStringLiteral("打开的文件太多")},
        {QStringLiteral("Text file busy"), QStringLiteral("文件正被使用")},
    };
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("Unknown error"))
        return QStringLiteral("未知错误");
    return known.value(trimmed, trimmed);
}
}  // namespace

QString cannotCreateFileText(const QString& path, const QString& reason) {
    return QStringLiteral("无法创建文件“%1”：%2")
        .arg(QDir::toNativeSeparators(path), chineseReason(reason));
}

bool runGuarded(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const DeferredBox& d) {
        // Inside an outer write the box waits for that write's end too.
        if (Msg::writing()) throw;
        Msg::replay(d.event);
    } catch (const Error& e) {
        Msg::error(e.text());
    } catch (const std::exception& e) {
        Msg::error(QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace tarvo
