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

} // namespace korva::test
