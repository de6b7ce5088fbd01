#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <stdexcept>

namespace korva::test {

// A workbook read back by openpyxl (read_xlsx.py): sheets with their cells
// ("A1": [value, type, number format]), custom widths, frozen panes,
// autofilter and number of charts.
inline QJsonObject readWorkbook(const QString& file)
{
    const QString script = qEnvironmentVariable("KORVA_SOURCE_DIR") + QStringLiteral("/tests/platform/xlsx/read_xlsx.py");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script, file});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("read_xlsx.py failed: " + p.readAllStandardError().toStdString());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The width a column of `characters` gets in the file (the spreadsheet adds
// its cell padding: 5 pixels at 7 pixels per character, in 1/256 steps).
inline double fileColumnWidth(double characters)
{
    const int pixels = int(characters * 7 + 0.5) + 5;
    return int(pixels / 7.0 * 256) / 256.0;
}

inline QJsonObject sheetOf(const QJsonObject& book, int index)
{
    return book.value(QStringLiteral("sheets")).toArray().at(index).toObject();
}

inline QJsonArray cellOf(const QJsonObject& sheet, const QString& ref)
{
    return sheet.value(QStringLiteral("cells")).toObject().value(ref).toArray();
}

} // namespace korva::test
