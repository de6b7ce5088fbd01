// A bounded, repeatable fuzz run of the parsers that read outside text: the
// database URL / conninfo reader with its redaction, the "name=value" readers
// (parameter list, settings file) and the report commands' date and code
// options. Meant for a sanitizer build (-DKORVA_SANITIZE=ON): a crash or a
// sanitizer report ends the run; everything else is counted and printed.
//
//   fuzz_parsers [--iterations N] [--seed S]      (defaults 20000, 20261215)
//
// Exit status 0 when no secret was seen in any message and every property
// held, 1 otherwise.
#include "../src/cli/command.h"
#include "../src/cli/report_options.h"

#include <data/deployment_settings.h>
#include <platform/sql/database_url.h>
#include <platform/sql/param_list.h>
#include <platform/sql/sql_error.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <random>

using namespace korva;

namespace {

const QString kSecret = QStringLiteral("hunter2xyz");

const char* const kUrlSeeds[] = {
    "postgresql://korvaadm:hunter2xyz@127.0.0.1:5432/korva_demo",
    "postgres://korvaadm:hunter2xyz@[::1]:5432/korva?sslmode=require&application_name=x",
    "postgresql://korvaadm@db.plant/korva?password=hunter2xyz&connect_timeout=3",
    "host=127.0.0.1 port=5432 dbname=korva user=korvaadm password=hunter2xyz",
    "host='/run/postgresql' dbname='korva demo' user=korvaadm password='hunter2xyz'",
    "host=db sslpassword=hunter2xyz sslmode=verify-full dbname=k",
    "user=korvaadm password=hunter\\ 2xyz host=h",
    "jdbc:postgresql://h/k?user=korvaadm&password=hunter2xyz",
    "sqlite:/srv/korva",
    "sqlite://tmp/demo",
    "korvaadm:hunter2xyz@127.0.0.1/korva",
};

const char* const kParamSeeds[] = {
    "SERVER NAME=host=h dbname=k\r\nUSER NAME=ana\r\nPASSWORD=hunter2xyz\r\nDEFAULT COMPANY=1\r\n",
    "LANGUAGE=2\nDEFAULT COMPANY=1,5\n=x\nA==b\n",
    "[database]\nserver=sqlite:/srv/korva\nuser=ana\npassword=\"hunter2xyz\"\n[role]\npassword=hunter2xyz\n",
};

const char* const kDateSeeds[] = {"2026-03-01", "2026-02-29", "2024-02-29", "0000-01-01", "9999-12-31", "2026-13-01",
                                  "01/03/2026", "+2026-03-01", "2026-3-1"};

// Characters that matter to these readers, a few that should not, and some
// that break naive code (NUL, a lone surrogate, no-break space, tab, CR).
const char16_t kAlphabet[] = u" \t\r\n\v\f'\"\\=@:/?&%#;,[]{}+-._~0123456789abcdefxyzAZ\u00a0\u00e9\u2028\xd800\0";

struct Counters {
    long inputs = 0;
    long parsedOk = 0;
    long refused = 0;
    long secretsSeen = 0;
    long propertyFailures = 0;
};

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : rng_(seed) {}
    int below(int n) { return int(rng_() % std::uint64_t(n)); }
    QString mutate(QString s)
    {
        const int steps = 1 + below(6);
        for (int k = 0; k < steps; ++k) {
            const int pos = s.isEmpty() ? 0 : below(int(s.size()) + 1);
            switch (below(5)) {
            case 0: // insert a character
                s.insert(pos, QChar(kAlphabet[below(int(std::size(kAlphabet)))]));
                break;
            case 1: // delete a run
                s.remove(pos, 1 + below(4));
                break;
            case 2: // repeat a slice
                s.insert(pos, s.mid(below(int(s.size()) + 1), below(12)));
                break;
            case 3: // replace a character
                if (pos < s.size())
                    s[pos] = QChar(kAlphabet[below(int(std::size(kAlphabet)))]);
                break;
            default: // percent-encode or decode at random
                s.insert(pos, QStringLiteral("%%1").arg(below(256), 2, 16, QLatin1Char('0')));
                break;
            }
        }
        return s;
    }

private:
    std::mt19937_64 rng_;
};

// A message may show the secret only where a parsed URL shows it on purpose:
// as the value of a key it names (host, port, dbname, user).
bool shownOnPurpose(const sql::DatabaseUrl* url)
{
    if (!url)
        return false;
    for (const char* key : {"host", "hostaddr", "port", "dbname", "user"})
        if (url->pg.value(QString::fromLatin1(key)).contains(kSecret))
            return true;
    return url->backend == sql::Backend::SQLite && url->sqliteDir.contains(kSecret);
}

void fuzzUrl(const QString& text, Counters& c)
{
    ++c.inputs;
    QStringList messages;
    std::optional<sql::DatabaseUrl> url;
    try {
        url = sql::DatabaseUrl::parse(text);
        ++c.parsedOk;
        messages << url->redacted();
        if (url->backend == sql::Backend::PostgreSQL) {
            // What conninfo() writes, the reader reads back unchanged.
            const sql::DatabaseUrl again = sql::DatabaseUrl::parse(url->conninfo());
            if (again.pg != url->pg) {
                ++c.propertyFailures;
                std::fprintf(stderr, "conninfo round trip differs for input #%ld\n", c.inputs);
            }
        }
    } catch (const korva::Error& e) {
        ++c.refused;
        messages << e.message();
    }
    messages << sql::redactDatabaseUrl(text) << sql::maskConnectionSecrets(QStringLiteral("falhou: ") + text, text);
    for (const QString& m : messages)
        if (m.contains(kSecret) && !shownOnPurpose(url ? &*url : nullptr)) {
            ++c.secretsSeen;
            std::fprintf(stderr, "secret seen for input #%ld: %s\n  in: %s\n", c.inputs,
                         QString::fromLatin1(text.toUtf8().toPercentEncoding(" =:/@?&'\\")).toUtf8().constData(),
                         m.toUtf8().constData());
            break;
        }
}

void fuzzParamList(const QString& text, Counters& c)
{
    ++c.inputs;
    ++c.parsedOk; // every text is a list
    sql::ParamList list;
    list.setText(text);
    for (const QString& line : list.lines()) {
        const QString name = sql::ParamList::nameOf(line);
        (void)list.value(name);
    }
    // The text of a list reads back as the same lines.
    sql::ParamList again;
    again.setText(list.text());
    if (again.lines() != list.lines()) {
        ++c.propertyFailures;
        std::fprintf(stderr, "parameter list round trip differs for input #%ld\n", c.inputs);
    }
}

void fuzzSettings(const QString& path, const QString& text, Counters& c)
{
    ++c.inputs;
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(text.toUtf8());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    try {
        (void)data::DeploymentSettings::loadFile(path);
        ++c.parsedOk;
    } catch (const data::SettingsError& e) {
        ++c.refused;
        if (e.message().contains(kSecret)) {
            ++c.secretsSeen;
            std::fprintf(stderr, "secret seen in a settings message for input #%ld\n", c.inputs);
        }
    }
}

void fuzzReportOptions(const QString& from, const QString& to, const QString& company, Counters& c)
{
    ++c.inputs;
    try {
        const cli::CommandArgs a({"--db", "sqlite:/tmp/x", "--style", "analytic", "--company", company, "--from", from,
                                  "--to", to},
                                 cli::ReportOptions::valued());
        const materia_prima::PedidoRelatorio r = cli::ReportOptions::read(a);
        ++c.parsedOk;
        if (!r.parametros.dataInicial.isValid() || r.parametros.dataFinal < r.parametros.dataInicial
            || r.parametros.codigoEmpresa < 0 || r.parametros.codigoEmpresa > 2147483647.0) {
            ++c.propertyFailures;
            std::fprintf(stderr, "report options accepted a bad value for input #%ld\n", c.inputs);
        }
    } catch (const cli::UsageError&) {
        ++c.refused;
    }
}

void print(const char* what, const Counters& c)
{
    std::printf("%-24s inputs %8ld  accepted %8ld  refused %8ld  secrets seen %ld  property failures %ld\n", what,
                c.inputs, c.parsedOk, c.refused, c.secretsSeen, c.propertyFailures);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    long iterations = 20000;
    std::uint64_t seed = 20261215;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--iterations"))
            iterations = args[i + 1].toLong();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[i + 1].toULongLong();
    }
    Mutator m(seed);
    Counters urls, params, settings, dates;
    QTemporaryDir dir;
    const QString settingsPath = dir.filePath(QStringLiteral("korva.conf"));
    for (long i = 0; i < iterations; ++i) {
        const QString url = QString::fromUtf8(kUrlSeeds[m.below(int(std::size(kUrlSeeds)))]);
        fuzzUrl(m.mutate(url), urls);
        const QString p = QString::fromUtf8(kParamSeeds[m.below(int(std::size(kParamSeeds)))]);
        fuzzParamList(m.mutate(p), params);
        if (i % 10 == 0) // a file each: fewer of them
            fuzzSettings(settingsPath, m.mutate(QString::fromUtf8(kParamSeeds[2])), settings);
        const QString from = QString::fromUtf8(kDateSeeds[m.below(int(std::size(kDateSeeds)))]);
        const QString to = QString::fromUtf8(kDateSeeds[m.below(int(std::size(kDateSeeds)))]);
        fuzzReportOptions(m.below(2) ? m.mutate(from) : from, m.below(4) == 0 ? m.mutate(to) : to,
                          m.below(4) == 0 ? m.mutate(QStringLiteral("1000000000")) : QStringLiteral("1000000000"), dates);
    }
    std::printf("fuzz run: seed %llu, %ld iterations\n", static_cast<unsigned long long>(seed), iterations);
    print("database URL", urls);
    print("parameter list", params);
    print("settings file", settings);
    print("report dates and codes", dates);
    const long bad = urls.secretsSeen + urls.propertyFailures + params.propertyFailures + settings.secretsSeen
        + dates.propertyFailures;
    return bad == 0 ? 0 : 1;
}
