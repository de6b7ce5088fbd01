/*
 * Units wait in pending_ until initialize() moves them one by one to started_, which finalize()
 * walks backwards. The initialized_ flag decides whether record() queues a unit or starts it at
 * once. Once finalize() has cleared that flag, newly recorded units queue again.
 */
#include "deferred_startup.h"

#include <exception>
#include <utility>

namespace korva::module {

DeferredStartup& DeferredStartup::instance()
{
    static DeferredStartup registry;
    return registry;
}

void DeferredStartup::record(const QString& unit, Procedure startup, Procedure finalization)
{
    Unit u{unit, std::move(startup), std::move(finalization)};
    if (!initialized_) {
        pending_.push_back(std::move(u));
        return;
    }
    if (u.startup)
        u.startup();
    // Stored only after its start-up returns: if that throws, the unit is in neither list and its
    // finalisation never runs.
    started_.push_back(std::move(u));
}

void DeferredStartup::initialize()
{
    while (!pending_.empty()) {
        Unit& u = pending_.front();
        if (u.startup)
            u.startup();
        started_.push_back(std::move(u));
        pending_.erase(pending_.begin());
    }
    initialized_ = true;
}

void DeferredStartup::finalize()
{
    if (!initialized_)
        return;
    initialized_ = false;
    // Taken out first: a second call, or one made from a finalisation, finds
    // nothing left to do.
    std::vector<Unit> units = std::exchange(started_, {});
    pending_.clear();
    std::exception_ptr first;
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        if (!it->finalization)
            continue;
        try {
            it->finalization();
        } catch (...) {
            // With A, B and C started, C is finalised first; if C and A both throw, C's exception
            // is the one raised.
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

QStringList DeferredStartup::pendingUnits() const
{
    QStringList out;
    for (const Unit& u : pending_)
        out << u.name;
    return out;
}

QStringList DeferredStartup::startedUnits() const
{
    QStringList out;
    for (const Unit& u : started_)
        out << u.name;
    return out;
}

} // namespace korva::module
