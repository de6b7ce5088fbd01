#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QProcess>
#include <QString>
#include <stdexcept>

namespace korva::test {

// A workbook read back by openpyxl (read_xlsx.py): sheets with their cells
// ("A1": [value, type, number format]), custom widths, frozen panes,
// autofilter and number of charts; a formula cell has two more elements, the
// result stored with it and the result openpyxl's values give it, worked out
// as if the sheets' rows `hiddenRows` (counting from 1) were hidden by a filter.
inline QJsonObject readWorkbook(const QString& file, const QList<int>& hiddenRows = {})
{
    const QString script = qEnvironmentVariable("KORVA_SOURCE_DIR") + QStringLiteral("/tests/platform/xlsx/read_xlsx.py");
    QStringList args{script};
    if (!hiddenRows.isEmpty()) {
        QStringList rows;
        for (int r : hiddenRows)
            rows << QString::number(r);
        args << QStringLiteral("--hide") << rows.join(QLatin1Char(','));
    }
    args << file;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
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

// The sheet of that name (an empty object when there is none).
inline QJsonObject sheetNamed(const QJsonObject& book, const QString& name)
{
    for (const QJsonValue& s : book.value(QStringLiteral("sheets")).toArray())
        if (s.toObject().value(QStringLiteral("name")).toString() == name)
            return s.toObject();
    return {};
}

inline QJsonArray cellOf(const QJsonObject& sheet, const QString& ref)
{
    return sheet.value(QStringLiteral("cells")).toObject().value(ref).toArray();
}

} // namespace korva::test
