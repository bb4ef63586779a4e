// The engine with a small test module: loading, the entry and its arguments,
// channels, and the first frame.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <map>

#include "engine.h"
#include "engine_view.h"
#include "error.h"
#include "messenger.h"
#include "temp_dir.h"
#include "wait.h"
#include "view_controller.h"

namespace {

// Assets and ICU data are given as relative names, so the folder-resolution test can check them.
// entryPoint keeps its default, which the refusal messages report as 'main'.
engine::EngineProject projectFor(const std::string& module, std::vector<std::string> args = {}) {
    engine::EngineProject p;
    p.assetsPath = "assets";
    p.icuDataPath = "icudtl.dat";
    p.modulePath = module;
    p.entryArguments = std::move(args);
    return p;
}

// The three refusals are told apart by their messages: a missing file, a module without the
// default entry, and a named entry the test module lacks. `why` is reused, so each check reads the
// latest message.
TEST(Engine, RefusesAMissingModuleOrOneWithoutEntry) {
    std::string why;
    EXPECT_FALSE(engine::Engine::create(projectFor("/nonexistent/app.so"), &why));
    EXPECT_NE(why.find("missing"), std::string::npos) << why;
    EXPECT_FALSE(engine::Engine::create(projectFor(NO_ENTRY_MODULE), &why));
    EXPECT_NE(why.find("has no entry 'main'"), std::string::npos) << why;
    auto p = projectFor(TEST_MODULE);
    p.entryPoint = "no_such_entry";
    EXPECT_FALSE(engine::Engine::create(p, &why));
    EXPECT_NE(why.find("no_such_entry"), std::string::npos) << why;
}

// Passes only the module's file name, with its folder as the base. Creation succeeding shows the
// module was found through that base, and the "assets" name resolves under the same folder.
TEST(Engine, ResolvesRelativePathsAgainstTheProgramFolder) {
    std::string why;
    const std::filesystem::path module(TEST_MODULE);
    auto e = engine::Engine::create(projectFor(module.filename().string()), &why, module.parent_path());
    ASSERT_TRUE(e) << why;
    EXPECT_EQ(e->assetsFolder(), module.parent_path() / "assets");
}

// Keeps each value the module reports on "test/report" under its report name; a repeated name
// replaces the earlier value.
struct Reports {
    std::map<std::string, cloud::Value> got;
    void attach(engine::Messenger& m) {
        m.setMethodHandler("test/report", [this](const std::string& what, const cloud::Value& v, engine::MethodResult r) {
            got[what] = v;
            r.success();
        });
        // "test/echo" answers with the value it was sent, so the module's map comes back through
        // the channel unchanged.
        m.setMethodHandler("test/echo", [](const std::string&, const cloud::Value& v, engine::MethodResult r) { r.success(v); });
    }
};

// The empty third argument must survive as an element. The module sends three reports (arguments,
// echoed, unhandled), so waiting for three means all have arrived.
TEST(Engine, RunsTheEntryWithItsArgumentsAndCarriesMessages) {
    auto c = engine::ViewController::create(320, 200, projectFor(TEST_MODULE, {"a", "b", ""}));
    ASSERT_TRUE(c);
    Reports reports;
    reports.attach(c->engine()->messenger());  // registered before the entry runs, as a host's plug-ins are
    // The entry has not run right after creation, so handlers attached now are in place before the
    // module's first call.
    EXPECT_FALSE(c->engine()->entryHasRun());
    ASSERT_TRUE(waitUntil([&] { return reports.got.size() == 3; }));

    EXPECT_EQ(reports.got["arguments"], cloud::Value(cloud::Array{cloud::Value("a"), cloud::Value("b"), cloud::Value("")}));
    const auto& echoed = reports.got["echoed"];
    // The module sent n = 42 and x = 0.5; each must keep its kind, integer or double, after the
    // round trip.
    EXPECT_TRUE(echoed.asMap().find("n")->isInteger());  // copies keep their types
    EXPECT_TRUE(echoed.asMap().find("x")->isDouble());
    // The module reports true here when its call to the unhandled "test/nobody" got a
    // NotImplemented reply.
    EXPECT_EQ(reports.got["unhandled"], cloud::Value(true));
    EXPECT_NE(c->view()->content(), nullptr);
}

// The callback is set before any frame. The first frame must come while the view is still hidden,
// and a forced redraw afterwards must not call it again.
TEST(Engine, TheFirstFrameIsDrawnWhileTheViewIsHidden) {
    auto c = engine::ViewController::create(320, 200, projectFor(TEST_MODULE));
    ASSERT_TRUE(c);
    int frames = 0;
    c->engine()->setNextFrameCallback([&] { ++frames; });
    ASSERT_TRUE(waitUntil([&] { return frames == 1; }));
    EXPECT_FALSE(c->view()->isVisible());
    EXPECT_NE(c->view()->content(), nullptr);  // the frame waited for the module's content
    c->forceRedraw();
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 1);  // the callback runs once
}

TEST(Messenger, RepliesErrorsAndDroppedContexts) {
    engine::Messenger m;
    // For "silent" the handler returns without answering, and the reply then carries kInternal
    // once the handler's MethodResult goes away.
    m.setMethodHandler("c", [](const std::string& method, const cloud::Value&, engine::MethodResult r) {
        if (method == "fail") r.error("not-found", "nothing there");
        if (method == "throw") throw cloud::Error("aborted", "changed");
        // "silent" never answers: the last copy going answers for it.
    });
    QObject context;
    std::map<std::string, engine::Reply> replies;
    for (const char* method : {"fail", "throw", "silent"})
        m.invoke("c", method, {}, &context, [&, method](engine::Reply r) { replies[method] = r; });
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 3; }));
    EXPECT_EQ(replies["fail"].code, "not-found");
    EXPECT_EQ(replies["fail"].message, "nothing there");
    EXPECT_EQ(replies["throw"].code, "aborted");
    EXPECT_EQ(replies["silent"].code, cloud::code::kInternal);

    // A reply whose context was deleted must be dropped. The later call on a live context gives
    // the event loop time to deliver the first reply if it were going to.
    bool called = false;
    auto* page = new QObject;
    m.invoke("c", "fail", {}, page, [&](engine::Reply) { called = true; });
    delete page;
    bool later = false;
    m.invoke("c", "fail", {}, &context, [&](engine::Reply) { later = true; });
    ASSERT_TRUE(waitUntil([&] { return later; }));
    EXPECT_FALSE(called);
}

TEST(Messenger, StreamsDeliverUntilCancelled) {
    engine::Messenger m;
    std::optional<engine::EventSink> sink;
    std::uint64_t cancelled = 0;
    // The listen function keeps the sink and sends 1 at once; returning nullopt means no error
    // reply. The second function receives the id of the subscription being cancelled.
    m.setStreamHandler("s", {[&](const cloud::Value&, engine::EventSink s) -> std::optional<engine::Reply> {
                                 sink = s;
                                 s.event(cloud::Value(1));
                                 return std::nullopt;
                             },
                             [&](std::uint64_t id) { cancelled = id; }});
    QObject context;
    std::vector<cloud::Value> events;
    // Only the event callback is given; the error and done slots stay empty.
    auto sub = m.listen("s", {}, &context, {[&](const cloud::Value& v) { events.push_back(v); }, {}, {}});
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
    sink->event(cloud::Value(2));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    // Event 3 is sent through the kept sink after cancel(). The stream's cancel function must get
    // the sink's id, and processing pending events would reveal any late third delivery.
    sub.cancel();
    sink->event(cloud::Value(3));
    ASSERT_TRUE(waitUntil([&] { return cancelled == sink->id(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(events.size(), 2u);

    std::string error;
    // Listening on a channel with no stream handler reports "not-implemented" to the error
    // callback.
    auto none = m.listen("nobody", {}, &context, {{}, [&](const std::string& code, const std::string&) { error = code; }, {}});
    ASSERT_TRUE(waitUntil([&] { return !error.empty(); }));
    EXPECT_EQ(error, "not-implemented");
}

}  // namespace
