/*
 * Feeds INI texts with one section per language to a translator and checks which languages it
 * lists, how it looks a text up and when Qt uses it. The text is loaded first, then a language is
 * picked by its index in the list, and the lookups then answer in that language. translate()
 * answers on the object itself without activation, while QCoreApplication::translate() goes
 * through it only from setActive(true) until setActive(false) or its destruction.
 */
#include <platform/ui/ini_translator.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using korva::ui::IniTranslator;

namespace {

// Español comes twice but is one language, so the indexes are Português 0, Español 1 and English
// 2. In the INI text the escaped key reads a\=b\|c and stands for a=b|c; the backslashes keep =
// and | from splitting it.
const char* const kThreeLanguages =
    "\xEF\xBB\xBF; textos dos componentes\n"
    "[Português]\r\n"
    "Cancel=Cancelar\r\n"
    "[Español]\n"
    "Cancel=Cancelar (es)\n"
    "QDialogButtonBox|&Yes=&Sí\n"
    "*|Today=Hoy\n"
    "a\\=b\\|c=igual\\nbarra\n"
    "linha sem igual\n"
    "# comentário\n"
    "[English]\n"
    "Cancel=Cancel\n"
    "[Español]\n"
    "Close=Cerrar\n";

// An expectedIndex of -1 means that no language is selected.
struct SelectCase {
    const char* name;
    const char* text;
    int index;
    int expectedIndex;
    QStringList languages;
};

class IniLanguageSelection : public ::testing::TestWithParam<SelectCase> {};

TEST_P(IniLanguageSelection, IndexIsLimitedToTheLastLanguage)
{
    const SelectCase& c = GetParam();
    IniTranslator t;
    t.loadIniText(QString::fromUtf8(c.text));
    EXPECT_EQ(t.languages(), c.languages);
    t.selectLanguage(c.index);
    EXPECT_EQ(t.languageIndex(), c.expectedIndex);
}

// Asking for index 1 gives 0 when there is one language and -1 when there is none; a Cancel line
// before any section makes no language. The name field becomes part of the test's name, so
// GoogleTest needs it unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLanguageSelection,
    ::testing::Values(
        SelectCase{"ThreeLanguagesSecond", kThreeLanguages, 1, 1,
                   {QStringLiteral("Português"), QStringLiteral("Español"), QStringLiteral("English")}},
        SelectCase{"OneLanguageLimitedToIt", "[Español]\nCancel=Cancelar\n", 1, 0, {QStringLiteral("Español")}},
        SelectCase{"NoLanguageNothingSelected", "; vazio\nCancel=Cancelar\n", 1, -1, {}},
        SelectCase{"EmptyFile", "", 1, -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniTranslator, TranslatesByContextOrAnyContextWithEscapes)
{
    IniTranslator t;
    t.loadIniText(QString::fromUtf8(kThreeLanguages));
    t.selectLanguage(1);
    EXPECT_EQ(t.translate("QDialogButtonBox", "&Yes"), QStringLiteral("&Sí"));
    EXPECT_EQ(t.translate("QMessageBox", "&Yes"), QString()) << "bound to its context";
    EXPECT_EQ(t.translate("QCalendarWidget", "Today"), QStringLiteral("Hoy"));
    EXPECT_EQ(t.translate("Any", "Cancel"), QStringLiteral("Cancelar (es)"));
    EXPECT_EQ(t.translate("Any", "Close"), QStringLiteral("Cerrar")) << "a repeated section adds to its language";
    EXPECT_EQ(t.translate("Any", "a=b|c"), QStringLiteral("igual\nbarra"));
    EXPECT_EQ(t.translate("Any", "Missing"), QString());
    // Counts the line without an equals sign; the two comment lines are not counted.
    EXPECT_EQ(t.ignoredLines(), 1);
    EXPECT_FALSE(t.isEmpty());
}

TEST(IniTranslator, ActiveMeansInstalledInTheApplication)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("traducaodevexpress.ini"));
    {
        // The inner scope closes the file, which flushes its buffered bytes before loadIni() reads
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kThreeLanguages);
    }
    {
        IniTranslator t;
        QString error;
        ASSERT_TRUE(t.loadIni(path, &error)) << error.toStdString();
        t.selectLanguage(1);
        EXPECT_EQ(QCoreApplication::translate("QPushButton", "Cancel"), QStringLiteral("Cancel"));
        t.setActive(true);
        EXPECT_EQ(QCoreApplication::translate("QPushButton", "Cancel"), QStringLiteral("Cancelar (es)"));
        t.setActive(false);
        EXPECT_EQ(QCoreApplication::translate("QPushButton", "Cancel"), QStringLiteral("Cancel"));
        // Left active so that the destructor, not setActive(false), has to remove it.
        t.setActive(true);
    }
    EXPECT_EQ(QCoreApplication::translate("QPushButton", "Cancel"), QStringLiteral("Cancel"))
        << "destroying it takes it out of the application";
}

TEST(IniTranslator, AFileThatCannotBeReadLoadsNothingAndSaysWhy)
{
    QTemporaryDir dir;
    IniTranslator t;
    t.loadIniText(QStringLiteral("[A]\nx=y\n"));
    QString error;
    EXPECT_FALSE(t.loadIni(dir.filePath(QStringLiteral("missing.ini")), &error));
    EXPECT_FALSE(error.isEmpty());
    // A folder where the file should be cannot be read either.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta.ini")));
    EXPECT_FALSE(t.loadIni(dir.filePath(QStringLiteral("pasta.ini")), &error));
}

} // namespace
