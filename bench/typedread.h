#pragma once
#include <sqlite3.h>

#include <QtGlobal>

// The reference the export, find and scroll benchmarks measure against: a statement stepped to
// its end through the C API, every value taken by its type (numbers as numbers, texts as their
// UTF-8 bytes), nothing kept.
inline qint64 stepTyped(sqlite3_stmt* stmt) {
    qint64 sink = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    sink += sqlite3_column_int64(stmt, i);
                    break;
                case SQLITE_FLOAT:
                    sink += static_cast<qint64>(sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_TEXT:
                    sink += sqlite3_column_bytes(stmt, i) + *sqlite3_column_text(stmt, i);
                    break;
                case SQLITE_BLOB:
                    sink += sqlite3_column_bytes(stmt, i);
                    break;
                default:
                    break;
            }
        }
    }
    return sink;
}
