#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace korva::module {

// The deferred start-up of the module's units. While the library is being
// loaded, a unit that needs start-up work (registering its resources, its
// types ...) only records a start-up and a finalisation procedure here; the
// start block runs the recorded start-ups in recording order (initialize),
// and LibExit runs the finalisations in reverse order (finalize). Nothing of
// this runs while the library is being loaded.
//
// A unit recorded after initialize() has run starts at once (and is finalised
// with the others). Not thread-safe: the module runs on the host's
// user-interface thread.
class DeferredStartup {
public:
    using Procedure = std::function<void()>;

    // The registry of the loaded module.
    static DeferredStartup& instance();

    // Records a unit's procedures (either may be empty).
    void record(const QString& unit, Procedure startup, Procedure finalization);

    // Runs the recorded start-ups in recording order, empties that record and
    // marks the registry initialised. A start-up that throws ends the call:
    // the units before it stay started (and will be finalised), the failing
    // one and those after it stay recorded.
    void initialize();

    // When initialised: clears the mark and runs the finalisations of the
    // started units in reverse order of recording, then empties that record;
    // otherwise does nothing. Every finalisation runs even when one throws;
    // the first exception is raised afterwards.
    void finalize();

    bool initialized() const { return initialized_; }
    // Units recorded and not started yet, in recording order.
    QStringList pendingUnits() const;
    // Units started and not finalised yet, in start order.
    QStringList startedUnits() const;

private:
    struct Unit {
        QString name;
        Procedure startup;
        Procedure finalization;
    };
    std::vector<Unit> pending_;
    std::vector<Unit> started_;
    bool initialized_ = false;
};

// Records a unit at load time: a namespace-scope object of this type records
// the unit in DeferredStartup::instance() from its constructor. Declare it
// with KORVA_DEFERRED_UNIT, which constructs it ahead of the start block:
//     KORVA_DEFERRED_UNIT(imagens, "imagens", [] { ... }, [] { ... });
struct DeferredUnit {
    DeferredUnit(const QString& unit, DeferredStartup::Procedure startup, DeferredStartup::Procedure finalization)
    {
        DeferredStartup::instance().record(unit, std::move(startup), std::move(finalization));
    }
};

} // namespace korva::module

// A deferred unit recorded while the library loads, ahead of the start block
// (which is an ordinary static object and so constructed later).
#define KORVA_DEFERRED_UNIT(variable, unit, startup, finalization)                                                    \
    __attribute__((init_priority(1000))) static const ::korva::module::DeferredUnit variable(                        \
        QStringLiteral(unit), startup, finalization)
