/*
 * Turns numbered objects into file bytes through buffer_, which goes to the device once it holds
 * 256 KiB. A caller takes a number from reserve(), may refer to it at once, and later writes the
 * object between beginObject() and endObject() or whole by writeStream(); finish() comes last.
 * offset_ counts the bytes already handed over, so offset_ plus the buffer's size is the file
 * position of the next byte, and the cross-reference table rests on that sum. A failure only sets
 * failed_ and writing goes on, so the caller has to ask for it.
 */
#include "pdf_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korva::report {

namespace {

constexpr size_t kFlushAt = 256 * 1024;
constexpr long long kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Digits come out last first and are then appended in reverse; the do loop runs once even for 0,
// which gives "0".
void appendDigits(std::string& out, unsigned long long v)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        out.push_back(digits[--n]);
}

} // namespace

void appendInteger(std::string& out, long long value)
{
    if (value < 0) {
        out.push_back('-');
        // Negated as unsigned, because the most negative long long has no positive counterpart.
        appendDigits(out, 0ull - static_cast<unsigned long long>(value));
    } else {
        appendDigits(out, static_cast<unsigned long long>(value));
    }
}

// Rounds to an integer count of the last decimal place and splits that: 12.3456 with 3 decimals
// becomes 12346, then 12 and 346, written "12.346".
void appendNumber(std::string& out, double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 6);
    const long long scale = kPow10[decimals];
    const double scaled = value * double(scale);
    // Beyond what a page holds (or not a number): the nearest sane figure.
    if (!(std::fabs(scaled) < 9e15)) {
        // NaN fails every comparison, so the negated test above catches it too; the limit also
        // keeps llround within long long.
        if (std::isnan(value)) {
            out.push_back('0');
            return;
        }
        appendInteger(out, value < 0 ? -999999999 : 999999999);
        return;
    }
    const long long fixed = std::llround(scaled);
    // Tested after rounding, so -0.0004 with 3 decimals gives "0" and no sign.
    if (fixed == 0) {
        out.push_back('0');
        return;
    }
    unsigned long long magnitude = fixed < 0 ? 0ull - static_cast<unsigned long long>(fixed)
                                             : static_cast<unsigned long long>(fixed);
    if (fixed < 0)
        out.push_back('-');
    appendDigits(out, magnitude / static_cast<unsigned long long>(scale));
    unsigned long long fraction = magnitude % static_cast<unsigned long long>(scale);
    if (fraction == 0)
        return;
    // The width shrinks with each trailing zero dropped but keeps the leading ones: 1.05 with 3
    // decimals has fraction 050, cut to 5 with width 2, written "05".
    int width = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --width;
    }
    out.push_back('.');
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(digits, size_t(width));
}

void appendHex4(std::string& out, unsigned value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char d[4] = {kHex[(value >> 12) & 15], kHex[(value >> 8) & 15], kHex[(value >> 4) & 15], kHex[value & 15]};
    out.append(d, 4);
}

void appendHex2(std::string& out, unsigned value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char d[2] = {kHex[(value >> 4) & 15], kHex[value & 15]};
    out.append(d, 2);
}

// Each UTF-16 unit gets four digits, so a surrogate pair takes eight; "A" gives <FEFF0041>.
void appendUtf16Hex(std::string& out, std::u16string_view text)
{
    out.append("<FEFF");
    for (char16_t c : text)
        appendHex4(out, c);
    out.push_back('>');
}

PdfWriter::PdfWriter(QIODevice& device, int compression) : device_(device), level_(std::clamp(compression, 0, 9))
{
    buffer_.reserve(kFlushAt + 64 * 1024);
    // Binary content marked as such (a comment of high bytes).
    buffer_.append("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    // At level 0, or if zlib cannot start, zipReady_ stays false and writeStream() stores the data
    // as it is.
    if (level_ > 0)
        zipReady_ = deflateInit(&zip_, level_) == Z_OK;
}

PdfWriter::~PdfWriter()
{
    if (zipReady_)
        deflateEnd(&zip_);
}

int PdfWriter::reserve()
{
    // -1 marks a number with no object yet. Entry 0 is there from the start, so the first number
    // returned is 1.
    offsets_.push_back(-1);
    return int(offsets_.size() - 1);
}

void PdfWriter::beginObject(int number)
{
    flushIfFull();
    // Noted before the header is appended, since the table must point at the object number's first
    // digit.
    offsets_[size_t(number)] = offset_ + (long long)buffer_.size();
    appendInteger(buffer_, number);
    buffer_.append(" 0 obj\n");
}

void PdfWriter::endObject()
{
    buffer_.append("\nendobj\n");
    flushIfFull();
}

void PdfWriter::writeStream(int number, std::string_view dictionary, std::string_view data, bool compress)
{
    std::string_view body = data;
    const bool packed = compress && zipReady_ && !data.empty();
    if (packed) {
        deflateReset(&zip_);
        // Room for the worst case lets a single deflate call finish the stream. packed_ never
        // shrinks, so the body's length comes from total_out, not from its size.
        const uLong bound = deflateBound(&zip_, uLong(data.size()));
        if (packed_.size() < bound)
            packed_.resize(bound);
        zip_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zip_.avail_in = uInt(data.size());
        zip_.next_out = reinterpret_cast<Bytef*>(packed_.data());
        zip_.avail_out = uInt(packed_.size());
        if (deflate(&zip_, Z_FINISH) != Z_STREAM_END) {
            // Returns before beginObject(), so the number keeps its -1 and finish() lists it as
            // free.
            failed_ = true;
            return;
        }
        body = std::string_view(packed_.data(), zip_.total_out);
    }
    beginObject(number);
    buffer_.append("<<");
    buffer_.append(dictionary);
    buffer_.append(packed ? " /Filter /FlateDecode /Length " : " /Length ");
    appendInteger(buffer_, (long long)body.size());
    buffer_.append(">>\nstream\n");
    // A large body skips the buffer. What is buffered, the object's header included, must reach
    // the device first, and offset_ is advanced here by hand.
    if (body.size() > kFlushAt) {
        flush();
        if (device_.write(body.data(), qint64(body.size())) != qint64(body.size()))
            failed_ = true;
        offset_ += (long long)body.size();
    } else {
        buffer_.append(body);
    }
    buffer_.append("\nendstream");
    endObject();
}

void PdfWriter::finish(int catalog, int info)
{
    // Taken before the table is appended, because flushes in the loop below move offset_.
    const long long xref = offset_ + (long long)buffer_.size();
    buffer_.append("xref\n0 ");
    appendInteger(buffer_, (long long)offsets_.size());
    buffer_.append("\n0000000000 65535 f \n");
    for (size_t i = 1; i < offsets_.size(); ++i) {
        // An object reserved and never written: a free entry.
        const long long at = offsets_[i];
        // Entries have a fixed 20 bytes: ten zero-padded digits, then ten characters of
        // generation, kind and line end. Offset 17 gives "0000000017 00000 n ".
        char entry[21];
        long long v = std::max(at, 0ll);
        for (int k = 9; k >= 0; --k) {
            entry[k] = char('0' + v % 10);
            v /= 10;
        }
        std::copy_n(at >= 0 ? " 00000 n \n" : " 00001 f \n", 10, entry + 10);
        buffer_.append(entry, 20);
        flushIfFull();
    }
    buffer_.append("trailer\n<</Size ");
    appendInteger(buffer_, (long long)offsets_.size());
    buffer_.append(" /Root ");
    appendInteger(buffer_, catalog);
    buffer_.append(" 0 R /Info ");
    appendInteger(buffer_, info);
    buffer_.append(" 0 R>>\nstartxref\n");
    appendInteger(buffer_, xref);
    buffer_.append("\n%%EOF\n");
    flush();
}

void PdfWriter::flushIfFull()
{
    if (buffer_.size() >= kFlushAt)
        flush();
}

void PdfWriter::flush()
{
    if (buffer_.empty())
        return;
    if (device_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
        failed_ = true;
    offset_ += (long long)buffer_.size();
    buffer_.clear();
}

} // namespace korva::report
