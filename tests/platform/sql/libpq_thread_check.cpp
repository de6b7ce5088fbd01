// Preloaded into the test process (LD_PRELOAD): stands before libpq for the
// calls that drive a connection and checks that each comes from the thread
// that opened that connection. A call from another thread is written to
// stderr and aborts the process (the test that made it fails, whichever it
// is), unless korva_libpq_check_set_abort(0) asked only to count it.
#include <libpq-fe.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex mutex;
std::unordered_map<const PGconn*, pthread_t>& owners()
{
    static auto* map = new std::unordered_map<const PGconn*, pthread_t>;
    return *map;
}
std::atomic<long> checked{0};
std::atomic<long> offThread{0};
std::atomic<bool> abortOnViolation{true};

template <typename F>
F next(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "libpq_thread_check: %s not found after the check\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

PGconn* opened(PGconn* conn)
{
    if (conn) {
        const std::lock_guard lock(mutex);
        owners()[conn] = pthread_self();
    }
    return conn;
}

void check(const PGconn* conn, const char* call)
{
    if (!conn)
        return;
    ++checked;
    bool same = true;
    {
        const std::lock_guard lock(mutex);
        const auto it = owners().find(conn);
        same = it == owners().end() || pthread_equal(it->second, pthread_self());
    }
    if (same)
        return;
    ++offThread;
    std::fprintf(stderr, "libpq_thread_check: %s called off the thread that opened the connection\n", call);
    if (abortOnViolation)
        std::abort();
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) long korva_libpq_check_calls() { return checked; }
__attribute__((visibility("default"))) long korva_libpq_check_off_thread() { return offThread; }
__attribute__((visibility("default"))) void korva_libpq_check_set_abort(int on) { abortOnViolation = on != 0; }

PGconn* PQconnectdb(const char* conninfo)
{
    static const auto f = next<PGconn* (*)(const char*)>("PQconnectdb");
    return opened(f(conninfo));
}

PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values, int expand)
{
    static const auto f = next<PGconn* (*)(const char* const*, const char* const*, int)>("PQconnectdbParams");
    return opened(f(keywords, values, expand));
}

PGconn* PQconnectStart(const char* conninfo)
{
    static const auto f = next<PGconn* (*)(const char*)>("PQconnectStart");
    return opened(f(conninfo));
}

PGconn* PQconnectStartParams(const char* const* keywords, const char* const* values, int expand)
{
    static const auto f = next<PGconn* (*)(const char* const*, const char* const*, int)>("PQconnectStartParams");
    return opened(f(keywords, values, expand));
}

void PQfinish(PGconn* conn)
{
    static const auto f = next<void (*)(PGconn*)>("PQfinish");
    check(conn, "PQfinish");
    {
        const std::lock_guard lock(mutex);
        owners().erase(conn);
    }
    f(conn);
}

int PQsendQuery(PGconn* conn, const char* query)
{
    static const auto f = next<int (*)(PGconn*, const char*)>("PQsendQuery");
    check(conn, "PQsendQuery");
    return f(conn, query);
}

int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                      int resultFormat)
{
    static const auto f = next<int (*)(PGconn*, const char*, int, const Oid*, const char* const*, const int*,
                                       const int*, int)>("PQsendQueryParams");
    check(conn, "PQsendQueryParams");
    return f(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

int PQsendPrepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes)
{
    static const auto f = next<int (*)(PGconn*, const char*, const char*, int, const Oid*)>("PQsendPrepare");
    check(conn, "PQsendPrepare");
    return f(conn, stmtName, query, nParams, paramTypes);
}

int PQsendQueryPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                        const int* paramLengths, const int* paramFormats, int resultFormat)
{
    static const auto f = next<int (*)(PGconn*, const char*, int, const char* const*, const int*, const int*, int)>(
        "PQsendQueryPrepared");
    check(conn, "PQsendQueryPrepared");
    return f(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

PGresult* PQgetResult(PGconn* conn)
{
    static const auto f = next<PGresult* (*)(PGconn*)>("PQgetResult");
    check(conn, "PQgetResult");
    return f(conn);
}

int PQconsumeInput(PGconn* conn)
{
    static const auto f = next<int (*)(PGconn*)>("PQconsumeInput");
    check(conn, "PQconsumeInput");
    return f(conn);
}

int PQisBusy(PGconn* conn)
{
    static const auto f = next<int (*)(PGconn*)>("PQisBusy");
    check(conn, "PQisBusy");
    return f(conn);
}

PGresult* PQexec(PGconn* conn, const char* query)
{
    static const auto f = next<PGresult* (*)(PGconn*, const char*)>("PQexec");
    check(conn, "PQexec");
    return f(conn, query);
}

PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat)
{
    static const auto f = next<PGresult* (*)(PGconn*, const char*, int, const Oid*, const char* const*, const int*,
                                             const int*, int)>("PQexecParams");
    check(conn, "PQexecParams");
    return f(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

} // extern "C"
