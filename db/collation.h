#pragma once
#include <QStringView>

class QSqlDatabase;

namespace tarvo {

// Registers on a connection the collation its statements name for Chinese text: PINYIN orders
// text as the Chinese locale does ("安装 保养 补胎 换机油 轮胎"), where the plain order of code
// points would not. Only statements name it, never the schema, so that the database file stays
// readable by any SQLite tool. Numbers compare as numbers whatever the collation.
void registerCollations(const QSqlDatabase& db);

// The comparison behind PINYIN: negative, zero or positive.
int comparePinyin(QStringView a, QStringView b);

}  // namespace tarvo
