// Each kind of failure through korva-report as a user meets it: the exit
// status and the one line on stderr that names what was wrong.
#include "report_command_test.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using korva::test::linhasDeErro;

// What one run left behind, as far as these tests look at it.
struct Saida {
    // No expected status is -1, so a run that crashed or was killed cannot be taken for an
    // ordinary failure.
    int status = -1;
    QStringList linhas;   // the program's own lines on stderr
};

// Runs korva-report; `limiteArquivo` > 0 caps the size of every file it
// writes (what a full disk or a quota does to a write), with the signal that
// would end the program ignored, so each write past it fails with EFBIG.
Saida executar(const QStringList& args, const QProcessEnvironment& env, qint64 limiteArquivo = 0)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (limiteArquivo > 0) {
        // Runs in the child between fork and exec, so the limit binds korva-report and not the
        // test program. Both the ignored signal and the limit survive the exec. Keep the body to
        // plain system calls, since little else is allowed after a fork.
        p.setChildProcessModifier([limiteArquivo] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limite{rlim_t(limiteArquivo), rlim_t(limiteArquivo)};
            ::setrlimit(RLIMIT_FSIZE, &limite);
        });
    }
    p.start(QStringLiteral(KORVA_REPORT_EXE), args);
    p.waitForFinished(600000);
    Saida s;
    // exitCode() means something just for a normal exit, so any other end is reported as -1.
    s.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.linhas = linhasDeErro(QString::fromUtf8(p.readAllStandardError()));
    return s;
}

class TiposDeErro : public korva::test::ReportCommandTest {};

TEST_P(TiposDeErro, EachKindEndsTheCommandWithItsStatusAndOneLineNamingWhatWasWrong)
{
    // Kept apart from the folder that arquivos() lists, because the settings file and the empty
    // folder made here would otherwise fail the check at the end of each case that nothing was
    // left behind.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString pastaVazia = QDir(tmp.path()).filePath(QStringLiteral("vazia"));
    ASSERT_TRUE(QDir().mkpath(pastaVazia));
    const QString configuracao = QDir(tmp.path()).filePath(QStringLiteral("korva.conf"));
    {
        QFile f(configuracao);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[role]\npassword=um\npassword=dois\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A password set in the environment of whoever runs the tests must not reach the program.
    env.remove(QStringLiteral("KORVA_ROLE_PASSWORD"));
    // A copy, so that the broken settings file is seen by the one case about it and the other
    // cases run without this setting.
    QProcessEnvironment comConfiguracao = env;
    comConfiguracao.insert(QStringLiteral("KORVA_SETTINGS"), configuracao);

    const QString pdf = arquivo("r.pdf");
    struct Caso {
        const char* tipo;
        QStringList args;
        QProcessEnvironment env;
        // Largest size in bytes of a file the run may write; 0 sets no limit.
        qint64 limiteArquivo;
        int status;
        // Compared as a prefix, so a message may end in details the case does not fix, such as a
        // usage hint or the system's own error text.
        QString linha;   // the line starts with it
    };
    // Refused database URLs end with 2, while the settings file, missing folders, missing data and
    // failed writes end with 1. The two cases with a limit of 2048 bytes use valid options and a
    // suite with data, so the write itself is what fails. The folder nao-existe is never created,
    // whereas vazia exists but holds no suite.sqlite.
    const Caso casos[] = {
        {"option: a database URL of another scheme",
         {"render", "--db", "mysql://h/k", "--style", "summary", "--company", "1", "--from", "2026-03-01", "--to",
          "2026-03-31", "--pdf", pdf},
         env, 0, 2,
         QStringLiteral("korva-report render: --db: URL de banco de dados não reconhecida (esquema desconhecido \"mysql:\")")},
        {"option: a database URL with an unclosed quote",
         {"data", "--db", "host=h password='abc", "--style", "summary", "--company", "1", "--from", "2026-03-01",
          "--to", "2026-03-31", "--json"},
         env, 0, 2,
         QStringLiteral("korva-report data: --db: URL de banco de dados inválida: aspas não fechadas no valor da chave \"password\"")},
        {"option: a settings file with a key twice", {"init-db", "--db", QStringLiteral("sqlite:") + QDir(tmp.path()).filePath("nova")},
         comConfiguracao, 0, 1,
         QStringLiteral("korva-report init-db: O arquivo de configuração %1 (linha 3): a chave role/password aparece mais de uma vez.")
             .arg(configuracao)},
        {"file: the SQLite folder is missing",
         {"data", "--db", QStringLiteral("sqlite:") + QDir(tmp.path()).filePath("nao-existe"), "--style", "summary",
          "--company", "1", "--from", "2026-03-01", "--to", "2026-03-31", "--json"},
         env, 0, 1,
         QStringLiteral("korva-report data: A pasta da base SQLite não existe: %1").arg(QDir(tmp.path()).filePath("nao-existe"))},
        {"file: the PDF's folder is missing", QStringList{"render"} + base("summary") + QStringList{"--pdf", arquivo("nao-existe/r.pdf")}, env, 0, 1,
         QStringLiteral("korva-report render: Não foi possível gravar o arquivo \"%1\": a pasta \"%2\" não existe")
             .arg(arquivo("nao-existe/r.pdf"), arquivo("nao-existe"))},
        {"database: a folder without a suite",
         {"render", "--db", QStringLiteral("sqlite:") + pastaVazia, "--style", "summary", "--company", "1", "--from",
          "2026-03-01", "--to", "2026-03-31", "--pdf", pdf},
         env, 0, 1,
         QStringLiteral("korva-report render: A pasta %1 não contém uma base Korva (falta suite.sqlite; rode init-db).").arg(pastaVazia)},
        {"no data: a summary of a month without slaughter or purchases",
         QStringList{"render"} + base("summary", "2025-01-01", "2025-01-31") + QStringList{"--pdf", pdf}, env, 0, 1,
         QStringLiteral("korva-report render: Não Existem Dados para o Período Informado!")},
        {"report: the PDF cannot be written whole", QStringList{"render"} + base("analytic") + QStringList{"--pdf", pdf}, env, 2048, 1,
         QStringLiteral("korva-report render: Não foi possível gravar o arquivo PDF \"%1").arg(pdf)},
        {"file: the workbook cannot be written whole",
         QStringList{"export"} + base("analytic") + QStringList{"--xlsx", arquivo("r.xlsx")}, env, 2048, 1,
         QStringLiteral("korva-report export: Não foi possível gravar o arquivo \"%1\"").arg(arquivo("r.xlsx"))},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const Saida s = executar(c.args, c.env, c.limiteArquivo);
        EXPECT_EQ(s.status, c.status) << s.linhas.join('\n').toStdString();
        // Must stop the test here, as first() may not be called on an empty list.
        ASSERT_EQ(s.linhas.size(), 1) << s.linhas.join('\n').toStdString();
        EXPECT_TRUE(s.linhas.first().startsWith(c.linha)) << s.linhas.first().toStdString();
        // Nothing half-written is left behind.
        EXPECT_TRUE(arquivos().isEmpty()) << arquivos().join(' ').toStdString();
    }
}

// The cases run once per backend, although several name a database of their own and never reach
// the backend's suite.
INSTANTIATE_TEST_SUITE_P(B, TiposDeErro, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());

} // namespace
