// The Debian package as a plant's IT installs it: made by cpack from this
// build, unpacked with dpkg -x into a scratch root, and the commands run from
// there with a bare environment (no build tree, no library path, no display).
#include <host/modulo_carregado.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Checks the packages from the outside: the cases run external tools and the installed commands as
// child processes and judge them by exit status and printed text. Suite setup runs first and
// leaves the package paths and the scratch root in static members, which the cases then read
// without changing. Tools of the build machine run with the system's environment, while the
// installed commands run with the bare one, in a home directory made anew for each case. The order
// of the package list carries meaning, since cases pick the runtime, development and library
// packages by position.
struct Execucao {
    int status = -1; // -1: crashed or did not finish
    QString out;
    QString err;
};

// Waits up to five minutes (300000 ms) for the program and returns its status with both outputs
// kept apart. It does not fail the test itself: a crash, a timeout or a program that cannot be
// started comes back as status -1, which no caller's comparison with 0 accepts.
Execucao executar(const QString& programa, const QStringList& args, const QProcessEnvironment& env,
                  const QString& pasta = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    // An empty folder leaves the child in the test's own working directory.
    if (!pasta.isEmpty())
        p.setWorkingDirectory(pasta);
    p.start(programa, args);
    // The wait also returns false when the program did not start; kill then has nothing to act on.
    if (!p.waitForFinished(300000))
        p.kill();
    // After a kill, this second wait lets the child's end be recorded, so that exitStatus reads as
    // a crash below. For a child that already ended it returns at once.
    p.waitForFinished();
    Execucao r;
    // A program that could not be started still has NormalExit and exit code 0 in QProcess, so
    // without the error test a missing tool would look like a success.
    r.status = p.exitStatus() == QProcess::NormalExit && p.error() != QProcess::FailedToStart ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// What a fresh login on a server has: the system's PATH and a home, nothing
// pointing into the build tree and no display.
QProcessEnvironment ambienteLimpo(const QString& home)
{
    // Built from nothing instead of from systemEnvironment(), so a variable such as
    // LD_LIBRARY_PATH or DISPLAY set for the test run does not reach the child.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home);
    // The C locale keeps the tools' messages untranslated, and its UTF-8 form matches executar,
    // which decodes the outputs as UTF-8.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

// The static members hold what the whole suite shares, because making the packages is slow; home_
// is an ordinary member, and as googletest builds a new fixture object for each case, files one
// case writes there are not seen by the next.
class Pacote : public ::testing::Test {
protected:
    // The package is made and unpacked once for every case.
    static void SetUpTestSuite()
    {
        // Held by pointer so that the directory can be removed when the suite ends, not at static
        // destruction.
        pasta_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(pasta_->isValid());
        const QString saida = pasta_->filePath(QStringLiteral("cpack"));
        // cpack reads the configuration of this build and -B sends the packages to the scratch
        // folder, so the listing below finds only what this run made.
        const Execucao cpack = executar(QStringLiteral(KORVA_CPACK), {QStringLiteral("-G"), QStringLiteral("DEB"),
                                                                      QStringLiteral("--config"),
                                                                      QStringLiteral(KORVA_CPACK_CONFIG),
                                                                      QStringLiteral("-B"), saida},
                                        QProcessEnvironment::systemEnvironment());
        ASSERT_EQ(cpack.status, 0) << cpack.out.toStdString() << cpack.err.toStdString();
        // As Debian splits a public library: the runtime, the library, the
        // development files.
        const QStringList debs = QDir(saida).entryList({QStringLiteral("*.deb")}, QDir::Files);
        ASSERT_EQ(debs.size(), 3) << debs.join(' ').toStdString() << cpack.out.toStdString();
        // This order fixes the positions in debs_: 0 is the runtime, 1 the development files, 2
        // the library. Listing the folder would not promise that order, so each package is looked
        // up by name.
        for (const char* pacote : {"korva-materia-prima", "korva-materia-prima-dev", "libkorva-conexao-suite1"}) {
            // The underscore that ends the package name in a .deb file name is part of the prefix.
            // Without it "korva-materia-prima" would also match the file of
            // "korva-materia-prima-dev".
            const QString nome = QString::fromLatin1(pacote) + QStringLiteral("_" KORVA_VERSION "_");
            const auto it = std::find_if(debs.begin(), debs.end(), [&](const QString& d) { return d.startsWith(nome); });
            ASSERT_NE(it, debs.end()) << pacote << " not in " << debs.join(' ').toStdString();
            debs_ << QDir(saida).filePath(*it);
        }
        // Set only after the three packages were found; SetUp takes an empty value as the sign
        // that setup stopped earlier.
        deb_ = debs_.first();
        raiz_ = pasta_->filePath(QStringLiteral("raiz"));
        // All three go into one root, so links and files from different packages meet there as
        // they would on an installed system. dpkg -x only extracts: it needs no root rights, runs
        // no maintainer script and leaves the system's package database alone.
        for (const QString& d : debs_) {
            const Execucao x = executar(QStringLiteral("dpkg"), {QStringLiteral("-x"), d, raiz_},
                                        QProcessEnvironment::systemEnvironment());
            ASSERT_EQ(x.status, 0) << x.err.toStdString();
        }
    }
    // Destroying the QTemporaryDir deletes the packages and the unpacked root with it; the path
    // strings in the other static members then lead nowhere.
    static void TearDownTestSuite() { pasta_.reset(); }

    void SetUp() override
    {
        // An ASSERT that fails in SetUpTestSuite leaves only that function, so a case may still
        // get here; skipping keeps the first failure from being buried under those it causes.
        if (deb_.isEmpty())
            GTEST_SKIP() << "no package was made (see the first failure)";
        ASSERT_TRUE(home_.isValid());
    }

    // Takes a path relative to /usr with no leading slash: "bin/korva-host" becomes raiz_ followed
    // by "/usr/bin/korva-host".
    static QString instalado(const QString& caminho) { return raiz_ + QStringLiteral("/usr/") + caminho; }
    QProcessEnvironment ambiente() const { return ambienteLimpo(home_.path()); }
    // Runs an installed command by its full path, with the case's home also as working directory,
    // so a relative file name in the arguments ends up in that home.
    Execucao comando(const QString& nome, const QStringList& args) const
    {
        return executar(instalado(QStringLiteral("bin/") + nome), args, ambiente(), home_.path());
    }
    // Reads one control field, from the runtime package unless another is given; the default is
    // evaluated at each call, after setup has filled deb_. If dpkg-deb fails the result is
    // normally an empty string, so comparisons with an expected value fail.
    static QString campo(const char* nome, const QString& deb = deb_)
    {
        return executar(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QString::fromLatin1(nome)},
                        QProcessEnvironment::systemEnvironment())
            .out.trimmed();
    }
    // The files of one package (dpkg-deb -c), as paths from the root.
    static QStringList conteudo(const QString& deb)
    {
        QStringList arquivos;
        const QString lista = executar(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb},
                                       QProcessEnvironment::systemEnvironment())
                                  .out;
        for (const QString& linha : lista.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The listing has the columns of tar -tv: mode 0, owner 1, size 2, date 3, time 4,
            // path 5. The size is padded with spaces, so empty sections are skipped; otherwise the
            // padding would shift the path to a higher number. Taking everything to the end keeps
            // what follows the path, such as a link's target.
            QString caminho = linha.section(QLatin1Char(' '), 5, -1, QString::SectionSkipEmpty);
            // A symbolic link is listed as "./usr/lib/a.so -> a.so.1"; only the link's own name,
            // "./usr/lib/a.so", is kept.
            caminho = caminho.section(QStringLiteral(" -> "), 0, 0);
            // Directories are listed with a closing slash and are left out, so the result holds
            // files and links only.
            if (!caminho.endsWith(QLatin1Char('/')))
                arquivos << caminho.mid(1);   // "./usr/..." -> "/usr/..."
        }
        return arquivos;
    }

    // Owns the scratch folder; debs_, deb_ and raiz_ are paths inside it.
    static inline std::unique_ptr<QTemporaryDir> pasta_;
    static inline QStringList debs_;   // runtime, -dev, library
    static inline QString deb_;        // the runtime
    static inline QString raiz_;
    QTemporaryDir home_;
};

TEST_F(Pacote, HoldsTheCommandsTheModuleItsHeaderAndCMakePackageThePagesAndTheDesktopEntry)
{
    const QString so = QStringLiteral("lib/korva/libkorva_materia_prima.so");
    // The module must be there under three names: plain, with the major version and with the full
    // version. section('.', 0, 0) cuts the version at its first dot to get the major one.
    // QFileInfo::exists follows links, so a link whose target was not packaged fails as well.
    for (const QString& caminho :
         {QStringLiteral("bin/korva-report"), QStringLiteral("bin/korva-host"), so,
          so + QStringLiteral(".%1").arg(QStringLiteral(KORVA_VERSION).section(QLatin1Char('.'), 0, 0)),
          so + QStringLiteral("." KORVA_VERSION), QStringLiteral("share/man/man1/korva-report.1.gz"),
          QStringLiteral("share/man/man1/korva-host.1.gz"),
          QStringLiteral("share/applications/korva-materia-prima.desktop")})
        EXPECT_TRUE(QFileInfo::exists(instalado(caminho))) << caminho.toStdString();
    // Every public header of the module, under include/.
    const QDir publicos(qEnvironmentVariable("KORVA_SOURCE_DIR") + QStringLiteral("/src/module/include/korva"));
    // The list comes from the source tree, so a newly added header is covered without touching
    // this test. Without that folder the list is empty and the loop does nothing.
    for (const QString& h : publicos.exists() ? publicos.entryList({QStringLiteral("*.h")}, QDir::Files) : QStringList())
        EXPECT_TRUE(QFileInfo::exists(instalado(QStringLiteral("include/korva/") + h))) << h.toStdString();

    // The library names its major version, which is what its file name ends in.
    const Execucao readelf = executar(QStringLiteral("readelf"), {QStringLiteral("-d"), instalado(so)},
                                      QProcessEnvironment::systemEnvironment());
    // The closing bracket belongs to the match, so a soname that goes on after the major version
    // fails. Programs linked to the module record this name, which is why it has to stay the same
    // across minor versions.
    EXPECT_TRUE(readelf.out.contains(QStringLiteral("Library soname: [libkorva_materia_prima.so.%1]")
                                         .arg(QStringLiteral(KORVA_VERSION).section(QLatin1Char('.'), 0, 0))))
        << readelf.out.toStdString();
    // Nothing installed points back into a build tree.
    for (const QString& binario : {QStringLiteral("bin/korva-report"), QStringLiteral("bin/korva-host"), so}) {
        const Execucao d = executar(QStringLiteral("readelf"), {QStringLiteral("-d"), instalado(binario)},
                                    QProcessEnvironment::systemEnvironment());
        // RPATH and RUNPATH are two separate dynamic entries that can hold library search folders,
        // and neither name contains the other, so both are looked for.
        EXPECT_FALSE(d.out.contains(QStringLiteral("RPATH")) || d.out.contains(QStringLiteral("RUNPATH")))
            << binario.toStdString() << d.out.toStdString();
    }
}

TEST_F(Pacote, DependsOnTheLibrariesItLinksAndWhatItLoadsAtRunTime)
{
    // Each comma-separated part stays whole, version condition included. Alternatives written as
    // "a | b" remain one part, which the pattern below does not accept for either name.
    const QStringList depende = campo("Depends").split(QRegularExpression(QStringLiteral(",\\s*")));
    // A package name, alone or with a version condition ("libc6 (>= 2.34)").
    const auto tem = [&](const char* nome) {
        // The name goes in unescaped, so the list below may use a pattern such as
        // "libxlsxwriter[0-9]+" where the package name carries a changing number. The anchors
        // matter: without them "libqt6sql6" would be satisfied by "libqt6sql6-psql".
        const QRegularExpression re(QStringLiteral("^%1( \\(.*\\))?$").arg(QString::fromLatin1(nome)));
        return std::any_of(depende.begin(), depende.end(), [&](const QString& d) { return re.match(d).hasMatch(); });
    };
    // Read off the binaries by dpkg-shlibdeps, and the plugins and fonts it cannot see.
    for (const char* pacote : {"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6sql6", "libpq5",
                               "libharfbuzz-subset0", "zlib1g", "libxlsxwriter[0-9]+", "libqt6sql6-sqlite", "libqt6sql6-psql",
                               "fonts-liberation2", "fonts-dejavu-core"})
        EXPECT_TRUE(tem(pacote)) << pacote << " not in: " << depende.join(", ").toStdString();
    EXPECT_EQ(campo("Package"), QStringLiteral("korva-materia-prima"));
    EXPECT_EQ(campo("Version"), QStringLiteral(KORVA_VERSION));
}

TEST_F(Pacote, BothCommandsAnswerVersionAndHelpWithoutADisplay)
{
    for (const char* nome : {"korva-report", "korva-host"}) {
        SCOPED_TRACE(nome);
        const Execucao v = comando(QString::fromLatin1(nome), {QStringLiteral("--version")});
        EXPECT_EQ(v.status, 0) << v.err.toStdString();
        // Compared whole, with the single line feed, so scripts can rely on the output being the
        // name, a space and the version.
        EXPECT_EQ(v.out, QStringLiteral("%1 " KORVA_VERSION "\n").arg(QString::fromLatin1(nome)));
        // Qt complains on standard error when it cannot reach a display, so an empty one shows
        // that --version gets by without it.
        EXPECT_EQ(v.err, QString());
        const Execucao h = comando(QString::fromLatin1(nome), {QStringLiteral("--help")});
        EXPECT_EQ(h.status, 0) << h.err.toStdString();
        EXPECT_TRUE(h.out.startsWith(QStringLiteral("uso: ") + QString::fromLatin1(nome))) << h.out.toStdString();
    }
}

TEST_F(Pacote, TheInstalledCommandCreatesTheDatabasesAndRendersBothReports)
{
    // This database is named by an absolute path, the demo one below by a relative one, so both
    // ways of writing an sqlite: location are exercised. The relative one depends on comando
    // starting the program in home_.
    const QString vazio = QStringLiteral("sqlite:") + home_.filePath(QStringLiteral("suite"));
    const Execucao init = comando(QStringLiteral("korva-report"), {QStringLiteral("init-db"), QStringLiteral("--db"), vazio});
    ASSERT_EQ(init.status, 0) << init.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home_.filePath(QStringLiteral("suite")))) << init.out.toStdString();

    const Execucao demo = comando(QStringLiteral("korva-report"),
                                  {QStringLiteral("demo-db"), QStringLiteral("--db"), QStringLiteral("sqlite:demo"),
                                   QStringLiteral("--lines"), QStringLiteral("60")});
    ASSERT_EQ(demo.status, 0) << demo.err.toStdString();

    struct Caso {
        const char* estilo;
        const char* texto; // a caption only that style prints
    };
    for (const Caso& c : {Caso{"summary", "Resumo por Prazo"}, Caso{"analytic", "FÊMEAS ABATIDAS"}}) {
        SCOPED_TRACE(c.estilo);
        // One file per style, so a second render that wrote nothing cannot be passed by the PDF of
        // the first.
        const QString pdf = home_.filePath(QString::fromLatin1(c.estilo) + QStringLiteral(".pdf"));
        const Execucao r = comando(QStringLiteral("korva-report"),
                                   {QStringLiteral("render"), QStringLiteral("--db"), QStringLiteral("sqlite:demo"),
                                    QStringLiteral("--style"), QString::fromLatin1(c.estilo), QStringLiteral("--company"),
                                    QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("2026-01-01"),
                                    QStringLiteral("--to"), QStringLiteral("2026-04-30"), QStringLiteral("--pdf"), pdf});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        // The "-" sends the text to standard output, where executar collects it.
        const Execucao texto = executar(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")},
                                        QProcessEnvironment::systemEnvironment());
        // The analytic caption has an accented letter, which takes two bytes in the source's
        // UTF-8; read as Latin-1 it would turn into two characters and not be found.
        EXPECT_TRUE(texto.out.contains(QString::fromUtf8(c.texto))) << texto.out.toStdString();
    }
}

TEST_F(Pacote, TheInstalledHostFindsTheInstalledModuleWithItsThreeExports)
{
    const QString esperado = instalado(QStringLiteral("lib/korva/libkorva_materia_prima.so"));
    // The search starts from the installed bin folder, so the module must be found by its place
    // relative to the host. Both paths are resolved through links, so finding the library under a
    // versioned name counts too.
    const QString achado = korva::host::caminhoPadraoModulo(instalado(QStringLiteral("bin")));
    EXPECT_EQ(QFileInfo(achado).canonicalFilePath(), QFileInfo(esperado).canonicalFilePath()) << achado.toStdString();
    // Loaded into the test's own process, so here the test's environment applies, not the bare
    // one.
    korva::host::ModuloCarregado modulo(achado);
    // Only the presence of the three entry points is checked; none is called, so no connection or
    // window is needed.
    EXPECT_NE(modulo.DBSync, nullptr);
    EXPECT_NE(modulo.Ex_F_RReportingMateriaPrima, nullptr);
    EXPECT_NE(modulo.LibExit, nullptr);
}

TEST_F(Pacote, TheManualPagesAndTheDesktopEntryAreWellFormed)
{
    for (const char* nome : {"korva-report", "korva-host"}) {
        SCOPED_TRACE(nome);
        // man reads the page itself; -ww makes groff report any bad request.
        QProcessEnvironment env = ambiente();
        // A fixed width makes the layout independent of the terminal the tests run in.
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
        // man may throw away the formatter's messages; this keeps them on standard error, which
        // has to be empty below.
        env.insert(QStringLiteral("MAN_KEEP_STDERR"), QStringLiteral("1"));
        // -l takes the path of a page file instead of a name to search for, so an installed copy
        // of the page elsewhere is not read by mistake. With cat as the pager man does not wait
        // for a key.
        const Execucao man =
            executar(QStringLiteral("man"), {QStringLiteral("--warnings=w"), QStringLiteral("-l"), QStringLiteral("-P"),
                                             QStringLiteral("cat"),
                                             instalado(QStringLiteral("share/man/man1/%1.1.gz").arg(QString::fromLatin1(nome)))},
                     env);
        EXPECT_EQ(man.status, 0) << man.err.toStdString();
        EXPECT_EQ(man.err, QString());
        // The page carries the command's own --help and its version.
        EXPECT_TRUE(man.out.contains(QStringLiteral("--version"))) << man.out.toStdString();
        EXPECT_TRUE(man.out.contains(QStringLiteral(KORVA_VERSION))) << man.out.toStdString();
        EXPECT_TRUE(man.out.contains(QStringLiteral("ENVIRONMENT"))) << man.out.toStdString();
    }
    const QString desktop = instalado(QStringLiteral("share/applications/korva-materia-prima.desktop"));
    const Execucao valida = executar(QStringLiteral("desktop-file-validate"), {desktop},
                                     QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(valida.status, 0) << valida.out.toStdString() << valida.err.toStdString();
    QFile f(desktop);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString entrada = QString::fromUtf8(f.readAll());
    // MultilineOption lets ^ match at each line, not only at the start of the file. Only the first
    // word is captured: "Exec=korva-host %f" would give "korva-host", which is then looked up in
    // the installed bin folder, so the entry must use a bare command name.
    const QRegularExpressionMatch exec = QRegularExpression(QStringLiteral("^Exec=(\\S+)"),
                                                            QRegularExpression::MultilineOption)
                                             .match(entrada);
    ASSERT_TRUE(exec.hasMatch()) << entrada.toStdString();
    EXPECT_TRUE(QFileInfo(instalado(QStringLiteral("bin/") + exec.captured(1))).isExecutable())
        << exec.captured(1).toStdString();
}

TEST_F(Pacote, FindPackageGivesTheInstalledLibraryAndHeader)
{
    // A consumer project: configure only, reading the imported target back.
    QTemporaryDir projeto;
    ASSERT_TRUE(projeto.isValid());
    QFile lista(projeto.filePath(QStringLiteral("CMakeLists.txt")));
    ASSERT_TRUE(lista.open(QIODevice::WriteOnly));
    // An installed target keeps its paths per build configuration, so the script takes the first
    // one listed and builds the property name from it: RELEASE gives IMPORTED_LOCATION_RELEASE.
    // The values come back through STATUS messages, which cmake prints on standard output, as in
    // "-- lib=/...". The connection library is asked for only if its target exists, because
    // get_target_property on an unknown target is an error.
    lista.write("cmake_minimum_required(VERSION 3.25)\n"
                "project(consumidor LANGUAGES CXX)\n"
                "find_package(KorvaMateriaPrima " KORVA_VERSION " REQUIRED)\n"
                "get_target_property(cfgs KorvaMateriaPrima::materia_prima IMPORTED_CONFIGURATIONS)\n"
                "list(GET cfgs 0 cfg)\n"
                "get_target_property(lib KorvaMateriaPrima::materia_prima IMPORTED_LOCATION_${cfg})\n"
                "get_target_property(soname KorvaMateriaPrima::materia_prima IMPORTED_SONAME_${cfg})\n"
                "message(STATUS \"lib=${lib}\")\n"
                "message(STATUS \"soname=${soname}\")\n"
                "if(TARGET KorvaMateriaPrima::conexao_suite)\n"
                "  get_target_property(conexao KorvaMateriaPrima::conexao_suite IMPORTED_LOCATION_${cfg})\n"
                "  message(STATUS \"conexao=${conexao}\")\n"
                "endif()\n");
    lista.close();
    // The bare environment keeps a search path set for the test run from leading find_package to
    // another copy.
    QProcessEnvironment env = ambiente();
    const Execucao cmake = executar(QStringLiteral(KORVA_CMAKE),
                                    {QStringLiteral("-S"), projeto.path(), QStringLiteral("-B"),
                                     projeto.filePath(QStringLiteral("b")),
                                     QStringLiteral("-DCMAKE_PREFIX_PATH=") + raiz_ + QStringLiteral("/usr")},
                                    env);
    ASSERT_EQ(cmake.status, 0) << cmake.out.toStdString() << cmake.err.toStdString();
    const QRegularExpressionMatch lib = QRegularExpression(QStringLiteral("lib=(\\S+)")).match(cmake.out);
    ASSERT_TRUE(lib.hasMatch()) << cmake.out.toStdString();
    // The target may name the versioned file while the expected path is the plain name, so both
    // are resolved before comparing.
    EXPECT_EQ(QFileInfo(lib.captured(1)).canonicalFilePath(),
              QFileInfo(instalado(QStringLiteral("lib/korva/libkorva_materia_prima.so"))).canonicalFilePath())
        << lib.captured(1).toStdString();
    // The match stops at the dot before the major version, so this line does not change with a new
    // one.
    EXPECT_TRUE(cmake.out.contains(QStringLiteral("soname=libkorva_materia_prima.so."))) << cmake.out.toStdString();
    // The library that prepares a host's connection comes with its header.
    if (QFileInfo::exists(qEnvironmentVariable("KORVA_SOURCE_DIR") + QStringLiteral("/src/module/include/korva/conexao_suite.h"))) {
        const QRegularExpressionMatch conexao = QRegularExpression(QStringLiteral("conexao=(\\S+)")).match(cmake.out);
        ASSERT_TRUE(conexao.hasMatch()) << cmake.out.toStdString();
        // The path must lie in the scratch root: a copy of the library installed on the machine
        // would exist too, but would say nothing about the package.
        EXPECT_TRUE(conexao.captured(1).startsWith(raiz_ + QStringLiteral("/usr/lib/"))) << conexao.captured(1).toStdString();
        EXPECT_TRUE(QFileInfo::exists(conexao.captured(1))) << conexao.captured(1).toStdString();
    }
}

// The packages as an admin's tools see them: lintian reports nothing (no
// error, no warning, no override without a reason), each package holds its
// own part, and dpkg would install the three together on this system.
TEST_F(Pacote, LintianPassesTheThreePackagesAndEachHoldsItsPart)
{
    // --fail-on turns errors and warnings into a failing status. --show-overrides also prints the
    // tags that an override would silence, so the empty output required below means that none at
    // these levels is being silenced.
    const Execucao lintian = executar(QStringLiteral("lintian"),
                                      QStringList{QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                                                  QStringLiteral("--display-level"), QStringLiteral(">=warning"),
                                                  QStringLiteral("--show-overrides")}
                                          << debs_,
                                      QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(lintian.status, 0) << lintian.out.toStdString() << lintian.err.toStdString();
    EXPECT_EQ(lintian.out.trimmed(), QString()) << lintian.out.toStdString();

    const QString versao = QStringLiteral(KORVA_VERSION);
    const QString maior = versao.section(QLatin1Char('.'), 0, 0);
    // These positions are the ones set by the name list in SetUpTestSuite.
    const QStringList runtime = conteudo(debs_[0]);
    const QStringList dev = conteudo(debs_[1]);
    const QStringList biblioteca = conteudo(debs_[2]);
    const auto algum = [](const QStringList& arquivos, const QString& padrao) {
        // The pattern has to match the whole path. A caller that needs alternatives must put them
        // in a group, since a bare "|" would tie each anchor to one side only. The "(.+/)?" used
        // below allows for a multiarch folder between /usr/lib and the file.
        const QRegularExpression re(QStringLiteral("^") + padrao + QStringLiteral("$"));
        return std::any_of(arquivos.begin(), arquivos.end(), [&](const QString& a) { return re.match(a).hasMatch(); });
    };
    // The suite-connection library: its versioned files only, with shlibs and
    // the loader's trigger, no maintainer script.
    EXPECT_TRUE(algum(biblioteca, QStringLiteral("/usr/lib/(.+/)?libkorva_conexao_suite\\.so\\.%1").arg(maior)))
        << biblioteca.join(' ').toStdString();
    // Because of the end anchor this finds only names that end in ".so";
    // "libkorva_conexao_suite.so." with a version after it is not caught. The plain name is for
    // linking and belongs to the development package.
    EXPECT_FALSE(algum(biblioteca, QStringLiteral(".*\\.so"))) << biblioteca.join(' ').toStdString();
    EXPECT_FALSE(algum(runtime, QStringLiteral(".*conexao.*")) || algum(runtime, QStringLiteral("/usr/include/.*")))
        << runtime.join(' ').toStdString();
    EXPECT_TRUE(algum(dev, QStringLiteral("/usr/lib/(.+/)?libkorva_conexao_suite\\.so"))) << dev.join(' ').toStdString();
    EXPECT_TRUE(algum(dev, QStringLiteral("/usr/include/korva/materia_prima\\.h")));
    EXPECT_TRUE(algum(dev, QStringLiteral("/usr/lib/(.+/)?cmake/KorvaMateriaPrima/KorvaMateriaPrimaConfig\\.cmake")));
    EXPECT_TRUE(algum(runtime, QStringLiteral("/usr/lib/korva/libkorva_materia_prima\\.so")));
    for (const QString& deb : debs_) {
        SCOPED_TRACE(deb.toStdString());
        const QString pacote = campo("Package", deb);
        const QStringList arquivos = conteudo(deb);
        EXPECT_TRUE(arquivos.contains(QStringLiteral("/usr/share/doc/%1/copyright").arg(pacote)));
        EXPECT_TRUE(arquivos.contains(QStringLiteral("/usr/share/doc/%1/changelog.gz").arg(pacote)));
    }
    // dpkg-deb -e unpacks the control files, which the content listing does not show.
    QTemporaryDir controle;
    const Execucao ctrl = executar(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), debs_[2], controle.path()},
                                   QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(ctrl.status, 0) << ctrl.err.toStdString();
    QFile shlibs(controle.filePath(QStringLiteral("shlibs")));
    ASSERT_TRUE(shlibs.open(QIODevice::ReadOnly));
    // The line holds the library's name, its soname version and the dependency that dpkg-shlibdeps
    // writes into packages linked with it. The 1 that ends the package name is fixed text, here
    // and in the setup's list, and does not follow maior.
    EXPECT_EQ(QString::fromUtf8(shlibs.readAll()).trimmed(),
              QStringLiteral("libkorva_conexao_suite %1 libkorva-conexao-suite1 (>= %2)").arg(maior, versao));
    QFile triggers(controle.filePath(QStringLiteral("triggers")));
    ASSERT_TRUE(triggers.open(QIODevice::ReadOnly));
    // The trigger has dpkg refresh the loader's cache with ldconfig, which is why the package can
    // do without a postinst, as checked next.
    EXPECT_EQ(QString::fromUtf8(triggers.readAll()).trimmed(), QStringLiteral("activate-noawait ldconfig"));
    EXPECT_FALSE(QFileInfo::exists(controle.filePath(QStringLiteral("postinst"))));
    // An exact version, not a minimum: the link and headers of the development package must fit
    // the very library they are installed with.
    EXPECT_TRUE(campo("Depends", debs_[1]).contains(QStringLiteral("libkorva-conexao-suite1 (= %1)").arg(versao)))
        << campo("Depends", debs_[1]).toStdString();

    // dpkg finds every dependency on this system and no clash between the three.
    const Execucao ensaio = executar(QStringLiteral("dpkg"), QStringList{QStringLiteral("--dry-run"), QStringLiteral("-i")} << debs_,
                                     QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(ensaio.status, 0) << ensaio.out.toStdString() << ensaio.err.toStdString();
}

// Every option a manual page lists is explained there: it heads an entry of
// its own (a tagged paragraph); korva-host's page says it needs a display and
// where the translation file is read.
TEST_F(Pacote, TheManualPagesExplainEveryOptionTheyList)
{
    QString paginaHost;
    for (const char* nome : {"korva-report", "korva-host"}) {
        SCOPED_TRACE(nome);
        QProcessEnvironment env = ambiente();
        // Wide enough to keep lines from being broken often, since an option split over two lines
        // would not be recognised.
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
        const Execucao man = executar(QStringLiteral("man"),
                                      {QStringLiteral("-l"), QStringLiteral("-P"), QStringLiteral("cat"),
                                       instalado(QStringLiteral("share/man/man1/%1.1.gz").arg(QString::fromLatin1(nome)))},
                                      env);
        ASSERT_EQ(man.status, 0) << man.err.toStdString();
        if (QLatin1String(nome) == QLatin1String("korva-host"))
            paginaHost = man.out;
        // Takes long options only. The lookbehind refuses a "--" that follows a letter, a digit or
        // another hyphen, and the last character must be a letter, so "[--from" gives "--from" and
        // a ruler of hyphens gives nothing.
        const QRegularExpression opcao(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*[a-z]"));
        QSet<QString> listadas, explicadas;
        for (const QString& linha : man.out.split(QLatin1Char('\n'))) {
            auto it = opcao.globalMatch(linha);
            // An entry's tag: indented by exactly 7 columns, starting with the option.
            const bool etiqueta = QRegularExpression(QStringLiteral("^ {7}-")).match(linha).hasMatch();
            while (it.hasNext()) {
                const QString o = it.next().captured(0);
                listadas.insert(o);
                // Every option on a tag's line counts as explained, so an entry headed "--from
                // DATE, --to DATE" covers both.
                if (etiqueta)
                    explicadas.insert(o);
            }
        }
        // These two are exempt from needing an entry of their own.
        listadas.remove(QStringLiteral("--help"));
        listadas.remove(QStringLiteral("--version"));
        // Guards the loop below: if the page's text stopped matching the pattern, an empty set
        // would pass without checking anything.
        EXPECT_GE(listadas.size(), 5);
        for (const QString& o : std::as_const(listadas))
            EXPECT_TRUE(explicadas.contains(o)) << o.toStdString() << " is listed but never explained";
    }
    // Runs of spaces and line breaks become single spaces, so the searches do not depend on how
    // the page was laid out.
    const QString host = paginaHost.simplified();
    EXPECT_TRUE(host.contains(QStringLiteral("DISPLAY"))) << paginaHost.toStdString();
    EXPECT_TRUE(host.contains(QStringLiteral("xvfb-run"))) << paginaHost.toStdString();
    EXPECT_TRUE(host.contains(QStringLiteral("/usr/bin/traducaodevexpress.ini"))) << paginaHost.toStdString();
    EXPECT_TRUE(host.contains(QStringLiteral("/etc/korva/traducaodevexpress.ini"))) << paginaHost.toStdString();
}

} // namespace
