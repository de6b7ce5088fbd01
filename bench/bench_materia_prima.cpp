// Times each data set of the raw-material report on a demo database of
// 20,000 and 200,000 slaughter lines, on SQLite and PostgreSQL, and prints the
// seconds and the ratio between the two sizes (a statement that grows no
// faster than its input stays near 10).
//
//   bench_materia_prima [--lines 20000,200000] [--backend sqlite|postgresql|both] [--keep DIR]
//
// PostgreSQL needs a server: the conninfo in KORVA_BENCH_PG or KORVA_TEST_PG
// (scripts/pg-test-cluster start). The demo data come from
// `korva-report demo-db --db URL --lines N --seed 1`. --keep DIR keeps the
// SQLite bases in DIR/demo-N for a closer look.
#include <data/suite_database.h>
#include <platform/sql/database.h>
#include <platform/sql/database_url.h>
#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>
#include <reports/materia_prima/materia_prima_dados.h>
#include <reports/materia_prima/prazo_pagamento.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

using namespace korva;

namespace {

// The stream is created on first use and buffers its text, so code that prints before a long step
// has to flush it; the table at the end of main goes out when the stream is destroyed at exit.
QTextStream& saida()
{
    static QTextStream s(stdout);
    return s;
}

// Stands in for the user where PrazoPagamento wants a message handler: notices are dropped and
// questions answered no, so nothing in a run waits for input.
class SemMensagens : public materia_prima::Mensagens {
public:
    void aviso(const QString&) override {}
    bool confirmacao(const QString&) override { return false; }
};

// Runs one statement over a connection of its own, opened and closed within the call. novaBase
// creates a database this way and ~Base drops it.
void adminPg(const QString& conninfo, const QString& comando)
{
    // Qt keeps connections in a registry by name, and adding a name twice replaces the earlier
    // connection; the UUID keeps each call apart.
    const QString nome = QStringLiteral("bench-admin-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // The inner scope destroys the query and the handle before removeDatabase, which expects
        // no object to be using the connection any more.
        QSqlDatabase db = sql::DatabaseUrl::parse(conninfo).addConnection(nome);
        if (!db.open())
            throw sql::SqlError(QStringLiteral("PostgreSQL: %1").arg(db.lastError().text()));
        QSqlQuery q(db);
        if (!q.exec(comando))
            throw sql::SqlError(QStringLiteral("%1: %2").arg(comando, q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

// A fresh database for one run: a temporary folder, or a new database on the server.
struct Base {
    // Goes both to the korva-report process and to medir; for PostgreSQL it holds a conninfo
    // string.
    QString url;
    // Empty for SQLite. A name here is what tells the destructor that there is a database to drop.
    QString pgNome;
    // The conninfo the caller gave, kept because PostgreSQL refuses to drop the database a session
    // is connected to.
    QString pgAdmin;
    // Set only for a SQLite base without --keep; QTemporaryDir deletes the folder when the Base
    // goes.
    std::unique_ptr<QTemporaryDir> pasta;
    ~Base()
    {
        if (!pgNome.isEmpty()) {
            // Destructors are noexcept by default, so an exception leaving this one would end the
            // program, even while another error is being unwound.
            try {
                // FORCE ends sessions still open on the database, which would otherwise block the
                // drop.
                adminPg(pgAdmin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgNome));
            } catch (...) {
            }
        }
    }
};

std::unique_ptr<Base> novaBase(bool postgres, const QString& pg, const QString& manter, int linhas)
{
    auto b = std::make_unique<Base>();
    if (!postgres) {
        if (!manter.isEmpty()) {
            // No folder object is set on this path, so the base outlives the run. The size in the
            // name keeps bases apart, such as demo-20000 and demo-200000.
            b->url = QStringLiteral("sqlite:") + QDir(manter).filePath(QStringLiteral("demo-%1").arg(linhas));
            return b;
        }
        b->pasta = std::make_unique<QTemporaryDir>();
        b->url = QStringLiteral("sqlite:") + QDir(b->pasta->path()).filePath(QStringLiteral("demo"));
        return b;
    }
    b->pgAdmin = pg;
    // Id128 gives bare hexadecimal digits without braces or hyphens, so the name can stand
    // unquoted in CREATE and DROP. It is stored before the CREATE; if that fails, the destructor's
    // IF EXISTS finds nothing to drop.
    b->pgNome = QStringLiteral("korva_bench_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    adminPg(pg, QStringLiteral("CREATE DATABASE %1").arg(b->pgNome));
    // Server and login come from the given conninfo; only the database name changes.
    sql::DatabaseUrl u = sql::DatabaseUrl::parse(pg);
    u.pg.insert(QStringLiteral("dbname"), b->pgNome);
    b->url = u.conninfo();
    return b;
}

void preencher(const QString& url, int linhas)
{
    QProcess p;
    p.start(QStringLiteral(KORVA_REPORT_EXE), {QStringLiteral("demo-db"), QStringLiteral("--db"), url, QStringLiteral("--lines"),
                                              QString::number(linhas), QStringLiteral("--seed"), QStringLiteral("1")});
    // -1 waits without a limit; the default of 30 seconds could cut off a large base.
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw sql::SqlError(QStringLiteral("korva-report demo-db falhou: %1")
                                .arg(QString::fromUtf8(p.readAllStandardError()).trimmed()));
}

struct Medida {
    double segundos = 0;
    // Rows the data set held after the last run, not the number of demo lines asked for.
    int linhas = 0;
};

using Resultado = std::map<QString, Medida>; // data set -> best of two runs

// Opens one connection, prepares the parameters and payment ranges untimed, then times each data
// set twice on that same connection.
Resultado medir(const QString& url)
{
    const QString nome = QStringLiteral("bench-") + QUuid::createUuid().toString(QUuid::Id128);
    Resultado r;
    {
        QSqlDatabase conexao = data::openSuiteConnection(url, nome);
        sql::Database database(QStringLiteral("Bench_Base"));
        database.bind(&conexao);
        // The whole period of the data, all companies.
        sql::Query periodo(database);
        // Taking the bounds from the data keeps every dated lot inside the report period, whatever
        // dates the generator chose.
        periodo.setSql(QStringLiteral("SELECT MIN(data) AS INICIO, MAX(data) AS FIM FROM korva_pec.lote_abate"));
        const sql::DataSet pds = periodo.open();
        materia_prima::ParametrosRelatorio p;
        p.codigoEmpresa = 0;
        p.dataInicial = pds.date(0, QStringLiteral("INICIO"));
        p.dataFinal = pds.date(0, QStringLiteral("FIM"));
        materia_prima::MateriaPrimaDados dados(database);
        SemMensagens mensagens;
        materia_prima::PrazoPagamento prazos(database, mensagens);
        // The ranges must be loaded before the timing starts, because the summary by payment term
        // takes them as input; a base without any gets the default ones.
        prazos.abrir();
        if (prazos.Q_PrazoPagamento().isEmpty())
            prazos.CriarFaixasPadrao();
        // Each entry opens its data set and returns the row count. The names must match the list
        // main prints from: main looks them up with operator[], which yields zeros for an unknown
        // name.
        const std::vector<std::pair<QString, std::function<int()>>> conjuntos = {
            {QStringLiteral("Q_Relatorio"), [&] { dados.abrirRelatorio(p); return dados.Q_Relatorio.rowCount(); }},
            {QStringLiteral("Q_Abate"), [&] { dados.abrirAbate(p); return dados.Q_Abate.rowCount(); }},
            {QStringLiteral("Q_Compras"), [&] { dados.abrirCompras(p); return dados.Q_Compras.rowCount(); }},
            {QStringLiteral("Q_ResumoPorPrazoPagamento"),
             [&] { dados.GerarResumoPorPrazo(p, prazos.faixas()); return dados.Q_ResumoPorPrazoPagamento.rowCount(); }},
            {QStringLiteral("Q_Analitico"), [&] { dados.abrirAnalitico(p); return dados.Q_Analitico.rowCount(); }},
            {QStringLiteral("Q_PrazoPagamento"), [&] { prazos.abrir(); return prazos.Q_PrazoPagamento().rowCount(); }},
        };
        for (const auto& [conjunto, abrir] : conjuntos) {
            // Starts above any real time so the first run always replaces it: with runs of 0.82 s
            // and 0.74 s the value goes 1e300, 0.82, 0.74.
            Medida m{1e300, 0};
            for (int vez = 0; vez < 2; ++vez) {
                QElapsedTimer t;
                t.start();
                m.linhas = abrir();
                m.segundos = qMin(m.segundos, t.nsecsElapsed() / 1e9);
            }
            r[conjunto] = m;
        }
        // The wrapper holds a pointer to the local connection, so it is detached before that
        // connection closes.
        database.bind(nullptr);
        conexao.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> tamanhos = {20000, 200000};
    QString backends = QStringLiteral("both");
    QString manter;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines") && i + 1 < args.size()) {
            // Given sizes replace the defaults instead of adding to them.
            tamanhos.clear();
            for (const QString& s : args[++i].split(QLatin1Char(','))) {
                bool ok = false;
                const int v = s.toInt(&ok);
                // Empty pieces fail the conversion too, so "20000," is refused.
                if (!ok || v < 1) {
                    std::fprintf(stderr, "bench_materia_prima: --lines espera números positivos separados por vírgula\n");
                    return 2;
                }
                tamanhos << v;
            }
        } else if (args[i] == QLatin1String("--backend") && i + 1 < args.size()) {
            backends = args[++i];
        } else if (args[i] == QLatin1String("--keep") && i + 1 < args.size()) {
            manter = args[++i]; // SQLite bases are kept in DIR/demo-N
        } else {
            std::fprintf(stderr, "uso: bench_materia_prima [--lines 20000,200000] [--backend sqlite|postgresql|both] [--keep DIR]\n");
            return 2;
        }
    }
    QString pg = qEnvironmentVariable("KORVA_BENCH_PG");
    if (pg.isEmpty())
        pg = qEnvironmentVariable("KORVA_TEST_PG");
    // false stands for SQLite and true for PostgreSQL; the order here is also the order of the
    // runs and of the table rows.
    QList<bool> comPostgres;
    if (backends != QLatin1String("postgresql"))
        comPostgres << false;
    if (backends != QLatin1String("sqlite")) {
        if (pg.isEmpty())
            std::fprintf(stderr, "bench_materia_prima: sem PostgreSQL (KORVA_BENCH_PG ou KORVA_TEST_PG): só SQLite\n");
        else
            comPostgres << true;
    }
    saida() << "Dados: korva-report demo-db --seed 1; período: todo o período dos lotes; empresa 0 (todas); "
               "melhor de 2 execuções.\n";
    saida().flush();
    try {
        // Results are kept by backend and size until all runs end, since each table row combines
        // several sizes.
        std::map<std::pair<bool, int>, Resultado> todos;
        for (bool postgres : comPostgres) {
            for (int n : tamanhos) {
                // The base lives for one pass of the loop, so a temporary one is removed before
                // the next is created, and also when an exception leaves the loop.
                auto base = novaBase(postgres, pg, manter, n);
                QElapsedTimer t;
                // Started after novaBase, so the time printed covers filling the base, not
                // creating an empty PostgreSQL database.
                t.start();
                preencher(base->url, n);
                saida() << (postgres ? "PostgreSQL" : "SQLite") << " " << n << " linhas: base criada em "
                        << QString::number(t.nsecsElapsed() / 1e9, 'f', 1) << " s\n";
                saida().flush();
                todos[{postgres, n}] = medir(base->url);
            }
        }
        saida() << "\n| Conjunto | Backend |";
        for (int n : tamanhos)
            saida() << " " << n << " linhas (s) | linhas lidas |";
        if (tamanhos.size() == 2)
            saida() << " razão " << tamanhos[1] << "/" << tamanhos[0] << " |";
        saida() << "\n|---|---|";
        for (int i = 0; i < tamanhos.size(); ++i)
            saida() << "---|---|";
        if (tamanhos.size() == 2)
            saida() << "---|";
        saida() << "\n";
        // Written out to fix the row order; iterating the map would sort the names alphabetically.
        for (const QString& conjunto : {QStringLiteral("Q_Relatorio"), QStringLiteral("Q_Abate"), QStringLiteral("Q_Compras"),
                                        QStringLiteral("Q_ResumoPorPrazoPagamento"), QStringLiteral("Q_Analitico"),
                                        QStringLiteral("Q_PrazoPagamento")}) {
            for (bool postgres : comPostgres) {
                saida() << "| " << conjunto << " | " << (postgres ? "PostgreSQL" : "SQLite") << " |";
                for (int n : tamanhos) {
                    const Medida& m = todos[{postgres, n}][conjunto];
                    saida() << " " << QString::number(m.segundos, 'f', 3) << " | " << m.linhas << " |";
                }
                if (tamanhos.size() == 2) {
                    const double a = todos[{postgres, tamanhos[0]}][conjunto].segundos;
                    const double b = todos[{postgres, tamanhos[1]}][conjunto].segundos;
                    // Second size over first, in the order given: 0.050 s and 0.520 s print 10.4.
                    // A zero first time prints 0.0 instead of dividing by it.
                    saida() << " " << QString::number(a > 0 ? b / a : 0, 'f', 1) << " |";
                }
                saida() << "\n";
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_materia_prima: %s\n", e.what());
        return 1;
    }
    return 0;
}
