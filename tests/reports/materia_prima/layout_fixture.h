#pragma once

// Helpers of the layout tests: small data sets filled by hand, the recording
// renderer, and look-ups of what a page shows.

#include <platform/report/recording_renderer.h>
#include <platform/report/report.h>
#include <platform/sql/dataset.h>
#include <platform/report/report_output.h>

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace korva::materia_prima::test {

constexpr double kMargem = 6.35;   // both layouts: 6.35 mm on every side

inline sql::DataSet dataSet(const QStringList& campos, const std::vector<std::vector<QVariant>>& linhas)
{
    sql::DataSet ds;
    for (const QString& c : campos)
        ds.addField(c);
    for (const auto& l : linhas)
        ds.appendRow(l);
    return ds;
}

inline QLocale ptBR() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

// Fixes the locale and the clock, and records the pages.
inline report::RecordingRenderer gravar(report::Report& r)
{
    r.setLocale(ptBR());
    r.setClock([] { return QDateTime(QDate(2026, 3, 31), QTime(14, 5)); });
    report::RecordingRenderer rec;
    report::renderReport(r, rec);
    return rec;
}

using Texto = report::RecordingRenderer::FoundText;

// Texts equal to `t`, optionally only those with the given weight.
inline std::vector<Texto> textos(const report::RecordingRenderer& rec, const QString& t, int pagina = 0)
{
    return rec.find(t, pagina);
}
inline std::vector<Texto> textosNegrito(const report::RecordingRenderer& rec, const QString& t, bool negrito,
                                        int pagina = 0)
{
    std::vector<Texto> r;
    for (const Texto& x : rec.find(t, pagina))
        if (x.text.font.bold == negrito)
            r.push_back(x);
    return r;
}

// The texts whose box starts at `left` (mm on the sheet), in the order they
// were laid out (top to bottom); empty texts (blank cells) are left out.
inline std::vector<Texto> coluna(const report::RecordingRenderer& rec, double left, int pagina = 0)
{
    std::vector<Texto> r;
    for (const Texto& x : rec.texts(pagina))
        if (std::abs(x.text.boxMm.left() - left) < 0.01 && !x.text.text.isEmpty())
            r.push_back(x);
    return r;
}

inline QStringList textosDe(const std::vector<Texto>& v)
{
    QStringList l;
    for (const Texto& x : v)
        l << x.text.text;
    return l;
}

// The silver box 3.7 mm high behind the report code.
inline bool caixaPrata(const report::RecordingRenderer& rec, int pagina, double left, double top, double width)
{
    for (const auto& r : rec.rects(pagina))
        if (r.fill == QColor(192, 192, 192) && std::abs(r.rectMm.left() - left) < 0.01
            && std::abs(r.rectMm.top() - top) < 0.01 && std::abs(r.rectMm.width() - width) < 0.01
            && std::abs(r.rectMm.height() - 3.7) < 0.01)
            return true;
    return false;
}

// Box of a text: left, top, width in mm on the sheet.
#define EXPECT_CAIXA(texto, l, t, w)                                   \
    do {                                                               \
        EXPECT_NEAR((texto).text.boxMm.left(), (l), 0.01) << qPrintable((texto).text.text); \
        EXPECT_NEAR((texto).text.boxMm.top(), (t), 0.01) << qPrintable((texto).text.text);  \
        EXPECT_NEAR((texto).text.boxMm.width(), (w), 0.01) << qPrintable((texto).text.text); \
    } while (0)

} // namespace korva::materia_prima::test
