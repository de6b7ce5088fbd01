/*
 * Spreads slaughter, purchase and combined values over payment-term ranges, giving each range its
 * sums and its whole-number share of the totals. GerarResumoPorPrazo sorts the ranges, adds each
 * term's values to one of them, turns the sums into percentages and writes a row per range. Terms,
 * range limits and percentages share the same rounding.
 */
#include "resumo_por_prazo.h"

#include <algorithm>
#include <cmath>

namespace korva::materia_prima {

// Rounds halves to the even neighbour: 2.5 gives 2, 3.5 gives 4. Using floor makes it hold below
// zero too: -2.5 has baixo -3, which is odd, so the result is -2.
double arredondarPar(double valor)
{
    const double baixo = std::floor(valor);
    const double diferenca = valor - baixo;
    if (diferenca < 0.5)
        return baixo;
    if (diferenca > 0.5)
        return baixo + 1.0;
    return std::fmod(baixo, 2.0) == 0.0 ? baixo : baixo + 1.0;
}

// The column order is a contract with GerarResumoPorPrazo, which appends its values by position.
sql::DataSet novoResumoPorPrazo()
{
    using sql::FieldType;
    sql::DataSet ds;
    ds.addField(QStringLiteral("ORDEM"), FieldType::Number);
    ds.addField(QStringLiteral("DESCRICAO"), FieldType::Text);
    ds.addField(QStringLiteral("VALOR_ABATE"), FieldType::Number);
    ds.addField(QStringLiteral("VALOR_COMPRA"), FieldType::Number);
    ds.addField(QStringLiteral("PERCENTUAL_ABATE"), FieldType::Number);
    ds.addField(QStringLiteral("PERCENTUAL_COMPRA"), FieldType::Number);
    ds.addField(QStringLiteral("VALOR_RESUMO"), FieldType::Number);
    ds.addField(QStringLiteral("PERCENTUAL_RESUMO"), FieldType::Number);
    return ds;
}

namespace {

struct Somas {
    double abate = 0.0;
    double compra = 0.0;
    double resumo = 0.0;
};

double percentual(double soma, double total)
{
    // A sum of zero or less shows as 0. For example, 1 of 8 is 12.5 and gives 12.
    return soma > 0.0 ? arredondarPar(soma / total * 100.0) : 0.0;
}

} // namespace

sql::DataSet GerarResumoPorPrazo(const sql::DataSet& valorPorPrazo, const QList<FaixaPrazo>& faixasDaGrade)
{
    sql::DataSet resumo = novoResumoPorPrazo();
    QList<FaixaPrazo> faixas = faixasDaGrade;
    // The stable sort keeps ranges with equal starts in the order given, which also settles their
    // ORDEM.
    std::stable_sort(faixas.begin(), faixas.end(),
                     [](const FaixaPrazo& a, const FaixaPrazo& b) { return a.valorInicial < b.valorInicial; });
    const int n = int(faixas.size());
    if (n < 1)
        return resumo;

    // The totals are read from the first row alone, not added up from the rows.
    Somas total;
    if (!valorPorPrazo.isEmpty()) {
        total.abate = valorPorPrazo.number(0, QStringLiteral("VALOR_TOTAL_ABATE"));
        total.compra = valorPorPrazo.number(0, QStringLiteral("VALOR_TOTAL_COMPRA"));
        total.resumo = valorPorPrazo.number(0, QStringLiteral("VALOR_TOTAL_RESUMO"));
    }

    // Each term goes to the first range, counted from the top, that holds it.
    std::vector<Somas> somas(static_cast<size_t>(n));
    const int colPrazo = valorPorPrazo.isEmpty() ? -1 : valorPorPrazo.fieldIndex(QStringLiteral("PRAZO_MEDIO"));
    for (int r = 0; r < valorPorPrazo.rowCount(); ++r) {
        const QVariant prazo = valorPorPrazo.value(r, colPrazo);
        // A null term counts as 0. Rounding both the term and the limits closes the gap between
        // whole-day ranges: with 0-30 and 31-60, 30.5 becomes 30 and 30.6 becomes 31.
        const double p = arredondarPar(prazo.isNull() ? 0.0 : prazo.toDouble());
        for (int k = n - 1; k >= 0; --k) {
            const FaixaPrazo& f = faixas.at(k);
            if (p < arredondarPar(f.valorInicial) || p > arredondarPar(f.valorFinal))
                continue;
            somas[size_t(k)].abate += valorPorPrazo.number(r, QStringLiteral("VALOR_ABATE"));
            somas[size_t(k)].compra += valorPorPrazo.number(r, QStringLiteral("VALOR_COMPRA"));
            somas[size_t(k)].resumo += valorPorPrazo.number(r, QStringLiteral("VALOR_RESUMO"));
            // Stopping here keeps a term from counting twice where ranges overlap: with 0-30 and
            // 30-60, term 30 goes to the second. A term outside every range is added to none.
            break;
        }
    }

    // Percentages from the top down; the lowest range takes the remainder.
    std::vector<Somas> percentuais(static_cast<size_t>(n));
    Somas acumulado;
    for (int k = n - 1; k >= 0; --k) {
        const Somas& s = somas[size_t(k)];
        Somas& pc = percentuais[size_t(k)];
        if (k > 0) {
            pc.abate = percentual(s.abate, total.abate);
            pc.compra = percentual(s.compra, total.compra);
            pc.resumo = percentual(s.resumo, total.resumo);
            acumulado.abate += pc.abate;
            acumulado.compra += pc.compra;
            acumulado.resumo += pc.resumo;
        } else {
            // Needs acumulado complete, hence the downward loop. Three equal sums give 33 and 33
            // above, and 34 here instead of a rounded 33. A lowest range without a positive sum
            // stays at 0.
            pc.abate = s.abate > 0.0 ? 100.0 - acumulado.abate : 0.0;
            pc.compra = s.compra > 0.0 ? 100.0 - acumulado.compra : 0.0;
            pc.resumo = s.resumo > 0.0 ? 100.0 - acumulado.resumo : 0.0;
        }
    }

    resumo.reserve(n);
    for (int k = 0; k < n; ++k) {
        const Somas& s = somas[size_t(k)];
        const Somas& pc = percentuais[size_t(k)];
        resumo.appendRow({QVariant(double(k + 1)), QVariant(faixas.at(k).descricao.left(30)), QVariant(s.abate),
                          QVariant(s.compra), QVariant(pc.abate), QVariant(pc.compra), QVariant(s.resumo),
                          QVariant(pc.resumo)});
    }
    return resumo;
}

} // namespace korva::materia_prima
