/*
 * Drives laid-out pages into a renderer and lets a follower count or stop them on the way.
 * renderReport() puts begin() and end() around the layout run and passes each page on as it is
 * finished. producePages() runs a producer straight into its sink, or through a FollowedSink when
 * there is a follower. A stop travels as an exception, so end() is not reached.
 */
#include "report_output.h"

#include "page_renderer.h"
#include "paginator.h"
#include "report.h"

namespace korva::report {

QString deviceTypeName(DeviceType t)
{
    switch (t) {
    case DeviceType::Screen:
        return QStringLiteral("Screen");
    case DeviceType::Printer:
        return QStringLiteral("Printer");
    case DeviceType::PdfFile:
        return QStringLiteral("PDFFile");
    }
    return {};
}

DeviceType deviceTypeFromName(const QString& name)
{
    // Matches against deviceTypeName(), ignoring case, so "pdffile" gives PdfFile; a new device
    // must be added to this list as well as to the switch.
    for (DeviceType t : {DeviceType::Screen, DeviceType::Printer, DeviceType::PdfFile}) {
        if (deviceTypeName(t).compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    throw ReportError(QStringLiteral("Dispositivo de saída desconhecido \"%1\" (Screen, Printer ou PDFFile).").arg(name));
}

int generatePages(Report& report, const PageSink& sink)
{
    if (report.isChild())
        throw ReportError(QStringLiteral("Um sub-relatório é impresso dentro da faixa que o contém."));
    return layout::runMainReport(report, sink);
}

int renderReport(Report& report, PageRenderer& renderer)
{
    renderer.begin(report.pageSetup());
    const int pages = generatePages(report, [&renderer](Page&& p) {
        renderer.renderPage(p);
        return true;
    });
    renderer.end();
    return pages;
}

namespace {

// Passes pages on and tells the follower after each one.
class FollowedSink : public PageRenderer {
public:
    FollowedSink(PageRenderer& target, const PageFollower& follower, int total)
        : target_(target), follower_(follower), total_(total) {}
    void begin(const PageSetup& setup) override { target_.begin(setup); }
    void renderPage(const Page& page) override
    {
        target_.renderPage(page);
        ++done_;
        // Asked after the page has reached the target: if the follower refuses at 2 of 3, two
        // pages were rendered and the third is not.
        if (follower_ && !follower_(done_, total_))
            throw PagesStopped();
    }
    void end() override { target_.end(); }

private:
    PageRenderer& target_;
    const PageFollower& follower_;
    int total_;
    int done_ = 0;
};

} // namespace

int producePages(const PageProducer& producer, PageRenderer& sink, const PageFollower& follower, int total)
{
    if (follower && !follower(0, total))
        throw PagesStopped();
    if (!follower)
        return producer(sink);
    FollowedSink followed(sink, follower, total);
    return producer(followed);
}

} // namespace korva::report
