// The service process on each engine: killed mid-write it keeps every show it acknowledged; it
// refuses to start on a database it cannot reach or a URI holding a password; a slow or vanished
// PostgreSQL costs a request its deadline and a 503, and the service recovers.
#include "service/postgres_engine.h"
#include "service/service_database.h"
#include "tests/service/engine_choice.h"
#include "tests/service/service_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::string addShowPath(const std::string& artist) {
    return "/sharing/sharing.php?TODO=ADD_SHOW&USERNAME=ann&UUID=U-1&YEAR=2027&MONTH=6&DAY=1"
           "&TICKETSAVAILABLE=0&ARTIST=" +
           artist + "&VENUE=V&LOCATION=L&URL=u&OTHERARTISTS=";
}

const char* kRegister = "/sharing/sharing.php?TODO=INITIALIZE_USER&USERNAME=ann&UUID=U-1&CITY=&STATE=&"
                        "FIRSTNAME=&LASTNAME=";
const char* kUserExists = "/sharing/sharing.php?TODO=USER_EXISTS&USERNAME=ann";

} // namespace

TEST(ServiceEngines, KilledMidWriteItKeepsEveryShowItAcknowledged) {
    const std::string target = vxtest::freshStoreTarget("kill");
    std::set<std::string> acknowledged;
    int next = 0;
    for (int round = 0; round < 20; ++round) {
        ServiceProcess service(vxtest::storeOptions(target));
        ASSERT_TRUE(service.started()) << "round " << round;
        ASSERT_EQ(rawGet(service.port(), kRegister).body, "Registered.\n");
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            while (!stop) {
                const std::string artist = "a" + std::to_string(next++);
                const RawReply reply = rawGet(service.port(), addShowPath(artist));
                if (reply.ok && reply.body == "Show added.\n") acknowledged.insert(artist);
                if (!reply.ok) return;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 7 * round));
        EXPECT_EQ(service.stop(SIGKILL), 128 + SIGKILL);
        stop = true;
        writer.join();
    }
    vxs::ServiceDatabase db;
    std::string error;
    ASSERT_TRUE(db.open(target, &error)) << error;
    EXPECT_TRUE(vxtest::onPostgres() || db.run("PRAGMA integrity_check").rows.at(0).text(0) == "ok");
    std::set<std::string> kept;
    for (const auto& row : db.run("SELECT artist FROM shared_shows WHERE username = 'ann'").rows)
        kept.insert(row.text(0));
    EXPECT_GT(acknowledged.size(), 20u);
    EXPECT_TRUE(std::includes(kept.begin(), kept.end(), acknowledged.begin(), acknowledged.end()))
        << "a show acknowledged was lost";
}

TEST(ServiceEngines, AnUnreachableDatabaseOrAPasswordInTheUriStopsTheStart) {
    for (const std::string uri : {"postgresql://voxtrail@127.0.0.1:1/voxtrail",
                                  "postgresql://voxtrail:hunter2@127.0.0.1:1/voxtrail"}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{VX_SERVICE_BIN, "--port", "0", "--iploc-port", "0", "--db", uri},
              std::vector<std::string>{VX_SERVICE_BIN, "--copy-db", ":memory:", uri}}) {
            std::string out;
            EXPECT_EQ(runProgram(args, &out, true), 1) << out;
            EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
            const bool withPassword = uri.find("hunter2") != std::string::npos;
            EXPECT_NE(out.find(withPassword ? "holds a password" : "cannot reach PostgreSQL"),
                      std::string::npos)
                << out;
        }
    }
}

TEST(ServiceEngines, ASlowPostgresCostsARequestItsDeadlineNotMore) {
    if (!vxtest::onPostgres()) GTEST_SKIP() << "PostgreSQL only";
    const std::string target = vxtest::freshStoreTarget("slow");
    ServiceProcess service(vxtest::storeOptions(target, {"--db-timeout-ms", "500"}));
    ASSERT_TRUE(service.started());
    ASSERT_EQ(rawGet(service.port(), kRegister).body, "Registered.\n");
    {
        // Another client holds the accounts table: every statement on it waits.
        vxs::PostgresConnection blocker(target, vxs::PostgresSettings{});
        blocker.run("BEGIN");
        blocker.run("LOCK TABLE users IN ACCESS EXCLUSIVE MODE");
        const auto start = Clock::now();
        EXPECT_EQ(rawGet(service.port(), kUserExists).status, 503);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        blocker.run("ROLLBACK");
    }
    EXPECT_EQ(rawGet(service.port(), kUserExists).body, "User found.\n");
}

TEST(ServiceEngines, APostgresThatGoesAwayAnswers503AndIsFoundAgain) {
    const char* cluster = std::getenv("VX_TEST_PG_DIR");
    if (!vxtest::onPostgres() || !cluster)
        GTEST_SKIP() << "needs the test cluster's folder in VX_TEST_PG_DIR";
    const std::string target = vxtest::freshStoreTarget("away");
    ServiceProcess service(vxtest::storeOptions(target));
    ASSERT_TRUE(service.started());
    ASSERT_EQ(rawGet(service.port(), kRegister).body, "Registered.\n");
    ASSERT_EQ(runProgram({"/bin/bash", VX_PG_CLUSTER_SCRIPT, "stop", cluster}), 0);
    EXPECT_EQ(rawGet(service.port(), kUserExists).status, 503);
    ASSERT_EQ(runProgram({"/bin/bash", VX_PG_CLUSTER_SCRIPT, "start", cluster}, nullptr), 0);
    const auto until = Clock::now() + std::chrono::seconds(20);
    RawReply reply;
    while ((reply = rawGet(service.port(), kUserExists)).status != 200 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(reply.body, "User found.\n");
}
