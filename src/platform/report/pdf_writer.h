#pragma once

#include <QIODevice>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace korva::report {

// Numbers as PDF content wants them, without printf: fixed point, at most
// `decimals` digits after the point (rounded half away from zero), trailing
// zeros and a lone point dropped, no "-0".
void appendNumber(std::string& out, double value, int decimals = 3);
void appendInteger(std::string& out, long long value);
// Four or two upper-case hex digits (a character or a code in a character map).
void appendHex4(std::string& out, unsigned value);
void appendHex2(std::string& out, unsigned value);
// A text string in UTF-16BE with its byte order mark, as hex: <FEFF...>.
void appendUtf16Hex(std::string& out, std::u16string_view text);

// The file structure of a PDF: numbered objects written one after another into
// a device, their offsets kept for the cross-reference table written at
// finish(). Streams are deflated with zlib at the level given (0: stored as
// they are), through one compressor and one buffer reused for every stream.
// Writes go through a buffer of its own; failed() tells whether the device
// refused any.
class PdfWriter {
public:
    PdfWriter(QIODevice& device, int compression);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // A number for an object written later.
    int reserve();
    // "n 0 obj" (the object's offset noted); what follows goes through out().
    void beginObject(int number);
    void endObject();
    std::string& out() { return buffer_; }
    // A whole stream object: `dictionary` is the inside of its dictionary
    // without /Length and /Filter.
    void writeStream(int number, std::string_view dictionary, std::string_view data, bool compress = true);
    // The cross-reference table and the trailer; then everything is flushed.
    void finish(int catalog, int info);

    bool failed() const { return failed_; }
    int compression() const { return level_; }

private:
    void flushIfFull();
    void flush();

    QIODevice& device_;
    int level_;
    std::string buffer_;
    std::string packed_;
    long long offset_ = 0;  // of the buffer's first byte in the file
    std::vector<long long> offsets_{0};
    z_stream zip_{};
    bool zipReady_ = false;
    bool failed_ = false;
};

} // namespace korva::report
