#include "core/helperprogram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>

namespace tarvo {

QString helperProgram(const char* name, const char* envName) {
    const QString named = qEnvironmentVariable(envName);
    if (!named.isEmpty()) return named;
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name);
}

HelperRun runHelper(const QString& program, const QStringList& arguments, const QByteArray& input,
                    int limitMs, qsizetype maxOutput, bool showErrors) {
    HelperRun run;
    QElapsedTimer clock;
    clock.start();
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments(arguments);
    if (input.isEmpty()) reader.setStandardInputFile(QProcess::nullDevice());
    if (showErrors)
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        reader.setStandardErrorFile(QProcess::nullDevice());
    reader.start();
    if (!reader.waitForStarted(std::max(1, limitMs))) return run;
    if (!input.isEmpty()) {
        reader.write(input);
        reader.closeWriteChannel();
    }
    while (reader.state() != QProcess::NotRunning) {
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0 || run.out.size() > maxOutput) {
            reader.kill();
            reader.waitForFinished();
            return run;
        }
        reader.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 200)));
        run.out += reader.readAllStandardOutput();
    }
    run.out += reader.readAllStandardOutput();
    if (reader.exitStatus() != QProcess::NormalExit || run.out.size() > maxOutput) return run;
    run.ended = true;
    run.exitCode = reader.exitCode();
    return run;
}

}  // namespace tarvo
