#pragma once

#include <QString>
#include <QStringList>

namespace korva::sql {

// The parameter list of a database object: text lines "name=value".
// Names are looked up without regard to case; the first line with a name wins;
// only the first "=" of a line separates the name from the value.
class ParamList {
public:
    ParamList() = default;
    explicit ParamList(QStringList lines) : lines_(std::move(lines)) {}

    // Replaces the whole list by the lines of a text (CR LF, LF or CR line ends).
    void setText(const QString& text);
    // The lines joined, each followed by CR LF.
    QString text() const;

    const QStringList& lines() const { return lines_; }
    void setLines(const QStringList& lines) { lines_ = lines; }
    void clear() { lines_.clear(); }
    bool isEmpty() const { return lines_.isEmpty(); }

    bool contains(const QString& name) const;
    // The value of the first line named `name`; `fallback` when none.
    QString value(const QString& name, const QString& fallback = {}) const;
    // Sets the first line named `name`, or appends one.
    void setValue(const QString& name, const QString& value);

    static QString nameOf(const QString& line);
    static QString valueOf(const QString& line);

private:
    QStringList lines_;
};

} // namespace korva::sql
