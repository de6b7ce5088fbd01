#pragma once

#include <QSqlDatabase>

namespace korva::bench {

// Fills an empty suite with `linhas` priced slaughter lines of the negotiated
// weight type (each with its companion line of the other type), their orders,
// settlements, invoices, lots, receptions, payment forms and agents, and about
// one raw-material reception line per four slaughter lines, spread over the
// first half of 2026 in three companies. Deterministic for a seed. Used by the
// benchmark when `korva-report demo-db` is not available.
void gerarDados(QSqlDatabase& db, int linhas, unsigned semente);

} // namespace korva::bench
