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

// The environment of a desktop-less session: no display of any kind, unless
// the case names one.
QProcessEnvironment semTela(const QList<QPair<const char*, const char*>>& valores = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(nome));
    for (const auto& [nome, valor] : valores)
        env.insert(QString::fromLatin1(nome), QString::fromUtf8(valor));
    return env;
}

// Qt ends a desktop platform without its display with abort() (status 134
// and a page of its own text): the host looks first and says it in one line,
// status 1. A platform that needs no display passes the look, and the run
// goes on to its next failure (the database here).
TEST(KorvaHost, WithoutADisplayItSaysSoInOneLineAndExitsOne)
{
    struct Caso {
        const char* oque;
        QList<QPair<const char*, const char*>> ambiente;
        QStringList args;
        bool semTela;
    };
    const Caso casos[] = {
        {"nothing set", {}, {}, true},
        {"empty variables", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, {}, true},
        {"xcb asked, only Wayland there", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-7"}}, {}, true},
        {"wayland asked, only X there", {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":97"}}, {}, true},
        {"-platform xcb over an offscreen variable", {{"QT_QPA_PLATFORM", "offscreen"}}, {"-platform", "xcb"}, true},
        {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
        {"-platform offscreen", {}, {"-platform", "offscreen"}, false},
        {"a list falling back to offscreen", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, {}, false},
        {"minimal with options", {{"QT_QPA_PLATFORM", "minimal:enable_fonts"}}, {}, false},
    };
    const QString semBanco = QStringLiteral("korva-host: A pasta da base SQLite não existe: /nonexistent/korva");
    for (const Caso& c : casos) {
        const Execucao e = executar(c.args + QStringList{"--db", "sqlite:/nonexistent/korva"}, semTela(c.ambiente));
        EXPECT_EQ(e.status, 1) << c.oque << "\n" << qPrintable(e.erro);
        const QStringList linhas = e.erro.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (c.semTela) {
            ASSERT_EQ(linhas.size(), 1) << c.oque << "\n" << qPrintable(e.erro);
            EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("korva-host: precisa de uma tela e não encontrou nenhuma (")))
                << c.oque << ": " << qPrintable(linhas[0]);
            EXPECT_TRUE(linhas[0].endsWith(QStringLiteral("xvfb-run -a korva-host ..."))) << qPrintable(linhas[0]);
        } else {
            EXPECT_TRUE(e.erro.contains(semBanco)) << c.oque << "\n" << qPrintable(e.erro);
            EXPECT_FALSE(e.erro.contains(QStringLiteral("precisa de uma tela"))) << c.oque;
        }
    }
}

// On a real display (an X server of the test's own) a database that cannot
// be opened is shown in a box as well as on stderr: the host waits on it,
// and the box is a window of the display titled after the host.
TEST(KorvaHost, OnADisplayAFailureAtStartAlsoShowsABox)
{
    QProcess x;
    x.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                     QStringLiteral("800x600x24")});
    if (!x.waitForStarted(10000))
        GTEST_SKIP() << "Xvfb is not installed";
    QString tela;
    for (int i = 0; i < 100 && tela.isEmpty(); ++i) {
        x.waitForReadyRead(100);
        tela = QString::fromLatin1(x.readAllStandardOutput()).trimmed();
    }
    ASSERT_FALSE(tela.isEmpty()) << "Xvfb gave no display number";
    tela.prepend(QLatin1Char(':'));

    QProcess host;
    host.setProcessEnvironment(semTela({{"DISPLAY", qPrintable(tela)}}));
    host.start(QStringLiteral(KORVA_HOST), {QStringLiteral("--db"), QStringLiteral("sqlite:/nonexistent/korva")});
    ASSERT_TRUE(host.waitForStarted(10000));
    QString erro;
    bool caixa = false;
    for (int i = 0; i < 300 && !caixa && host.state() == QProcess::Running; ++i) {
        host.waitForReadyRead(100);
        erro += QString::fromUtf8(host.readAllStandardError());
        QProcess janelas;
        janelas.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), tela, QStringLiteral("-root"),
                                                   QStringLiteral("-tree")});
        janelas.waitForFinished(10000);
        caixa = QString::fromUtf8(janelas.readAllStandardOutput()).contains(QStringLiteral("\"korva-host\": ("));
    }
    erro += QString::fromUtf8(host.readAllStandardError());
    EXPECT_TRUE(caixa) << "no box on the display; stderr:\n" << qPrintable(erro);
    EXPECT_EQ(host.state(), QProcess::Running) << "the host ended without waiting on its box";
    EXPECT_TRUE(erro.contains(QStringLiteral("korva-host: A pasta da base SQLite não existe: /nonexistent/korva")))
        << qPrintable(erro);
    host.kill();
    host.waitForFinished(10000);
    x.terminate();
    if (!x.waitForFinished(10000)) {
        x.kill();
        x.waitForFinished(10000);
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
                     korva::OptionError);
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
