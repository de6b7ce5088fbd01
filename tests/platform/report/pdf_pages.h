#pragma once

// A PDF's pages as grey images (pdftoppm) and how far two renderings of the
// same page differ: the PDF renderers' tests compare their files with each
// other this way.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <vector>

namespace korva::report::test {

// What a program printed on its standard output, or "<PROGRAM failed: its
// standard error>" when it did not end with exit code 0 within `timeoutMs`.
inline QString programOutput(const QString& program, const QStringList& args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pages of a PDF as 8-bit grey images at `dpi`; with KORVA_PNG_DIR set they
// are also saved there as PNG files (to look at a failure).
inline std::vector<QImage> pdfPagesInGrey(const QString& pdf, const QString& prefix, int dpi)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), pdf, prefix});
    p.waitForFinished(120000);
    std::vector<QImage> pages;
    const QDir dir = QFileInfo(prefix).absoluteDir();
    for (const QString& f : dir.entryList({QFileInfo(prefix).fileName() + QStringLiteral("-*.pgm")}, QDir::Files, QDir::Name))
        pages.push_back(QImage(dir.filePath(f)).convertToFormat(QImage::Format_Grayscale8));
    if (const QString keep = qEnvironmentVariable("KORVA_PNG_DIR"); !keep.isEmpty()) {
        for (size_t i = 0; i < pages.size(); ++i)
            pages[i].save(QDir(keep).filePath(QStringLiteral("%1-%2.png").arg(QFileInfo(prefix).fileName()).arg(i + 1)));
    }
    return pages;
}

struct GreyDifference {
    double mean = 0.0;     // mean absolute difference of grey, 0..255
    double strong = 0.0;   // share of pixels differing by more than a quarter of the scale
};

// Two grey images of the same size; images of different sizes differ wholly.
inline GreyDifference greyDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return {255.0, 1.0};
    qint64 sum = 0, strong = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::abs(int(p[x]) - int(q[x]));
            sum += d;
            strong += d > 64;
        }
    }
    const double n = double(a.width()) * a.height();
    return {sum / n, strong / n};
}

} // namespace korva::report::test
