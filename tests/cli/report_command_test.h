#pragma once

// What the tests of the report commands (render, export) share: the
// hand-built suite on both backends, the arguments of a March run, and a
// folder for the files they write.

#include <support/fixture_materia_prima.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korva::test {

// The lines a run left on stderr, without the platform's own notices.
inline QStringList linhasDeErro(const QString& err)
{
    QStringList l;
    for (const QString& linha : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (linha.startsWith(QLatin1String("korva-report")))
            l << linha;
    return l;
}

class ReportCommandTest : public MateriaPrimaSuiteTest {
protected:
    void SetUp() override
    {
        MateriaPrimaSuiteTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
    }
    QStringList base(const char* estilo, const char* de = "2026-03-01", const char* ate = "2026-03-31")
    {
        return {"--db", suite().url(), "--style", estilo, "--company", "1", "--from", de, "--to", ate};
    }
    QString arquivo(const char* nome) const { return dir.filePath(QString::fromLatin1(nome)); }
    QStringList arquivos() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
};

} // namespace korva::test
