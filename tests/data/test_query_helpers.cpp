/*
 * Runs the data query helpers against the suite's database, once for each backend the test support
 * offers. A test usually inserts its own rows, makes a company current when the helper depends on
 * one, and then compares the helper's answer. The current company is state of the database
 * session, so the order of cases matters where some of them need none. Closing the connection
 * shows which calls ask the database and how each reports a failure. The name checks instead use a
 * separate database object that counts its logins, which proves that a refused name never gets as
 * far as a connection.
 */
#include <data/query_helpers.h>
#include <data/suite_database.h>
#include <data/suite_session.h>
#include <platform/sql/sql_error.h>
#include <support/suite_fixture.h>

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <zlib.h>
#include <gtest/gtest.h>

using namespace korva;
using korva::test::TestBackend;

namespace {

// Encodes a one-colour picture as BMP in memory. BMP keeps the pixels exactly, so a test can
// compare colours after decoding. The check on save is an EXPECT because ASSERT returns without a
// value and does not compile in a function that returns one.
QByteArray bmpOf(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "BMP"));
    return bytes;
}

// Fixture for the helpers that depend on companies: company() adds a row and setCompany() makes a
// code current for the session. The two are independent, so a test can select a code that has no
// row.
class QueryHelpers : public test::SuiteTest {
protected:
    // The default logo is a null that still carries the byte array type, so the column is bound as
    // an empty binary value rather than an untyped one.
    void company(int code, const QString& name, const QVariant& logo = QVariant(QMetaType(QMetaType::QByteArray)))
    {
        suite().insert(QStringLiteral("korva_fis.empresa"), {{QStringLiteral("codigo_empresa"), code},
                                                             {QStringLiteral("razao_social"), name},
                                                             {QStringLiteral("logotipo"), logo}});
    }
    // set_empresa is called through a select, for its effect on the session; the value it returns
    // is dropped. The choice lasts until the next call.
    void setCompany(int code)
    {
        suite().scalar(QStringLiteral("select set_empresa(:n) as x from dual"), {{QStringLiteral("n"), code}});
    }
};

TEST_P(QueryHelpers, NomeEmpresaRaisesOnlyPlainLetters)
{
    // Only the letters a to z are raised and accented ones stay as they are, so São becomes SãO
    // and Ação becomes AçãO. A full Unicode upper-casing would fail this test.
    company(1, QStringLiteral("Frigorífico São João Ação Ltda."));
    EXPECT_EQ(data::NomeEmpresa(suite().database(), 1), QStringLiteral("FRIGORíFICO SãO JOãO AçãO LTDA."));
    EXPECT_EQ(data::NomeEmpresa(suite().database(), 2), QString()) << "no such company: empty, not an error";

    // 0 and below never ask the database: they work with no connection at all.
    suite().database().close();
    // Codes of 0 and below mean all companies and give a fixed text.
    EXPECT_EQ(data::NomeEmpresa(suite().database(), 0), QStringLiteral("<Todas>"));
    EXPECT_EQ(data::NomeEmpresa(suite().database(), -5), QStringLiteral("<Todas>"));
    EXPECT_THROW(data::NomeEmpresa(suite().database(), 1), sql::SqlError) << "other codes do ask, and a failure is raised";
}

TEST_P(QueryHelpers, LogotipoEmpresaGivesThePictureOrNothing)
{
    company(1, QStringLiteral("Sem logotipo"));
    // Starts with BM, the signature of a BMP file, so looking at the first bytes is not enough to
    // refuse it. The length 26 is given because the data holds a zero byte, where a plain C string
    // would end.
    company(2, QStringLiteral("Logotipo quebrado"), QByteArray("BM\x10\x00garbage, not a picture", 26));
    company(3, QStringLiteral("Com logotipo"), bmpOf(5, 3, QColor(200, 10, 20)));

    // The row without a current company must stay first: 0 skips setCompany, and nothing here
    // clears a company once it is set.
    const struct {
        const char* name;
        int current; // 0: no current company
        bool picture;
    } cases[] = {{"no current company", 0, false},
                 {"company without logo", 1, false},
                 {"broken picture", 2, false},
                 {"company with logo", 3, true},
                 {"current company not in the table", 9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.current)
            setCompany(c.current);
        const std::optional<QImage> logo = data::LogotipoEmpresa(suite().database());
        ASSERT_EQ(logo.has_value(), c.picture);
        if (c.picture) {
            EXPECT_EQ(logo->size(), QSize(5, 3));
            // Pixel (4, 2) is the bottom right corner of a picture of 5 by 3, the last one to be
            // decoded.
            EXPECT_EQ(logo->pixelColor(4, 2), QColor(200, 10, 20));
        }
    }
    // A failing query gives nothing as well, without raising.
    suite().database().close();
    EXPECT_FALSE(data::LogotipoEmpresa(suite().database()).has_value());
}

// A PNG logo is read only when it is whole: each way a stored file gets
// damaged leaves the report without it, and a whole one with several image
// data chunks still comes through.
TEST_P(QueryHelpers, LogotipoEmpresaTakesOnlyAWholePng)
{
    // The pixels vary by position, so a shifted or partly decoded picture does not compare equal.
    // Pixel (1, 1), for example, is red 37, green 91, blue 13.
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37) % 256, (y * 91) % 256, (x * y * 13) % 256));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    // A PNG chunk is a length of 4 bytes, a type of 4, the body and a CRC of 4. The search finds
    // the type, so 4 bytes back is the start of the chunk.
    const qsizetype idat = png.indexOf("IDAT") - 4;
    // The signature fills the first 8 bytes, so a chunk must start later. Had IDAT not been found,
    // -1 - 4 would give -5 and stop here.
    ASSERT_GT(idat, 8);
    const quint32 idatLength = qFromBigEndian<quint32>(png.constData() + idat);
    // The same picture with its image data split over two chunks.
    const auto chunk = [](const QByteArray& type, const QByteArray& body) {
        QByteArray c(4, '\0');
        qToBigEndian<quint32>(quint32(body.size()), c.data());
        c += type + body;
        QByteArray crc(4, '\0');
        // The CRC covers the type and the body but not the length, hence the start at byte 4 and
        // the size less 4.
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(c.constData() + 4), uInt(c.size() - 4))),
                              crc.data());
        return c + crc;
    };
    const QByteArray data = png.mid(idat + 8, idatLength);
    // The image data is one compressed stream however many chunks carry it, so cutting it in half
    // at any byte is valid. The rest of the file resumes at idat + 12 + idatLength, past the
    // length, type, body and CRC of the old chunk.
    const QByteArray split = png.left(idat) + chunk("IDAT", data.left(data.size() / 2))
        + chunk("IDAT", data.mid(data.size() / 2)) + png.mid(idat + 12 + idatLength);
    QByteArray badCrc = png;
    // Flips the lowest bit of the byte at offset 10 of the image data and leaves the stored CRC
    // alone, so the two no longer agree.
    badCrc[idat + 8 + 10] = char(badCrc[idat + 8 + 10] ^ 0x01);
    // Image data whose CRC holds but whose compressed stream is broken.
    QByteArray brokenStream = data;
    // Bytes 0 and 1 are the zlib header, so byte 2 opens the first deflate block. With all bits
    // set its block type is 3, which is reserved, and the stream cannot be decoded. The chunk is
    // then rebuilt with a matching CRC, so that check alone would not notice.
    brokenStream[2] = char(0xff);
    const QByteArray badStream = png.left(idat) + chunk("IDAT", brokenStream) + png.mid(idat + 12 + idatLength);
    // Image data that ends before its stream does.
    const QByteArray shortStream = png.left(idat) + chunk("IDAT", data.left(data.size() - 6)) + png.mid(idat + 12 + idatLength);
    QByteArray noHeader = png;
    // Offset 12 is the type of the first chunk, after the signature of 8 bytes and the length of
    // 4.
    noHeader.replace(12, 4, "IHDX");
    // The header body starts at 16, after the signature, length and type: 4 bytes of width, zeroed
    // here, then 9 more that are kept.
    QByteArray zeroWidth = png.left(16) + QByteArray(4, '\0') + png.mid(20, 9);
    // The header chunk is built again from its 13 bytes so that its CRC matches and the width is
    // the only thing wrong. The rest follows from 33, which is 8 + 4 + 4 + 13 + 4.
    zeroWidth = png.left(8) + chunk("IHDR", zeroWidth.mid(16, 13)) + png.mid(33);

    // The cuts fall at different depths. idat + 20 keeps 12 bytes of image data; dropping the last
    // 12 bytes removes just the closing IEND chunk, which has no body, and the picture is refused
    // although its pixels are complete.
    const struct {
        const char* name;
        QByteArray logo;
        bool picture;
    } cases[] = {{"whole", png, true},
                 {"image data in two chunks", split, true},
                 {"cut in its image data", png.left(idat + 20), false},
                 {"cut exactly after the image data", png.left(png.size() - 12), false},
                 {"one byte short", png.left(png.size() - 1), false},
                 {"a flipped bit in the image data", badCrc, false},
                 {"a broken compressed stream", badStream, false},
                 {"a compressed stream cut short", shortStream, false},
                 {"no header chunk first", noHeader, false},
                 {"a header of width 0", zeroWidth, false},
                 {"the signature alone", png.left(8), false}};
    int code = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Raised before use, so the first row becomes company 21 and each later one gets a code of
        // its own.
        company(++code, QString::fromLatin1(c.name), c.logo);
        setCompany(code);
        const std::optional<QImage> logo = data::LogotipoEmpresa(suite().database());
        ASSERT_EQ(logo.has_value(), c.picture);
        if (c.picture) {
            // The decoder may choose another pixel format, so the logo is brought to the format of
            // the original before the two are compared.
            EXPECT_EQ(logo->convertToFormat(QImage::Format_RGB32), picture);
        }
    }
}

TEST_P(QueryHelpers, BuscaValorFindsTheFirstColumnByABoundKey)
{
    suite().insert(QStringLiteral("korva_pec.especie_gado"), {{QStringLiteral("id_especie_gado"), 15},
                                                              {QStringLiteral("descricao"), QStringLiteral("Boi gordo")},
                                                              {QStringLiteral("sexo"), QStringLiteral("M")}});
    suite().insert(QStringLiteral("korva_mat.fornecedor"), {{QStringLiteral("codigo_fornecedor"), 7},
                                                            {QStringLiteral("razao_social"), QStringLiteral("Fazenda Boa Vista")}});
    // Upper case here and lower case in the insert above: the lookup must find the same table and
    // columns either way.
    const QString table = QStringLiteral("KORVA_PEC.ESPECIE_GADO");
    const QString column = QStringLiteral("DESCRICAO");
    const QString key = QStringLiteral("ID_ESPECIE_GADO");

    // The key may arrive as a double, an int or digits in a text and must match the numeric column
    // each time. An empty condition adds nothing to the search; a condition narrows it further, so
    // key 15 with SEXO = 'F' finds no row. No row gives an invalid QVariant, not an error.
    const struct {
        const char* name;
        QVariant key;
        const char* condition;
        QVariant expected;
    } cases[] = {
        {"whole number as double", 15.0, "", QStringLiteral("Boi gordo")},
        {"whole number as int", 15, "", QStringLiteral("Boi gordo")},
        {"digits as text", QStringLiteral("15"), "", QStringLiteral("Boi gordo")},
        {"no match", 16.0, "", QVariant()},
        {"condition holds", 15.0, "SEXO = 'M'", QStringLiteral("Boi gordo")},
        {"condition fails", 15.0, "SEXO = 'F'", QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(data::BuscaValor(suite().database(), table, column, key, QString::fromUtf8(c.condition), c.key), c.expected);
    }
    // The value comes with the database's type: a number is a number.
    EXPECT_EQ(data::BuscaValor(suite().database(), QStringLiteral("korva_mat.fornecedor"), QStringLiteral("codigo_fornecedor"),
                               QStringLiteral("razao_social"), QString(), QStringLiteral("Fazenda Boa Vista")),
              QVariant(7.0));
    // The key is a value, never statement text.
    EXPECT_EQ(data::BuscaValor(suite().database(), QStringLiteral("korva_mat.fornecedor"), QStringLiteral("codigo_fornecedor"),
                               QStringLiteral("razao_social"), QString(), QStringLiteral("x' OR '1'='1")),
              QVariant());
    // Two tables separated by a comma are not one plain name, so the call raises an error.
    EXPECT_THROW(data::BuscaValor(suite().database(), QStringLiteral("korva_mat.fornecedor f, korva_fis.empresa"), column, key, QString(), 1),
                 sql::SqlError);
}

// Names that are not plain identifiers, each character class at the start, inside and
// at the end of the name.
QStringList namesWithForeignCharacters(const QString& plain)
{
    // Gives 39 names: 12 marks in three positions each, then an empty name, one that starts with a
    // digit and one with accented letters. For DESCRICAO and ';' the three are ;DESCRICAO,
    // DES;CRICAO and DESCRICAO;.
    QStringList names;
    for (const QString& mark : {QStringLiteral("'"), QStringLiteral("\""), QStringLiteral(" "), QStringLiteral("."),
                                QStringLiteral("--"), QStringLiteral("/*"), QStringLiteral("*/"), QStringLiteral(";"),
                                QStringLiteral("\t"), QStringLiteral("\n"), QStringLiteral("("), QStringLiteral(",")}) {
        names << mark + plain << plain.left(3) + mark + plain.mid(3) << plain + mark;
    }
    names << QString() << QStringLiteral("1") + plain << QStringLiteral("descrição");
    return names;
}

TEST_P(QueryHelpers, BuscaValorRefusesANameThatIsNotAPlainIdentifierBeforeAnythingRuns)
{
    suite().insert(QStringLiteral("korva_pec.especie_gado"), {{QStringLiteral("id_especie_gado"), 15},
                                                              {QStringLiteral("descricao"), QStringLiteral("Boi gordo")},
                                                              {QStringLiteral("sexo"), QStringLiteral("M")}});
    // A database object of its own that logs in only when a statement is about to run:
    // every login is counted, so a refused name must leave the count at 0.
    int logins = 0;
    const QString url = suite().url();
    {
        sql::Database db(QStringLiteral("Busca_Nomes"));
        // The connector refers to logins and url, which are declared outside this block and so
        // outlive db.
        db.setConnector([&](const sql::ParamList&) {
            ++logins;
            return std::make_unique<data::SuiteSession>(url);
        });

        const QString table = QStringLiteral("KORVA_PEC.ESPECIE_GADO");
        const QString column = QStringLiteral("DESCRICAO");
        const QString keyColumn = QStringLiteral("ID_ESPECIE_GADO");
        // named is the argument that is wrong, the one the error has to quote. Each case spoils
        // one argument and leaves the other two valid, so the refusal can only come from that one.
        struct Refused {
            QString table, column, keyColumn, named;
        };
        std::vector<Refused> cases;
        for (const QString& name : namesWithForeignCharacters(column))
            cases.push_back({table, name, keyColumn, name});
        for (const QString& name : namesWithForeignCharacters(keyColumn))
            cases.push_back({table, column, name, name});
        // A table may carry one schema dot, never a second one or a dot at either end; and
        // the other characters are refused on both sides of that dot.
        QStringList tables = {QStringLiteral(".KORVA_PEC.ESPECIE_GADO"), QStringLiteral("KORVA_PEC.ESPECIE_GADO."),
                              QStringLiteral("KORVA.PEC.ESPECIE_GADO"), QStringLiteral("KORVA_PEC..ESPECIE_GADO"),
                              QStringLiteral(".ESPECIE_GADO"), QStringLiteral("ESPECIE_GADO."),
                              QStringLiteral("KORVA_PEC.ESPECIE_GADO.DESCRICAO")};
        for (const QString& name : namesWithForeignCharacters(QStringLiteral("ESPECIE_GADO")))
            tables << QStringLiteral("KORVA_PEC.") + name;
        for (const QString& name : namesWithForeignCharacters(QStringLiteral("KORVA_PEC")))
            tables << name + QStringLiteral(".ESPECIE_GADO");
        // Names with a dot are left out because one of them would be legal: ESP.ECIE_GADO reads as
        // a table in a schema. The dots at either end are already in the list above.
        for (const QString& name : namesWithForeignCharacters(QStringLiteral("ESPECIE_GADO")))
            if (!name.contains(QLatin1Char('.')))
                tables << name;
        for (const QString& name : tables)
            cases.push_back({name, column, keyColumn, name});

        for (const Refused& c : cases) {
            SCOPED_TRACE(QStringLiteral("[%1] [%2] [%3]").arg(c.table, c.column, c.keyColumn).toStdString());
            try {
                data::BuscaValor(db, c.table, c.column, c.keyColumn, QString(), 15);
                ADD_FAILURE() << "accepted";
            } catch (const sql::SqlError& e) {
                // The message quotes at most the first 64 characters of the name. The names here
                // are shorter, so they must appear whole, and the empty one appears as two quotes
                // side by side.
                EXPECT_TRUE(e.message().contains(QLatin1Char('"') + c.named.left(64) + QLatin1Char('"')))
                    << e.message().toStdString();
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("BuscaValor: "))) << e.message().toStdString();
            }
            // The statement builder needs no database and must refuse the same names by itself.
            EXPECT_THROW(data::buscaValorStatement(c.table, c.column, c.keyColumn, QString()), sql::SqlError);
            // Checked after each case, so the trace shows which name led to a login.
            EXPECT_EQ(logins, 0) << "a statement was about to run";
        }

        // Plain names, with and without the schema, in any letter case, do run.
        EXPECT_EQ(data::BuscaValor(db, table, column, keyColumn, QString(), 15), QVariant(QStringLiteral("Boi gordo")));
        // The first accepted lookup logs in, which also proves that the counter works and that the
        // zeros above mean something.
        EXPECT_EQ(logins, 1);
        EXPECT_EQ(data::BuscaValor(db, QStringLiteral("korva_pec.especie_gado"), QStringLiteral("sexo"),
                                   QStringLiteral("Id_Especie_Gado"), QString(), 15),
                  QVariant(QStringLiteral("M")));
        // Underscore, $ and # are allowed, and an underscore may come first. The names go into the
        // text exactly as given, while the key appears only as the placeholder :1.
        EXPECT_EQ(data::buscaValorStatement(QStringLiteral("_T1$#"), QStringLiteral("c_2$"), QStringLiteral("k#"), QString()),
                  QStringList{QStringLiteral("SELECT c_2$ FROM _T1$# WHERE k# = :1")});
    }
}

TEST_P(QueryHelpers, EmpresaAtualIsZeroWithoutACompany)
{
    EXPECT_EQ(data::EmpresaAtual(suite().database()), 0);
    // No company row is inserted in this test, so the 4 read back below comes from the session
    // setting.
    setCompany(4);
    EXPECT_EQ(data::EmpresaAtual(suite().database()), 4);
}

TEST_P(QueryHelpers, DataHoraServidorReadsTheServerClock)
{
    QDateTime expected;
    // In these zone names the sign is reversed: Etc/GMT-5 is five hours ahead of UTC. A helper
    // that returned UTC would be 18000 seconds off and fail.
    if (GetParam() == TestBackend::PostgreSQL) {
        // The server's local clock follows its time zone: five hours east of UTC.
        suite().exec(QStringLiteral("SET TIME ZONE 'Etc/GMT-5'"));
        expected = QDateTime::currentDateTimeUtc().addSecs(5 * 3600);
    } else {
        // The other backend is compared with the local clock of the test process.
        expected = QDateTime::currentDateTime();
    }
    const QDateTime server = data::DataHoraServidor(suite().database());
    ASSERT_TRUE(server.isValid());
    // Compare wall-clock readings, whatever time zone setting each side carries.
    const QDateTime a(server.date(), server.time());
    // Both readings are rebuilt from date and time alone, because secsTo would otherwise convert
    // between the zones and hide a wrong one.
    const QDateTime b(expected.date(), expected.time());
    // Five seconds either way allow for the time between the two readings and for the dropped
    // fraction.
    EXPECT_LE(std::abs(a.secsTo(b)), 5) << a.toString(Qt::ISODate).toStdString() << " vs "
                                        << b.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(server.time().msec(), 0) << "whole seconds";
}

// Registers each TEST_P above once per backend; without this line none of them would run against a
// database.
INSTANTIATE_TEST_SUITE_P(B, QueryHelpers, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

} // namespace
