#pragma once

#include <QString>

namespace korva::materia_prima {

// The report's statements, kept as .sql files in the library's resources
// (sql/<nome>.sql). A line "-- #incluir <outro>" is replaced by the text of
// sql/<outro>.sql, so the slaughter line sub-query is written once and used by
// Q_Abate, Q_ValorPorPrazo and Q_Analitico. Throws report::ReportError when a
// file is missing or the inclusions nest too deep.
QString instrucaoSql(const QString& nome);

} // namespace korva::materia_prima
