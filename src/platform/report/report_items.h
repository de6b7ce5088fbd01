#pragma once

#include "page_setup.h"
#include "report_types.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korva::report {

class Band;
class Group;
class Report;
class ReportRun;
class ItemContainer;

// Base of everything placed in a band. `rect` is in mm from the top-left
// corner of the band that holds the item, also for items inside a region
// (as a designer lays them out): when a region moves or is hidden, its
// children move or hide with it.
class ReportItem {
public:
    enum class Kind { Label, DBText, CalcValue, SystemVariable, Line, Shape, Image, Region, SubReport };

    explicit ReportItem(QString name = {}) : name_(std::move(name)) {}
    virtual ~ReportItem() = default;
    ReportItem(const ReportItem&) = delete;
    ReportItem& operator=(const ReportItem&) = delete;

    virtual Kind kind() const = 0;

    const QString& name() const { return name_; }
    void setName(const QString& n) { name_ = n; }

    QRectF rect() const { return rect_; }
    void setRect(const QRectF& mm) { rect_ = mm; }
    void setRect(double left, double top, double width, double height) { rect_ = QRectF(left, top, width, height); }
    double left() const { return rect_.left(); }
    double top() const { return rect_.top(); }
    double width() const { return rect_.width(); }
    double height() const { return rect_.height(); }

    // A hidden item prints nothing and takes no room: an item placed relative
    // to it starts at the hidden item's top plus the gap.
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    // Places this item `gapMm` below the printed end of `other` (an item of the
    // same band, printed before this one), whatever height `other` reached.
    // Pass nullptr to print at the designed top.
    void setShiftRelativeTo(ReportItem* other, double gapMm = 0.0) { shiftRelativeTo_ = other; shiftGapMm_ = gapMm; }
    ReportItem* shiftRelativeTo() const { return shiftRelativeTo_; }
    double shiftGapMm() const { return shiftGapMm_; }

    // The container (band or region) holding the item, and its band/report.
    ItemContainer* parent() const { return parent_; }
    Band* band() const;
    Report* report() const;

private:
    friend class ItemContainer;
    QString name_;
    QRectF rect_;
    bool visible_ = true;
    ReportItem* shiftRelativeTo_ = nullptr;
    double shiftGapMm_ = 0.0;
    ItemContainer* parent_ = nullptr;
};

// Common part of items that print text. A box height of 0 means one line of
// the item's font. Texts sit at the top of their box with the alignment given.
class TextItem : public ReportItem {
public:
    using ReportItem::ReportItem;

    const ReportFont& font() const { return font_; }
    ReportFont& font() { return font_; }
    void setFont(const ReportFont& f) { font_ = f; }

    HAlign alignment() const { return align_; }
    void setAlignment(HAlign a) { align_ = a; }

    // Transparent (the default) or filled with a colour behind the box.
    bool isTransparent() const { return background_.alpha() == 0; }
    QColor background() const { return background_; }
    void setBackground(const QColor& c) { background_ = c; }
    void setTransparent() { background_ = Qt::transparent; }

    // Word wrap: the text breaks into lines at word boundaries within the
    // box's width; with stretch on, the box grows to hold every line and
    // stretches its band (and region).
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool w) { wordWrap_ = w; }
    bool stretch() const { return stretch_; }
    void setStretch(bool s) { stretch_ = s; }

    // Auto size: the box is as wide as its text (measured from `left`).
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool a) { autoSize_ = a; }

private:
    ReportFont font_;
    HAlign align_ = HAlign::Left;
    QColor background_ = Qt::transparent;
    bool wordWrap_ = false;
    bool stretch_ = false;
    bool autoSize_ = false;
};

// A fixed caption; band handlers may change it before the band prints.
class Label : public TextItem {
public:
    explicit Label(QString name = {}, QString caption = {}) : TextItem(std::move(name)), caption_(std::move(caption)) {}
    Kind kind() const override { return Kind::Label; }

    const QString& caption() const { return caption_; }
    void setCaption(const QString& c) { caption_ = c; }

private:
    QString caption_;
};

// The current row's value of a field of the report's pipeline (or of another
// pipeline given by setPipeline), formatted by the display format.
class DBText : public TextItem {
public:
    explicit DBText(QString name = {}, QString field = {}) : TextItem(std::move(name)), field_(std::move(field)) {}
    Kind kind() const override { return Kind::DBText; }

    const QString& field() const { return field_; }
    void setField(const QString& f) { field_ = f; }

    // See formatDisplay(); empty = as the data set delivers the value.
    const QString& displayFormat() const { return format_; }
    void setDisplayFormat(const QString& f) { format_ = f; }

    // A value of zero (or null) prints as an empty text.
    bool blankWhenZero() const { return blankWhenZero_; }
    void setBlankWhenZero(bool b) { blankWhenZero_ = b; }

    // Prints only on the first row of each instance of `group` (of the same
    // report); nullptr prints on every row.
    const Group* firstRowOfGroupOnly() const { return firstRowOf_; }
    void setFirstRowOfGroupOnly(const Group* g) { firstRowOf_ = g; }

private:
    QString field_;
    QString format_;
    bool blankWhenZero_ = false;
    const Group* firstRowOf_ = nullptr;
};

// A figure the engine computes over the rows of its scope.
//   Sum, Average, Count  of the item's field over the rows walked;
//   Formula              made from other figures of the run when the item
//                        prints (CalcValue::setFormula).
enum class CalcKind { Sum, Average, Count, Formula };

// A figure made from the run's other figures (ReportRun::calcFigure) when it
// is read; no value prints nothing.
using CalcFormula = std::function<std::optional<double>(const ReportRun&)>;

// Sum, average or count of a field over the rows the report (the report this
// item's band belongs to) has walked since the last reset. The scope restarts
// after the footer of `resetGroup` prints (nullptr: the whole run). The figure
// belongs to the run (ReportRun::calcValue): it is up to date in every
// before-print handler, including the handlers of the footer and summary
// bands that print it.
//
// Sums are added up with a compensated (Neumaier) summation, so the order of
// the rows does not show in the figure: figures with a few decimals come out
// as their exact sum would, however many rows there are.
class CalcValue : public TextItem {
public:
    explicit CalcValue(QString name = {}, QString field = {}, CalcKind k = CalcKind::Sum)
        : TextItem(std::move(name)), field_(std::move(field)), calcKind_(k) {}
    Kind kind() const override { return Kind::CalcValue; }

    const QString& field() const { return field_; }
    void setField(const QString& f) { field_ = f; }
    CalcKind calcKind() const { return calcKind_; }
    void setCalcKind(CalcKind k) { calcKind_ = k; }

    const Group* resetGroup() const { return resetGroup_; }
    void setResetGroup(const Group* g) { resetGroup_ = g; }

    // Averages: with nullAsZero (the default) a row whose value is empty counts
    // as zero and still counts as a row; otherwise it is left out.
    bool nullAsZero() const { return nullAsZero_; }
    void setNullAsZero(bool b) { nullAsZero_ = b; }

    // Sums and averages: with emptyWhenNoValue a figure over rows whose field
    // is empty in every one of them (or over no row) has no value and prints
    // nothing, as SQL's SUM gives NULL; off (the default) it is 0.
    bool emptyWhenNoValue() const { return emptyWhenNoValue_; }
    void setEmptyWhenNoValue(bool b) { emptyWhenNoValue_ = b; }

    // Only the rows whose `field` equals `value` count (as a condition inside
    // SQL's SUM(CASE WHEN field = value THEN ... END)); an empty field name
    // (the default) counts every row.
    const QString& conditionField() const { return conditionField_; }
    const QVariant& conditionValue() const { return conditionValue_; }
    void setCondition(const QString& field, const QVariant& value)
    {
        conditionField_ = field;
        conditionValue_ = value;
    }

    // CalcKind::Formula: sets the kind and the function that makes the figure.
    const CalcFormula& formula() const { return formula_; }
    void setFormula(CalcFormula f)
    {
        calcKind_ = CalcKind::Formula;
        formula_ = std::move(f);
    }

    const QString& displayFormat() const { return format_; }
    void setDisplayFormat(const QString& f) { format_ = f; }
    bool blankWhenZero() const { return blankWhenZero_; }
    void setBlankWhenZero(bool b) { blankWhenZero_ = b; }

private:
    QString field_;
    CalcKind calcKind_;
    const Group* resetGroup_ = nullptr;
    bool nullAsZero_ = true;
    bool emptyWhenNoValue_ = false;
    QString conditionField_;
    QVariant conditionValue_;
    CalcFormula formula_;
    QString format_;
    bool blankWhenZero_ = false;
};

// Values the engine provides while it prints. Their text always prints
// whole: in a box too narrow for it, it is condensed to the box's width.
enum class SystemVariableKind {
    Date,        // the current date in the report locale's short date format
    Time,        // the current time, "HH:MM" (24 hours)
    DateTime,    // both, separated by a blank
    PageNumber,  // the absolute page number alone
    PageCaption  // the report's page caption, a blank, the page number ("Página 3")
};

class SystemVariable : public TextItem {
public:
    explicit SystemVariable(QString name = {}, SystemVariableKind k = SystemVariableKind::PageNumber)
        : TextItem(std::move(name)), varKind_(k) {}
    Kind kind() const override { return Kind::SystemVariable; }

    SystemVariableKind variableKind() const { return varKind_; }
    void setVariableKind(SystemVariableKind k) { varKind_ = k; }

private:
    SystemVariableKind varKind_;
};

// A straight line of `weightPt` points. A horizontal line runs along the top
// of its rect (rect height ignored), a vertical one along its left edge
// (rect width ignored). With stretchWithBand a vertical line grows by as much
// as its band (or region) grows beyond its designed height.
class LineItem : public ReportItem {
public:
    enum class Orientation { Horizontal, Vertical };
    explicit LineItem(QString name = {}, Orientation o = Orientation::Horizontal) : ReportItem(std::move(name)), orient_(o) {}
    Kind kind() const override { return Kind::Line; }

    Orientation orientation() const { return orient_; }
    void setOrientation(Orientation o) { orient_ = o; }
    double weightPt() const { return weightPt_; }
    void setWeightPt(double w) { weightPt_ = w; }
    QColor color() const { return color_; }
    void setColor(const QColor& c) { color_ = c; }
    bool stretchWithBand() const { return stretchWithBand_; }
    void setStretchWithBand(bool s) { stretchWithBand_ = s; }

private:
    Orientation orient_;
    double weightPt_ = 0.75;
    QColor color_ = Qt::black;
    bool stretchWithBand_ = false;
};

// A rectangle, filled (the default: black) and/or outlined.
class ShapeItem : public ReportItem {
public:
    using ReportItem::ReportItem;
    Kind kind() const override { return Kind::Shape; }

    QColor fill() const { return fill_; }
    void setFill(const QColor& c) { fill_ = c; }         // Qt::transparent = not filled
    QColor penColor() const { return penColor_; }
    void setPenColor(const QColor& c) { penColor_ = c; }
    double penWeightPt() const { return penWeightPt_; }
    void setPenWeightPt(double w) { penWeightPt_ = w; }  // 0 = no outline
    bool stretchWithBand() const { return stretchWithBand_; }
    void setStretchWithBand(bool s) { stretchWithBand_ = s; }

private:
    QColor fill_ = Qt::black;
    QColor penColor_ = Qt::black;
    double penWeightPt_ = 0.0;
    bool stretchWithBand_ = false;
};

// A picture stretched to fill its box without keeping the aspect ratio; an
// empty picture prints nothing.
class ImageItem : public ReportItem {
public:
    using ReportItem::ReportItem;
    Kind kind() const override { return Kind::Image; }

    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& img) { picture_ = img; }
    void clearPicture() { picture_ = QImage(); }

private:
    QImage picture_;
};

} // namespace korva::report
