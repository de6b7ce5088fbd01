// Names in any script through korva-report render, on both backends: the
// company's name (the summary's header) and a supplier's (the analytic
// lines) in Indic, Thai, Arabic, Hebrew, CJK, emoji, combining marks, a
// character no font has and a control character. Every file is whole and
// valid (qpdf --check) and gives the name back (pdftotext); with a font for
// the script it is printed from that font, without one as boxes that still
// copy as the name.
#include <support/fixture_materia_prima.h>
#include <cli/cli_runner.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using korva::test::CliRun;

struct Escrita {
    const char* nome;      // the case
    const char* texto;     // the name in the database (UTF-8)
    const char* esperado;  // what pdftotext gives back; nullptr: the name itself
    const char* fonte;     // a font file pdffonts must list for it; nullptr: any
};

const Escrita kEscritas[] = {
    {"devanagari", "कृषि फार्म क", nullptr, "NotoSansDevanagari"},
    {"bengali", "কৃষক খামার", nullptr, "NotoSansBengali"},
    {"tamil", "தமிழ் பண்ணை", nullptr, "NotoSansTamil"},
    {"thai", "ฟาร์มสุขใจ", nullptr, "NotoSansThai"},
    {"arabic", "مزرعة الأمل", nullptr, nullptr},
    {"hebrew", "חוות השרון", nullptr, nullptr},
    {"cjk", "牧场有限公司", nullptr, nullptr},
    {"emoji", "Fazenda 🐄 Boa", nullptr, nullptr},
    {"combining", "Jose\u0301 Ma\u0303o", nullptr, nullptr},
    {"no font has it", "Sitio \uE000\U0010FFFD Novo", nullptr, nullptr},
    {"vertical tab", "FRIGORIFICO\vKORVA", "FRIGORIFICO\uFFFDKORVA", nullptr},
    {"bell and delete", "A\aB\x7F" "C", "A\uFFFDB\uFFFDC", nullptr},
};

QString programa(const QString& nome, const QStringList& args, int* status = nullptr)
{
    QProcess p;
    p.start(nome, args);
    p.waitForFinished(120000);
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Blanks and line ends do not matter for finding a name in the text.
QString semBrancos(QString s)
{
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    return s.remove(brancos);
}

// A fontconfig setup that knows only the fonts the layouts name (Liberation,
// DejaVu): a machine without a font for most scripts.
QString fontesSemEscritas(const QTemporaryDir& dir)
{
    const QString conf = dir.filePath(QStringLiteral("fonts.conf"));
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QString dirs;
    for (const char* d : {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation",
                          "/usr/share/fonts/truetype/dejavu"}) {
        if (QDir(QString::fromLatin1(d)).exists())
            dirs += QStringLiteral("<dir>%1</dir>").arg(QString::fromLatin1(d));
    }
    f.write(QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>%1"
                           "<cachedir>%2</cachedir><include ignore_missing=\"yes\">/etc/fonts/conf.d/30-metric-aliases.conf</include>"
                           "</fontconfig>")
                .arg(dirs, dir.filePath(QStringLiteral("cache")))
                .toUtf8());
    return conf;
}

class PdfEscritas : public korva::test::MateriaPrimaSuiteTest {
protected:
    void SetUp() override
    {
        MateriaPrimaSuiteTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
    }

    void nomear(const char* texto)
    {
        QString nome = QString::fromUtf8(texto);
        nome.replace(QLatin1Char('\''), QLatin1String("''"));
        suite().exec(QStringLiteral("UPDATE korva_fis.empresa SET razao_social = '%1' WHERE codigo_empresa = 1").arg(nome));
        suite().exec(QStringLiteral("UPDATE korva_mat.fornecedor SET razao_social = '%1' WHERE codigo_fornecedor = 101").arg(nome));
    }

    // render of one style into `arquivo`, with `fontes` as fontconfig's
    // setup when given.
    CliRun render(const char* estilo, const QString& arquivo, const QString& fontes = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
        if (!fontes.isEmpty())
            env.insert(QStringLiteral("FONTCONFIG_FILE"), fontes);
        return korva::test::korvaReport({"render", "--db", suite().url(), "--style", estilo, "--company", "1", "--from",
                                         "2026-03-01", "--to", "2026-03-31", "--pdf", arquivo},
                                        env);
    }

    // The file is whole and valid, and its text holds `esperado`; for a
    // right-to-left name every letter of it (pdftotext orders a right-to-left
    // run its own way).
    void verificar(const QString& arquivo, const QString& esperado, const char* onde)
    {
        SCOPED_TRACE(onde);
        int status = -1;
        const QString check = programa(QStringLiteral("qpdf"), {QStringLiteral("--check"), arquivo}, &status);
        EXPECT_EQ(status, 0) << check.toStdString();
        const QString texto = programa(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
        bool rtl = false;
        for (const QChar c : esperado)
            rtl = rtl || c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        if (!rtl) {
            EXPECT_TRUE(semBrancos(texto).contains(semBrancos(esperado)))
                << "expected " << esperado.toStdString() << " in:\n" << texto.toStdString();
            return;
        }
        for (const QChar c : semBrancos(esperado))
            EXPECT_TRUE(texto.contains(c)) << "letter U+" << std::hex << int(c.unicode()) << " of " << esperado.toStdString()
                                           << " missing in:\n" << texto.toStdString();
    }

    QTemporaryDir dir;
};

TEST_P(PdfEscritas, EveryScriptPrintsAndReadsBack)
{
    const bool temNoto = programa(QStringLiteral("fc-list"), {QStringLiteral(":lang=hi")}).contains(QLatin1String("Noto"));
    ASSERT_TRUE(temNoto) << "fonts-noto-core (scripts/install-deps) gives Indic, Thai, Arabic and Hebrew letters";
    for (const Escrita& e : kEscritas) {
        SCOPED_TRACE(e.nome);
        nomear(e.texto);
        const QString esperado = QString::fromUtf8(e.esperado ? e.esperado : e.texto);
        for (const char* estilo : {"summary", "analytic"}) {
            const QString arquivo = dir.filePath(QStringLiteral("%1-%2.pdf").arg(QString::fromLatin1(estilo),
                                                                                 QString::number(&e - kEscritas)));
            const CliRun r = render(estilo, arquivo);
            ASSERT_EQ(r.status, 0) << estilo << ": " << r.err.toStdString();
            verificar(arquivo, esperado, estilo);
            if (e.fonte) {
                const QString fontes = programa(QStringLiteral("pdffonts"), {arquivo});
                EXPECT_TRUE(fontes.contains(QString::fromLatin1(e.fonte))) << fontes.toStdString();
            }
        }
    }
}

// A machine with no font for the script: the run still succeeds, the names
// are boxes on the page and the same names when the text is copied.
TEST_P(PdfEscritas, ScriptWithoutAFontOnTheMachineIsDrawnAsBoxes)
{
    const QString fontes = fontesSemEscritas(dir);
    ASSERT_FALSE(fontes.isEmpty());
    for (const char* texto : {"क", "Faz Aन", "ฟาร์ม", "שלום", "🐄"}) {
        SCOPED_TRACE(texto);
        nomear(texto);
        for (const char* estilo : {"summary", "analytic"}) {
            const QString arquivo = dir.filePath(QStringLiteral("sem-fonte-%1.pdf").arg(QString::fromLatin1(estilo)));
            const CliRun r = render(estilo, arquivo, fontes);
            ASSERT_EQ(r.status, 0) << estilo << ": " << r.err.toStdString();
            verificar(arquivo, QString::fromUtf8(texto), estilo);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(B, PdfEscritas, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
