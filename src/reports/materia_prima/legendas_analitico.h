#pragma once

#include "materia_prima_dados.h"
#include "rb_analitico.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

namespace korva::materia_prima {

// The texts the report window shows for its parameters, which become the
// header captions of the analytic layout.

// The company as the company list shows it: "(" + the code left-padded with
// "0" to two characters (a longer code keeps its first two) + ") - " + name;
// "< Todas >" for code 0.
QString rotuloEmpresaLista(double codigo, const QString& razaoSocial);
// The period: "dd/mm/yyyy a dd/mm/yyyy".
QString textoPeriodo(const QDate& inicial, const QDate& final_);
// The product caption: "code - name" for a code above 0 (the code in its
// shortest decimal form), otherwise the name label alone ("<Todos>").
QString textoProdutos(double codigo, const QString& rotuloProduto);

// Looks up the name of a code in a table (as BuscaValor does): a null
// QVariant when no row matches.
using BuscarNome = std::function<QVariant(const QString& tabela, const QString& coluna, const QString& chave,
                                          double codigo)>;

// The code filters of the analytic style. Their names are read from one
// table (filtroAnalitico) by the window's value labels and by the report
// header alike.
enum class FiltroAnalitico { Fornecedor, Especie, Municipio, Produto };

// Where a filter's name is read and what stands for code 0.
struct OrigemFiltro {
    const char* tabela;
    const char* colunaNome;
    const char* chave;
    const char* todos;   // "<Todos>" / "<Todas>"
};
const OrigemFiltro& origemFiltro(FiltroAnalitico filtro);

// The name a filter's code shows: the *all* text for 0, otherwise the name
// `buscar` finds (empty when none).
QString legendaFiltro(FiltroAnalitico filtro, double codigo, const BuscarNome& buscar);
// The same, looked up in `db` (BuscaValor). Raises sql::SqlError.
QString legendaFiltroDoBanco(sql::Database& db, FiltroAnalitico filtro, double codigo);

// The seven captions for a parameter set: names are looked up by `buscar`
// for the codes that are not 0 (a code that matches nothing leaves its name
// empty), the *all* texts stand for code 0 and the state "E".
LegendasAnalitico montarLegendasAnalitico(const ParametrosRelatorio& p, const BuscarNome& buscar);

// The same, looking the names up in `db` (BuscaValor). Raises sql::SqlError
// when a look-up fails.
LegendasAnalitico legendasAnaliticoDoBanco(sql::Database& db, const ParametrosRelatorio& p);

// The analytic header read up front from `db`: the seven captions and the
// logo of the current company of `db`'s session (LogotipoEmpresa: nothing
// when there is none or it cannot be read). Raises sql::SqlError when a name
// look-up fails.
CabecalhoAnalitico cabecalhoAnaliticoDoBanco(sql::Database& db, const ParametrosRelatorio& p);

} // namespace korva::materia_prima
