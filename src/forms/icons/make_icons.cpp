// Draws the module's toolbar pictures (24 x 24 PNG, navy strokes on a
// transparent ground). Not part of the build: run it by hand after a change
// and commit the pictures.
//   g++ -std=c++20 -fPIC make_icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_icons
//   QT_QPA_PLATFORM=offscreen /tmp/make_icons src/forms/icons
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <map>

// Pairs each picture name with a function that draws it, then runs each function on a blank image
// of its own and saves the result as a PNG in the directory given as first argument, or the
// current one without it. The first picture that cannot be saved ends the run with exit code 1;
// those written before it stay on disk.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // The drawing functions capture these colours by reference, so they must stay declared ahead
    // of the map and outlive it.
    const QColor navy(0, 0, 128), fill(200, 210, 240), red(170, 20, 20), green(20, 120, 40);
    using Draw = std::function<void(QPainter&)>;
    const QPen pen(navy, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The key becomes the file name, and the map hands the pictures out sorted by key, not in the
    // order written here. Two entries with the same key would leave just one picture, without an
    // error.
    std::map<QString, Draw> icons{
        {"sair", [&](QPainter& p) {   // a door with an arrow leaving it
             p.setBrush(fill);
             p.drawRect(QRectF(4, 3, 10, 18));
             // The pen changes after the door is drawn, so the door keeps its navy outline and
             // just the arrow turns red.
             p.setPen(QPen(red, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawLine(QPointF(10, 12), QPointF(21, 12));
             p.drawPolyline(QPolygonF({QPointF(17, 8), QPointF(21, 12), QPointF(17, 16)}));
         }},
        {"imprime", [&](QPainter& p) {   // a printer
             p.setBrush(Qt::white);
             p.drawRect(QRectF(7, 3, 10, 7));
             // Painted from back to front: the body (from y = 9) covers the foot of the paper
             // (down to y = 10), and the lower sheet then covers part of the body.
             p.setBrush(fill);
             p.drawRoundedRect(QRectF(3, 9, 18, 9), 2, 2);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(7, 15, 10, 6));
             p.setPen(QPen(green, 2));
             p.drawPoint(QPointF(18, 12));
         }},
        {"visualiza", [&](QPainter& p) {   // a sheet under a magnifying glass
             p.setBrush(Qt::white);
             p.drawRect(QRectF(3, 2, 12, 16));
             p.drawLine(QPointF(5, 6), QPointF(12, 6));
             p.drawLine(QPointF(5, 9), QPointF(10, 9));
             // The lens comes after the sheet because its solid fill has to hide the sheet's lines
             // and edge beneath it.
             p.setBrush(fill);
             p.drawEllipse(QPointF(14, 13), 5, 5);
             p.setPen(QPen(navy, 2.6, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(18, 17), QPointF(22, 21));
         }},
        {"localizar", [&](QPainter& p) {   // a magnifying glass
             p.setBrush(fill);
             p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
             p.setPen(QPen(navy, 2.8, Qt::SolidLine, Qt::RoundCap));
             // The handle starts about 7.1 from the centre (5 across, 5 down), just outside the
             // 6.5 radius, so the thick stroke meets the ring without entering the glass.
             p.drawLine(QPointF(15, 15), QPointF(21, 21));
         }},
        {"detalhes", [&](QPainter& p) {   // a list
             for (int i = 0; i < 4; ++i) {
                 p.setBrush(navy);
                 // Rows are 4.5 apart: the squares start at 4.5, 9, 13.5 and 18, and each line
                 // runs 1 lower, through the middle of its 2-high square.
                 p.drawRect(QRectF(3, 4.5 + i * 4.5, 2, 2));
                 p.drawLine(QPointF(8, 5.5 + i * 4.5), QPointF(21, 5.5 + i * 4.5));
             }
         }},
        {"grafico", [&](QPainter& p) {   // bars
             p.drawLine(QPointF(3, 21), QPointF(21, 21));
             p.setBrush(fill);
             // Top plus height is 21 for each bar (12 + 9, 6 + 15, 15 + 6), which stands them on
             // the base line; keep that sum when changing a height.
             p.drawRect(QRectF(5, 12, 4, 9));
             p.drawRect(QRectF(11, 6, 4, 15));
             p.drawRect(QRectF(17, 15, 3, 6));
         }},
        {"exportar", [&](QPainter& p) {   // a sheet with an arrow out
             p.setBrush(Qt::white);
             p.drawRect(QRectF(3, 3, 12, 18));
             p.setPen(QPen(green, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawLine(QPointF(9, 12), QPointF(21, 12));
             p.drawPolyline(QPolygonF({QPointF(17, 8), QPointF(21, 12), QPointF(17, 16)}));
         }},
        {"envia", [&](QPainter& p) {   // an envelope
             p.setBrush(Qt::white);
             p.drawRect(QRectF(2.5, 6, 19, 13));
             // An open polyline is not filled, so the flap adds two strokes over the white sheet
             // and hides nothing.
             p.drawPolyline(QPolygonF({QPointF(2.5, 6), QPointF(12, 13), QPointF(21.5, 6)}));
         }},
        {"salvar", [&](QPainter& p) {   // a diskette
             p.setBrush(fill);
             p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(7, 3, 10, 6));
             p.drawRect(QRectF(6, 13, 12, 8));
         }},
        {"pasta", [&](QPainter& p) {   // a folder
             p.setBrush(QColor(240, 210, 120));
             QPainterPath path;
             path.moveTo(2.5, 6);
             path.lineTo(9, 6);
             path.lineTo(11, 8);
             path.lineTo(21.5, 8);
             path.lineTo(21.5, 19);
             path.lineTo(2.5, 19);
             path.closeSubpath();
             p.drawPath(path);
         }},
        {"primeira", [&](QPainter& p) {
             p.setBrush(navy);
             p.drawRect(QRectF(5, 6, 2, 12));
             // This picture and "ultima" mirror each other about x = 12 (tip 9 against 15, bar 5
             // to 7 against 17 to 19), as do "anterior" and "proxima"; move a point in one and its
             // twin needs the same move.
             p.drawPolygon(QPolygonF({QPointF(19, 6), QPointF(9, 12), QPointF(19, 18)}));
         }},
        {"anterior", [&](QPainter& p) {
             p.setBrush(navy);
             p.drawPolygon(QPolygonF({QPointF(16, 6), QPointF(7, 12), QPointF(16, 18)}));
         }},
        {"proxima", [&](QPainter& p) {
             p.setBrush(navy);
             p.drawPolygon(QPolygonF({QPointF(8, 6), QPointF(17, 12), QPointF(8, 18)}));
         }},
        {"ultima", [&](QPainter& p) {
             p.setBrush(navy);
             p.drawPolygon(QPolygonF({QPointF(5, 6), QPointF(15, 12), QPointF(5, 18)}));
             p.drawRect(QRectF(17, 6, 2, 12));
         }},
    };
    for (const auto& [name, draw] : icons) {
        QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before anything is drawn.
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // The common pen is set on a fresh painter for each picture, so a pen or brush changed by
        // one drawing does not carry over to the next.
        p.setPen(pen);
        draw(p);
        // Painting has to be finished before the image is saved.
        p.end();
        // The format follows from the .png suffix. A missing directory is not created; the save
        // fails instead.
        if (!img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")))
            return 1;
    }
    return 0;
}
