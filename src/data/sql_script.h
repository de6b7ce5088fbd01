#pragma once

#include <QString>
#include <QStringList>

namespace korva::data {

// Splits a script of SQL statements at the semicolons that end them, leaving
// alone those inside quotes ('...', "..."), dollar-quoted bodies ($$...$$,
// $tag$...$tag$) and comments. Statements come back trimmed, without their
// semicolon; statements holding only comments are dropped.
QStringList splitSqlScript(const QString& script);

// The text of a resource file (":/db/..."); throws korva::sql::SqlError when absent.
QString readResourceText(const QString& path);

} // namespace korva::data
