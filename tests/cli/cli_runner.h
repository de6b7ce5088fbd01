#pragma once

// Runs the korva-report program built with the tests and keeps what it said.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace korva::test {

struct CliRun {
    int status = -1; // exit status; -1 when the program crashed or did not finish
    QByteArray out;
    QString err;
    QString outText() const { return QString::fromUtf8(out); }
};

inline CliRun korvaReport(const QStringList& args,
                          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVA_REPORT_EXE), args);
    p.waitForFinished(600000);
    CliRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// What a pipeline of the shell gives: `korva-report ARGS | READER`, run in `folder`.
struct Pipeline {
    int status = -1;
    QByteArray out;
    QString err;
};

inline Pipeline pipeInto(const QStringList& args, const QString& reader, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("bash"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("set -o pipefail; \"$@\" | %1; echo \"status ${PIPESTATUS[0]} ${PIPESTATUS[1]}\" >&2")
                            .arg(reader),
                        QStringLiteral("bash"), QStringLiteral(KORVA_REPORT_EXE)}
                << args);
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace korva::test
