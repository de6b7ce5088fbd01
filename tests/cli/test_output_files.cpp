// The files render and export write, whoever runs them: what they refuse to
// replace, names up to the longest, what a replaced file keeps, and a second
// user who could not write the file in place. Both backends.
#include "cli_runner.h"
#include "report_command_test.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using korva::test::CliRun;
using korva::test::korvaReport;
using korva::test::linhasDeErro;

QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

QByteArray conteudo(const QString& p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void grava(const QString& p, const QByteArray& bytes)
{
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class OutputFiles : public korva::test::ReportCommandTest {
protected:
    // render --pdf FILE and export --xlsx FILE of the March summary.
    QList<QStringList> comandos(const QString& alvo)
    {
        return {QStringList{"render"} + base("summary") + QStringList{"--pdf", alvo},
                QStringList{"export"} + base("summary") + QStringList{"--xlsx", alvo}};
    }
};

TEST_P(OutputFiles, OnlyARegularFileOrANewNameIsReplaced)
{
    struct Case {
        const char* what;
        std::function<QString()> make;
        const char* message;
    };
    const Case cases[] = {
        {"a private copy of /dev/full",
         [this] {
             const QString p = arquivo("full");
             if (::geteuid() == 0) {
                 EXPECT_EQ(::mknod(enc(p).constData(), S_IFCHR | 0666, makedev(1, 7)), 0);
             }
             return p;
         },
         "não é um arquivo comum"},
        {"a FIFO",
         [this] {
             const QString p = arquivo("fifo");
             EXPECT_EQ(::mkfifo(enc(p).constData(), 0666), 0);
             return p;
         },
         "não é um arquivo comum"},
        {"a link to a precious file",
         [this] {
             grava(arquivo("precioso"), "PRECIOUS DATA");
             QFile::link(arquivo("precioso"), arquivo("link"));
             return arquivo("link");
         },
         "link simbólico"},
        {"a name of 256 bytes", [this] { return dir.filePath(QString(256, QLatin1Char('n'))); }, "mais de 255 bytes"},
        {"a file under a file",
         [this] {
             grava(arquivo("arquivo"), "x");
             return arquivo("arquivo") + QStringLiteral("/r.pdf");
         },
         "não é uma pasta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString alvo = c.make();
        if (alvo == arquivo("full") && ::geteuid() != 0) {
            ADD_FAILURE() << "a device node needs root (mknod)";
            continue;
        }
        struct stat antes {};
        ::lstat(enc(alvo).constData(), &antes);
        for (const QStringList& args : comandos(alvo)) {
            SCOPED_TRACE(args.first().toStdString());
            const CliRun r = korvaReport(args);
            EXPECT_EQ(r.status, 1) << r.err.toStdString();
            ASSERT_EQ(linhasDeErro(r.err).size(), 1) << r.err.toStdString();
            EXPECT_TRUE(linhasDeErro(r.err).first().contains(QString::fromUtf8(c.message))) << r.err.toStdString();
            struct stat depois {};
            ::lstat(enc(alvo).constData(), &depois);
            EXPECT_EQ(depois.st_mode, antes.st_mode);
            EXPECT_EQ(depois.st_rdev, antes.st_rdev);
            EXPECT_TRUE(arquivos().filter(QStringLiteral(".korva-")).isEmpty());
        }
    }
    EXPECT_EQ(conteudo(arquivo("precioso")), "PRECIOUS DATA");
}

TEST_P(OutputFiles, NamesUpToTheLongestAreWritten)
{
    for (int bytes : {243, 244, 250, 255}) {
        SCOPED_TRACE(bytes);
        for (const char* ext : {".pdf", ".xlsx"}) {
            const QString alvo = dir.filePath(QString(bytes - int(std::strlen(ext)), QLatin1Char('r')) + QLatin1String(ext));
            const QStringList args = QStringList{ext == QLatin1String(".pdf") ? "render" : "export"} + base("summary")
                + QStringList{ext == QLatin1String(".pdf") ? "--pdf" : "--xlsx", alvo};
            const CliRun r = korvaReport(args);
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_GT(QFileInfo(alvo).size(), 0);
            EXPECT_TRUE(arquivos().filter(QStringLiteral(".korva-")).isEmpty());
        }
    }
}

// Run as root, the replaced file keeps its owner, group and mode.
TEST_P(OutputFiles, AReplacedFileKeepsOwnerAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to own files of another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::pair<const char*, mode_t> arquivosAlvo[] = {{"de-outro.pdf", 0640}, {"de-outro.xlsx", 0640},
                                                           {"so-leitura.pdf", 0444}, {"so-leitura.xlsx", 0444}};
    for (const auto& [nome, modo] : arquivosAlvo) {
        SCOPED_TRACE(nome);
        const QString alvo = arquivo(nome);
        grava(alvo, "old");
        ASSERT_EQ(::chown(enc(alvo).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::chmod(enc(alvo).constData(), modo), 0);
        const bool pdf = alvo.endsWith(QLatin1String(".pdf"));
        const CliRun r = korvaReport(QStringList{pdf ? "render" : "export"} + base("summary")
                                     + QStringList{pdf ? "--pdf" : "--xlsx", alvo});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        struct stat st {};
        ::lstat(enc(alvo).constData(), &st);
        EXPECT_NE(conteudo(alvo), "old");
        EXPECT_EQ(st.st_mode & 07777, modo);
        EXPECT_EQ(st.st_uid, nobody->pw_uid);
        EXPECT_EQ(st.st_gid, nobody->pw_gid);
    }
}

// A user who could not write an existing file in a folder anyone may write
// is refused before any query, and the file is left as it was.
TEST_P(OutputFiles, ASecondUserCannotReplaceAFileItCouldNotWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as a second user";
    ASSERT_EQ(::chmod(enc(dir.path()).constData(), 0777), 0);
    for (const QString& alvo : {arquivo("de-root.pdf"), arquivo("de-root.xlsx")}) {
        SCOPED_TRACE(alvo.toStdString());
        grava(alvo, "ROOT'S DATA");
        ASSERT_EQ(::chmod(enc(alvo).constData(), 0644), 0);
        const bool pdf = alvo.endsWith(QLatin1String(".pdf"));
        QProcess p;
        p.start(QStringLiteral("setpriv"), QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                                                        QStringLiteral(KORVA_REPORT_EXE), pdf ? "render" : "export"}
                                                + base("summary") + QStringList{pdf ? "--pdf" : "--xlsx", alvo});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("sem permissão para gravar o arquivo existente"))) << err.toStdString();
        EXPECT_EQ(conteudo(alvo), "ROOT'S DATA");
    }
    EXPECT_TRUE(arquivos().filter(QStringLiteral(".korva-")).isEmpty());
}

// A write that fails half-way (a file size limit, as a full disk would)
// says one line, ours, and leaves neither the file nor a temporary behind.
// Nothing of Qt's reaches stderr; of the workbook library's own, only the
// "[ERROR]..." lines it prints itself as it fails (its failure is learnt from
// its return code in this process, without a child process to catch those
// lines: the README of src/platform/xlsx lists them).
TEST_P(OutputFiles, AWriteThatFailsHalfWaySaysOneLine)
{
    for (const char* comando : {"export", "render"}) {
        SCOPED_TRACE(comando);
        const bool pdf = std::strcmp(comando, "render") == 0;
        const QString alvo = arquivo(pdf ? "cheio.pdf" : "cheio.xlsx");
        QProcess p;
        // SIGXFSZ ignored: a write past the limit then fails with EFBIG.
        p.start(QStringLiteral("sh"),
                QStringList{"-c", "trap '' XFSZ; exec prlimit --fsize=3000 \"$@\"", "sh", QStringLiteral(KORVA_REPORT_EXE),
                            QString::fromLatin1(comando)}
                    + base("analytic") + QStringList{pdf ? "--pdf" : "--xlsx", alvo});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString todo = QString::fromUtf8(p.readAllStandardError());
        QStringList linhas = todo.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!pdf)
            linhas.removeIf([](const QString& l) { return l.startsWith(QLatin1String("[ERROR]")); });
        EXPECT_EQ(p.exitCode(), 1) << todo.toStdString();
        ASSERT_EQ(linhas.size(), 1) << todo.toStdString();
        const QString err = linhas.first();
        EXPECT_TRUE(err.startsWith(QStringLiteral("korva-report %1: ").arg(QString::fromLatin1(comando)))) << todo.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("[ERROR]")) || err.contains(QStringLiteral("/proc/self")))
            << todo.toStdString();
        EXPECT_FALSE(QFile::exists(alvo));
        EXPECT_TRUE(arquivos().filter(QStringLiteral(".korva-")).isEmpty()) << arquivos().join(' ').toStdString();
    }
}

// A company that does not exist is a failed run for every command alike.
TEST_P(OutputFiles, AMissingCompanyFailsEveryCommand)
{
    const QStringList periodo{"--from", "2026-03-01", "--to", "2026-03-31"};
    for (const char* estilo : {"summary", "analytic"}) {
        const QList<QStringList> comandosEmpresa = {
            QStringList{"data", "--json"},
            QStringList{"render", "--pdf", arquivo("e.pdf")},
            QStringList{"export", "--xlsx", arquivo("e.xlsx")},
        };
        for (const QStringList& c : comandosEmpresa) {
            SCOPED_TRACE(std::string(estilo) + " " + c.first().toStdString());
            const CliRun r = korvaReport(QStringList{c.first(), "--db", suite().url(), "--style", estilo, "--company", "999"}
                                         + periodo + c.mid(1));
            EXPECT_EQ(r.status, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("a empresa 999 não existe"))) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(B, OutputFiles, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());

} // namespace
