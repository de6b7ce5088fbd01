#pragma once

#include <platform/report/report.h>

namespace korva::errors {

// The printed listing of accounting inconsistencies: A4 portrait; page header
// with the title, company and period (pplbEmpresa, pplbPeriodo) and the
// column headings; one detail line per row that grows with the wrapped error
// description; page footer with the suite's line, the issue date and the page
// number. Rows come from the data set given to the report (fields
// CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO).
struct RelatorioInconsistencia {
    report::Label* pplbEmpresa = nullptr;
    report::Label* pplbPeriodo = nullptr;
};

// Lays the report out on `rep` (which must be empty).
RelatorioInconsistencia montarRelatorioInconsistencia(report::Report& rep);

} // namespace korva::errors
