#pragma once

namespace korva::ui {

// Shows the hour-glass (or the SQL-wait cursor) for its lifetime and restores
// the previous cursor when it goes, also when an exception unwinds through it.
// Nests: each one restores exactly what it set. Does nothing without a GUI
// application.
class WaitCursor {
public:
    enum class Kind { HourGlass, SqlWait };
    explicit WaitCursor(Kind kind = Kind::HourGlass);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool active_ = false;
};

} // namespace korva::ui
