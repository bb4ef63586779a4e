// A second process on a shared store, driven by the concurrency and listener tests.
// PATH is a file or a postgresql:// URI.
//   store_worker add PATH N          adds 1.0 to users/shared.walletBalance N times, one transaction each;
//                                    prints "added K", the additions that committed
//   store_worker stream PATH N       writes stream/d<i> for i < N, printing "ack i" after each commit
//   store_worker touch PATH COLL ID  sets COLL/ID to {"v": 1} and prints "done"
//   store_worker update PATH COLL ID JSON  updates the given keys of COLL/ID and prints "done"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "error.h"
#include "json.h"
#include "store_backend.h"
#include "transaction.h"

using namespace cloud;

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string mode = argv[1];
    try {
        auto backend = openStore(argv[2]);
        Database& db = backend->database();
        if (mode == "add") {
            const int n = std::atoi(argv[3]);
            int added = 0;
            for (int i = 0; i < n; ++i) {
                try {
                    runTransaction(db, [&](Transaction& tx) {
                        const auto s = tx.get({"users", "shared"});
                        const double balance = s.field("walletBalance") ? s.field("walletBalance")->asNumber() : 0.0;
                        tx.update({"users", "shared"}, {{"walletBalance", Value(balance + 1.0)}});
                    });
                    ++added;
                } catch (const Error& e) {
                    if (e.code() != code::kAborted) throw;  // gave up under contention: not added
                }
            }
            std::printf("added %d\n", added);
        } else if (mode == "stream") {
            const int n = std::atoi(argv[3]);
            for (int i = 0; i < n; ++i) {
                db.commit({Write::set({"stream", "d" + std::to_string(i)}, {{"i", Value(i)}})});
                std::printf("ack %d\n", i);
                std::fflush(stdout);
            }
        } else if (mode == "update" && argc >= 6) {
            db.commit({Write::update({argv[3], argv[4]}, parseJsonObject(argv[5]))});
            std::printf("done\n");
        } else if (mode == "touch" && argc >= 5) {
            db.commit({Write::set({argv[3], argv[4]}, {{"v", Value(1)}})});
            std::printf("done\n");
        } else {
            return 2;
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "%s: %s\n", e.code().c_str(), e.what());
        return 1;
    }
    return 0;
}
