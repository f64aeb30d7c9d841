#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarvo {

// The small readers that open files from outside (workbooks, pictures) in a process of their
// own, so that a damaged or costly file can bring down or hold up only the reader.

// Where the reader `name` lives: beside the program, unless the environment variable `envName`
// names another one (the tests' build folder).
QString helperProgram(const char* name, const char* envName);

// What a run of a reader gave.
struct HelperRun {
    bool ended = false;  // it ended by itself within the limits
    int exitCode = -1;
    QByteArray out;  // its standard output
};

// Runs `program` with `arguments` and `input` on its standard input (none when empty). One clock
// of `limitMs` covers the start, the run and the taking in of its output; a reader that runs
// over, or writes more than `maxOutput` bytes, is killed. Its standard error is dropped, unless
// `showErrors` (the sanitizer build shows what the reader reports).
HelperRun runHelper(const QString& program, const QStringList& arguments, const QByteArray& input,
                    int limitMs, qsizetype maxOutput, bool showErrors = false);

}  // namespace tarvo
