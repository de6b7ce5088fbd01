#pragma once

#include <QSqlDatabase>
#include <QString>

#include <cstdint>

namespace korva::data {

struct DemoDataOptions {
    // Priced slaughter lines (lote_abate_preco rows of the order's weight type).
    qint64 lines = 400;
    std::uint64_t seed = 20260101;
};

struct DemoDataSummary {
    qint64 companies = 0;
    qint64 suppliers = 0;
    qint64 orders = 0;
    qint64 settlements = 0;
    qint64 slaughterLines = 0;   // priced lines, as asked
    qint64 weighingLines = 0;    // the other weight type, not priced
    qint64 receptions = 0;
    qint64 receptionLines = 0;
};

// Demo data of a meat-packing plant for the first months of 2026, the same
// for the same options: companies (one with a logo), suppliers in cities of
// several states, cattle purchase orders with their settlements, invoices,
// slaughter lots and priced lines, freight, agents and their commissions,
// payment terms, and receptions of other raw material. Writes into an empty
// suite on `db` (the caller holds the transaction). Throws sql::SqlError.
class DemoDataGenerator {
public:
    explicit DemoDataGenerator(DemoDataOptions options) : options_(options) {}
    DemoDataSummary fill(QSqlDatabase& db);

private:
    DemoDataOptions options_;
};

// Gathers the query planner's statistics of the suite's own tables (and no
// other: a non-superuser owner may not analyse the system's). Throws sql::SqlError.
void analyzeSuiteTables(QSqlDatabase& db);

// demo-db: creates the suite at `url` and fills it, all or nothing.
DemoDataSummary createDemoDatabase(const QString& url, const DemoDataOptions& options, const QString& rolePassword = {});

// A small 24-bit BMP picture used as a company logo.
QByteArray demoLogoBmp();

} // namespace korva::data
