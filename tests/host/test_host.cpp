#include <data/tdatamodule_library.h>
#include <host/modulo_carregado.h>
#include <data/entrega_sessao.h>
#include <data/suite_session.h>
#include <platform/sql/sql_error.h>
#include <support/suite_fixture.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korva;
using Par = korva::data::ParametroEntrega;

namespace {

// ---- the parameters handed over for a URL

TEST(ParametrosEntrega, SqliteNamesTheFolderAbsolutely)
{
    const QString pasta = QDir::current().absoluteFilePath(QStringLiteral("demo"));
    EXPECT_EQ(data::parametrosEntrega(QStringLiteral("sqlite:demo"), 2, 7),
              (QList<Par>{{"SERVER NAME", "sqlite:" + pasta}, {"LANGUAGE", "2"}, {"DEFAULT COMPANY", "7"}}));
}

TEST(ParametrosEntrega, PostgresqlHandsTheUserOverButNeverThePassword)
{
    const QList<Par> l =
        data::parametrosEntrega(QStringLiteral("postgresql://ana:s3gr3d0@db.example:5433/korva"), 3, 1);
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[0].first, QStringLiteral("SERVER NAME"));
    EXPECT_TRUE(l[0].second.contains(QStringLiteral("dbname=korva")));
    EXPECT_TRUE(l[0].second.contains(QStringLiteral("port=5433")));
    EXPECT_EQ(l[1], (Par{"USER NAME", "ana"}));
    EXPECT_EQ(l[2], (Par{"LANGUAGE", "3"}));
    EXPECT_EQ(l[3], (Par{"DEFAULT COMPANY", "1"}));
    for (const Par& x : l)
        EXPECT_FALSE(x.second.contains(QStringLiteral("s3gr3d0"))) << qPrintable(x.first);
    // Without a user in the URL there is no USER NAME row.
    EXPECT_EQ(data::parametrosEntrega(QStringLiteral("host=/run/postgresql dbname=korva"), 1, 1).size(), 3);
    EXPECT_THROW(data::parametrosEntrega(QStringLiteral("mysql://x/y"), 1, 1), korva::OptionError);
}

// ---- the host's session on a suite, as korva-host opens it

class SessaoHost : public korva::test::SuiteTest {};

TEST_P(SessaoHost, HandOverRowsReachTheModuleInOrderAndReplaceUnreadOnes)
{
    data::SuiteSession sessao(suite().url());
    data::gravarEntregaSessao(sessao.database(), {{"LANGUAGE", "1"}});  // never read
    data::gravarEntregaSessao(sessao.database(),
                              {{"SERVER NAME", "sqlite:/x"}, {"LANGUAGE", "2"}, {"DEFAULT COMPANY", "3"}});
    sessao.setCompany(3);

    data::DataModuleOptions o;
    o.settings = data::DeploymentSettings{};
    o.executableFolder = QStringLiteral("/nonexistent");
    data::TDataModule_Library dm(nullptr, o);
    dm.Database1->bind(&sessao.connection());
    EXPECT_EQ(dm.LerParametrosSessao(), QStringLiteral("SERVER NAME=sqlite:/x\r\nLANGUAGE=2\r\nDEFAULT COMPANY=3\r\n"));
    // Read once: the rows are gone.
    EXPECT_EQ(dm.LerParametrosSessao(), QString());

    QSqlQuery q(sessao.connection());
    ASSERT_TRUE(q.exec(QStringLiteral("select get_empresa() from dual")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
}

TEST_P(SessaoHost, AWrongUrlIsAClearErrorWithoutThePassword)
{
    const QString url = GetParam() == korva::test::TestBackend::SQLite
                            ? QStringLiteral("sqlite:/nonexistent/korva")
                            : suite().url() + QStringLiteral(" dbname=naoexiste password=s3gr3d0");
    try {
        data::SuiteSession sessao(url);
        FAIL() << "connected";
    } catch (const std::exception& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("s3gr3d0")));
        EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(B, SessaoHost, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

// ---- loading the module

TEST(ModuloCarregado, AMissingFileAnUnloadableOneAndAMissingExportAreNamed)
{
    try {
        host::ModuloCarregado m(QStringLiteral("/nonexistent/libkorva_materia_prima.so"));
        FAIL();
    } catch (const host::ErroModulo& e) {
        EXPECT_STREQ(e.what(), "o módulo /nonexistent/libkorva_materia_prima.so não existe");
    }

    QTemporaryDir dir;
    const QString texto = dir.filePath(QStringLiteral("libtexto.so"));
    QFile f(texto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library\n");
    f.close();
    try {
        host::ModuloCarregado m(texto);
        FAIL();
    } catch (const host::ErroModulo& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            QStringLiteral("não foi possível carregar o módulo %1: ").arg(texto)))
            << e.what();
    }

    try {
        host::ModuloCarregado m(QStringLiteral(KORVA_MODULO_INCOMPLETO));
        FAIL();
    } catch (const host::ErroModulo& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("o módulo %1 não exporta LibExit").arg(QStringLiteral(KORVA_MODULO_INCOMPLETO)));
    }
}

// A name without a slash is a file in the working folder, and that file is
// the one loaded, not a library of the same name on the system's path.
TEST(ModuloCarregado, ABareNameLoadsTheFileInTheWorkingFolder)
{
    QTemporaryDir dir;
    for (const char* nome : {"libz.so.1", "libc.so.6"}) {
        SCOPED_TRACE(nome);
        const QString copia = dir.filePath(QString::fromLatin1(nome));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KORVA_MODULO_INCOMPLETO), copia));
        const QString antes = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        QString erro;
        try {
            host::ModuloCarregado m{QString::fromLatin1(nome)};
        } catch (const host::ErroModulo& e) {
            erro = QString::fromUtf8(e.what());
        }
        QDir::setCurrent(antes);
        // The copy lacks only LibExit; the system's library would lack all three.
        EXPECT_EQ(erro, QStringLiteral("o módulo %1 não exporta LibExit").arg(QString::fromLatin1(nome)));
    }
    // A bare name that is not in the working folder is not looked up elsewhere.
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QString erro;
    try {
        host::ModuloCarregado m{QStringLiteral("libm.so.6")};
    } catch (const host::ErroModulo& e) {
        erro = QString::fromUtf8(e.what());
    }
    QDir::setCurrent(antes);
    EXPECT_EQ(erro, QStringLiteral("o módulo libm.so.6 não existe"));
}

TEST(ModuloCarregado, TheDefaultPathFindsTheBuildTreesModule)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("host"));
    QDir(dir.path()).mkpath(QStringLiteral("module"));
    QFile(dir.filePath(QStringLiteral("module/libkorva_materia_prima.so"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(host::caminhoPadraoModulo(dir.filePath(QStringLiteral("host"))),
              dir.filePath(QStringLiteral("module/libkorva_materia_prima.so")));
    QFile(dir.filePath(QStringLiteral("host/libkorva_materia_prima.so"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(host::caminhoPadraoModulo(dir.filePath(QStringLiteral("host"))),
              dir.filePath(QStringLiteral("host/libkorva_materia_prima.so")));
}

// ---- the program

struct Execucao {
    int status;
    QString erro;
};

Execucao executar(const QStringList& args,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVA_HOST), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

TEST(KorvaHost, BadArgumentsExitTwoAMissingModuleOne)
{
    struct Caso {
        QStringList args;
        int status;
        const char* mensagem;
    };
    const Caso casos[] = {
        {{"--language", "4"}, 2, "korva-host: --language deve ser um número de 1 a 3: 4"},
        {{"--company"}, 2, "korva-host: falta o valor de --company"},
        {{"--modeless", "--modeless"}, 2, "korva-host: opção repetida: --modeless"},
        {{"--dbx", "x"}, 2, "korva-host: opção desconhecida: --dbx"},
        {{"--db", "mysql://h/k"}, 2, "korva-host: URL de banco de dados não reconhecida (esquema desconhecido \"mysql:\")"},
        {{"--db", "host=h port=0x"}, 2, "korva-host: URL de banco de dados inválida: a porta"},
        {{"--db", "sqlite:/nonexistent/korva"}, 1, "korva-host: A pasta da base SQLite não existe: /nonexistent/korva"},
    };
    for (const Caso& c : casos) {
        const Execucao e = executar(c.args);
        EXPECT_EQ(e.status, c.status) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(e.erro.contains(QString::fromUtf8(c.mensagem))) << qPrintable(e.erro);
    }
}

class KorvaHostSuite : public korva::test::SuiteTest {};

TEST_P(KorvaHostSuite, AModuleThatCannotBeLoadedIsNamedAndNothingOpens)
{
    const Execucao e = executar({"--db", suite().url(), "--library", "/nonexistent/libkorva_materia_prima.so"});
    EXPECT_EQ(e.status, 1);
    EXPECT_TRUE(e.erro.contains(QStringLiteral("korva-host: o módulo /nonexistent/libkorva_materia_prima.so não existe")))
        << qPrintable(e.erro);
    const Execucao f = executar({"--db", suite().url(), "--library", KORVA_MODULO_INCOMPLETO});
    EXPECT_EQ(f.status, 1);
    EXPECT_TRUE(f.erro.contains(QStringLiteral("não exporta LibExit"))) << qPrintable(f.erro);
}

// A value that one parameter line cannot hold never reaches the table: the
// whole hand-over is refused before a row is written, the earlier rows kept.
TEST_P(KorvaHostSuite, AHandOverValueWithALineBreakIsRefusedBeforeAnyRowIsWritten)
{
    data::SuiteSession sessao(suite().url());
    data::gravarEntregaSessao(sessao.database(), {{QStringLiteral("LANGUAGE"), QStringLiteral("2")}});
    for (const QString& valor : {QStringLiteral("sqlite:/x\nLANGUAGE=3"), QStringLiteral("sqlite:/x\rLANGUAGE=2"),
                                 QString(5000, QLatin1Char('p'))}) {
        EXPECT_THROW(data::gravarEntregaSessao(sessao.database(), {{QStringLiteral("SERVER NAME"), valor},
                                                                   {QStringLiteral("LANGUAGE"), QStringLiteral("1")}}),
                     sql::SqlError);
        // The rows belong to the host's session: read on its connection.
        QSqlQuery q(sessao.connection());
        ASSERT_TRUE(q.exec(QStringLiteral("select c_value from korva.korva_session where substr(name, 1, 5) = '*BDE*'")));
        QStringList valores;
        while (q.next())
            valores << q.value(0).toString();
        EXPECT_EQ(valores, QStringList{QStringLiteral("2")});
    }
}

// Without --db (as the desktop entry starts it) the host opens the database
// that the deployment settings name, never one relative to its working
// folder: the settings file's database/server, overridden by KORVA_DB_SERVER.
// The missing module is the first failure after the session is open, so its
// message shows that the configured suite was reached.
TEST_P(KorvaHostSuite, WithoutDbItOpensTheDatabaseOfTheDeploymentSettings)
{
    QTemporaryDir home;
    const QString arquivo = home.filePath(QStringLiteral("korva.conf"));
    const auto ambiente = [&](const QString& servidorNoArquivo, const QString& servidorNoAmbiente) {
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QString valor = servidorNoArquivo;
        valor.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        f.write(QStringLiteral("[database]\nserver=\"%1\"\n").arg(valor).toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* nome : {"KORVA_DB_SERVER", "KORVA_DB_USER", "KORVA_DB_PASSWORD"})
            env.remove(QString::fromLatin1(nome));
        env.insert(QStringLiteral("KORVA_SETTINGS"), arquivo);
        env.insert(QStringLiteral("HOME"), home.path());
        if (!servidorNoAmbiente.isEmpty())
            env.insert(QStringLiteral("KORVA_DB_SERVER"), servidorNoAmbiente);
        return env;
    };
    const QStringList semModulo{"--library", "/nonexistent/libkorva_materia_prima.so"};
    const QString moduloAusente = QStringLiteral("korva-host: o módulo /nonexistent/libkorva_materia_prima.so não existe");

    // The file names the suite: the session opens, then the module is missing.
    Execucao e = executar(semModulo, ambiente(suite().url(), {}));
    EXPECT_EQ(e.status, 1);
    EXPECT_TRUE(e.erro.contains(moduloAusente)) << qPrintable(e.erro);

    // The environment wins over the file.
    e = executar(semModulo, ambiente(QStringLiteral("sqlite:/nonexistent/korva-arquivo"), suite().url()));
    EXPECT_EQ(e.status, 1);
    EXPECT_TRUE(e.erro.contains(moduloAusente)) << qPrintable(e.erro);

    // A configured database that is not there is named.
    e = executar(semModulo, ambiente(QStringLiteral("sqlite:/nonexistent/korva-arquivo"), {}));
    EXPECT_EQ(e.status, 1);
    EXPECT_TRUE(e.erro.contains(QStringLiteral("/nonexistent/korva-arquivo"))) << qPrintable(e.erro);
    EXPECT_FALSE(e.erro.contains(moduloAusente)) << qPrintable(e.erro);

    // Nothing configured: a clear error naming the file, nothing opened; like
    // a missing argument, it ends with the status of wrong arguments.
    e = executar(semModulo, ambiente(QString(), {}));
    EXPECT_EQ(e.status, 2);
    EXPECT_TRUE(e.erro.contains(QStringLiteral("database/server"))) << qPrintable(e.erro);
    EXPECT_TRUE(e.erro.contains(arquivo)) << qPrintable(e.erro);
}

INSTANTIATE_TEST_SUITE_P(B, KorvaHostSuite, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
