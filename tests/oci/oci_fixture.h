// Tests of the driver for real Oracle servers. The driver loads the stand-in client library
// (built by the tests, exporting the OCI entry points) through its normal run-time path; the
// stand-in answers from a scripted test server the test sets up.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "oracle/drivers/fake/fake_server.h"
#include "oracle/drivers/oci/oci_driver.h"
#include "oracle/query.h"
#include "oracle/session.h"
#include "standin_control.h"

namespace tvx::oracle::oci::test {

// The entry points the tests use to steer the stand-in (the same library the driver loads).
struct Standin {
    StandinUseDriverFn use = nullptr;
    StandinCountersFn counters = nullptr;
    StandinResetCountersFn resetCounters = nullptr;
    StandinMoreCountersFn moreCounters = nullptr;
    StandinDropOnFn dropOn = nullptr;
    StandinNationalColumnsFn nationalColumns = nullptr;
    StandinColumnTypesFn columnTypes = nullptr;

    // The stand-in at `path` (the 19c one or the one playing an 11.2 client).
    static Standin& of(const std::string& path)
    {
        static std::map<std::string, Standin> loaded;
        auto [it, fresh] = loaded.try_emplace(path);
        if (fresh) {
            void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!h) throw std::runtime_error(dlerror());
            Standin& x = it->second;
            x.use = reinterpret_cast<StandinUseDriverFn>(dlsym(h, "tvxStandinUseDriver"));
            x.counters = reinterpret_cast<StandinCountersFn>(dlsym(h, "tvxStandinCounters"));
            x.resetCounters = reinterpret_cast<StandinResetCountersFn>(dlsym(h, "tvxStandinResetCounters"));
            x.moreCounters = reinterpret_cast<StandinMoreCountersFn>(dlsym(h, "tvxStandinMoreCounters"));
            x.dropOn = reinterpret_cast<StandinDropOnFn>(dlsym(h, "tvxStandinDropOn"));
            x.nationalColumns = reinterpret_cast<StandinNationalColumnsFn>(dlsym(h, "tvxStandinNationalColumns"));
            x.columnTypes = reinterpret_cast<StandinColumnTypesFn>(dlsym(h, "tvxStandinColumnTypes"));
        }
        return it->second;
    }
    static Standin& get() { return of(TVX_OCI_STANDIN); }

    uint64_t roundTrips() const
    {
        uint64_t trips = 0, nanos = 0;
        counters(&trips, &nanos);
        return trips;
    }
    uint64_t parses() const
    {
        uint64_t parsed = 0, largest = 0;
        moreCounters(&parsed, &largest);
        return parsed;
    }
    uint64_t largestFetchBytes() const
    {
        uint64_t parsed = 0, largest = 0;
        moreCounters(&parsed, &largest);
        return largest;
    }
};

class OciTest : public ::testing::Test {
protected:
    // The client library the driver loads.
    virtual std::string clientLibrary() const { return TVX_OCI_STANDIN; }
    Standin& standin() const { return Standin::of(clientLibrary()); }

    void SetUp() override
    {
        std::shared_ptr<Driver> asDriver = server;
        standin().use(&asDriver);
        session.setDriver(makeOciDriver({clientLibrary()}));
        session.LogonUsername = "SCOTT";
        session.LogonPassword = "TIGER";
        session.LogonDatabase = "ORCL";
    }

    void TearDown() override
    {
        session.logOff();
        standin().use(nullptr);
        standin().dropOn(nullptr, 0, 0);
        standin().nationalColumns(nullptr);
        standin().columnTypes(nullptr);
    }

    void logOn()
    {
        server->addUser("SCOTT", "TIGER");
        session.logOn();
    }

    // Runs a statement through the access layer.
    std::unique_ptr<Query> run(const std::string& sql)
    {
        auto q = std::make_unique<Query>(&session);
        q->setSQL(sql);
        q->execute();
        return q;
    }

    template <typename F>
    static OracleError errorOf(F&& f)
    {
        try {
            f();
        } catch (const OracleError& e) {
            return e;
        }
        ADD_FAILURE() << "no OracleError thrown";
        return OracleError(0, "");
    }

    std::shared_ptr<fake::FakeServer> server = std::make_shared<fake::FakeServer>("ORCL");
    Session session;
};

// The same driver through a client that has only the functions of release 11.2.
class OciOldClientTest : public OciTest {
protected:
    std::string clientLibrary() const override { return TVX_OCI_STANDIN_OLD; }
};

}  // namespace tvx::oracle::oci::test
