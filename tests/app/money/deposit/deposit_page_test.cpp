// The deposit page: which amounts it refuses, what a request writes (and replaces), the
// quick amounts, the busy button, and the failures it reports.

#include "app_test.h"
#include "money/deposit/deposit_page.h"
#include "widgets/busy_button.h"

using app::QRCodeScreen;
using cloud::Map;
using cloud::Value;

namespace {

// Fixture: each test drives the deposit page's amount field, quick-amount chips and submit button,
// then reads the outcome back from the player's document in the "users" collection.
class QrCodeTest : public AppTest {
protected:
    app::UserModel player;

    // Creates the player before the page is shown, so the page starts with a signed-in player
    // whose document exists; tests that need a page underneath call createPlayer and show
    // themselves instead.
    QRCodeScreen* open() {
        player = createPlayer();
        return show(new QRCodeScreen);
    }
    QLineEdit* field() { return find<QLineEdit>("amountField"); }
    app::BusyButton* submit() { return find<app::BusyButton>("submitButton"); }
    QPushButton* chip(const char* name) { return find<QPushButton>(name); }

    // Types the amount, presses the button and waits for the page's answer.
    QString send(const QString& amount, bool typeIt = true) {
        // Clearing old bars is needed because the wait below ends on a non-empty message bar; a
        // bar left from the previous send would end it at once.
        clearBars();
        if (typeIt) type(field(), amount);
        click(submit());
        // Waiting for the button as well as the text means the request has finished and the button
        // has left its busy state before the caller inspects anything.
        settleUntil([&] { return !messageBarText().isEmpty() && submit()->isEnabled(); });
        return messageBarText();
    }
    // Gives nullopt when the field is absent, so a missing field can be told apart from one
    // holding 0.
    std::optional<Value> stored(const char* key) {
        const auto doc = storedDoc("users", player.userId);
        const Value* v = doc.field(key);
        return v ? std::optional<Value>(*v) : std::nullopt;
    }
    // Writes the given fields to the player's document and runs the task to completion before
    // returning.
    void setStored(Map data) { runTask(clients::Database::instance().collection("users").doc(player.userId).update(std::move(data))); }
};

TEST_F(QrCodeTest, RefusesWhatIsNotAPositiveNumberAndWritesNothing) {
    open();
    const std::pair<const char*, const char*> cases[] = {
        {"", "Amount field cannot be empty"},         {"   ", "Amount field cannot be empty"},
        {"0", "Please enter a valid amount"},         {"-10", "Please enter a valid amount"},
        {"abc", "Please enter a valid amount"},       {"1,000", "Please enter a valid amount"},
        {"nan", "Please enter a valid amount"},       {"NaN", "Please enter a valid amount"},
        {"inf", "Please enter a valid amount"},       {"infinity", "Please enter a valid amount"},
        {"-Infinity", "Please enter a valid amount"}, {"1e400", "Please enter a valid amount"},  // beyond a double: infinity
        {"0x10", "Please enter a valid amount"},      {"12abc", "Please enter a valid amount"},
    };
    // Each case must keep its text in the field; the text is printed on failure to name the case.
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(send(text), message) << '"' << text << '"';
        EXPECT_EQ(field()->text(), text) << "a refused amount stays in the field";
    }
    // After all fourteen refusals the field must still exist and read 0, so none of them wrote a
    // request.
    const auto request = stored("depositRequest");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->asNumber(), 0.0);
}

TEST_F(QrCodeTest, SendsTheTrimmedAmountAsADoubleAndClearsTheField) {
    open();
    // "  250  " must be trimmed to 250.0, and 50 is accepted though below the shown minimum, so
    // the only bound enforced is that the amount is positive.
    const std::pair<const char*, double> cases[] = {{"  250  ", 250.0}, {"50", 50.0}, {"99.5", 99.5}};  // 50 is below the shown minimum
    for (const auto& [text, amount] : cases) {
        EXPECT_EQ(send(text), "Deposit request submitted successfully! 🎮") << text;
        const auto request = stored("depositRequest");
        ASSERT_TRUE(request);
        // The stored value must be a double even for whole amounts such as 250 and 50.
        EXPECT_TRUE(request->isDouble());
        EXPECT_EQ(request->asDouble(), amount);
        EXPECT_EQ(field()->text(), "");
    }
    // The bar left after the last success carries the success styling: green, check icon,
    // floating, three seconds.
    const auto bar = fw::MessageBarHost::of(window.get())->current()->options();
    EXPECT_EQ(bar.background, fw::colors::greenAccent700);
    EXPECT_EQ(bar.icon, "check_circle");
    EXPECT_TRUE(bar.floating);
    EXPECT_EQ(bar.duration, std::chrono::seconds(3));
}

TEST_F(QrCodeTest, ASecondRequestReplacesThePendingOneAndLeavesTheBalance) {
    open();
    // With a balance of 40, sending 500 then 200 must leave the request at 200, not 700, and the
    // balance at 40.
    setStored({{"walletBalance", Value(40.0)}});
    send("500");
    send("200");
    EXPECT_EQ(stored("depositRequest")->asNumber(), 200.0);
    EXPECT_EQ(stored("walletBalance")->asNumber(), 40.0);
}

TEST_F(QrCodeTest, QuickAmountsFillTheFieldUntilThePlayerTypes) {
    open();
    click(chip("quickAmount1000"));
    EXPECT_EQ(field()->text(), "1000");
    EXPECT_TRUE(chip("quickAmount1000")->isChecked());
    EXPECT_FALSE(chip("quickAmount500")->isChecked());

    // Backspace turns "1000" into "100"; any edit by the player unchecks the chip.
    QTest::keyClick(field(), Qt::Key_Backspace);  // the player's own edit
    EXPECT_EQ(field()->text(), "100");
    EXPECT_FALSE(chip("quickAmount1000")->isChecked());

    click(chip("quickAmount500"));
    // A repeat tap must not toggle the chip off.
    click(chip("quickAmount500"));  // a second tap keeps it selected
    EXPECT_TRUE(chip("quickAmount500")->isChecked());
    // Submits the chip-filled "500" without typing; success clears the field and unchecks the
    // chip.
    EXPECT_EQ(send({}, false), "Deposit request submitted successfully! 🎮");
    EXPECT_EQ(stored("depositRequest")->asNumber(), 500.0);
    EXPECT_EQ(field()->text(), "");
    EXPECT_FALSE(chip("quickAmount500")->isChecked());
}

TEST_F(QrCodeTest, TheButtonIsBusyWhileTheRequestRuns) {
    open();
    type(field(), "300");
    // The checks below run before settling, while the request is still in flight.
    click(submit());
    EXPECT_FALSE(submit()->isEnabled());
    EXPECT_TRUE(submit()->spinner()->isVisible());
    EXPECT_EQ(submit()->text(), "");
    // A second submit here must not write twice; the final value is still the single 300.
    click(submit());  // ignored while busy
    settleUntil([&] { return submit()->isEnabled(); });
    EXPECT_EQ(submit()->text(), "ADD FUNDS NOW");
    EXPECT_FALSE(submit()->spinner()->isVisible());
    EXPECT_EQ(stored("depositRequest")->asNumber(), 300.0);
}

TEST_F(QrCodeTest, ReportsAMissingPlayerOrDocumentWithItsPrefix) {
    open();
    // The document is removed while the player stays signed in, so the missing-document failure is
    // reached before the signed-out one; neither failure recreates the document or clears the
    // field.
    runTask(clients::Database::instance().collection("users").doc(player.userId).remove());
    EXPECT_EQ(send("100"), "Failed to submit deposit request: Exception: User data not found.");
    EXPECT_FALSE(storedDoc("users", player.userId).exists);
    EXPECT_EQ(field()->text(), "100");

    signOut();
    EXPECT_EQ(send("100"), "Failed to submit deposit request: Exception: User not logged in.");
    const auto bar = fw::MessageBarHost::of(window.get())->current()->options();
    EXPECT_EQ(bar.background, fw::colors::redAccent);
    EXPECT_EQ(bar.icon, "error");
}

TEST_F(QrCodeTest, ARequestStillLandsWhenThePageClosesFirst) {
    player = createPlayer();
    show(new fw::Page);
    show(new QRCodeScreen);
    type(field(), "750");
    click(submit());
    // The page is popped while its request runs; the write must still land, and settle(200) gives
    // any late bar time to appear, which none should.
    navigator->pop();
    settleUntil([&] {
        const auto v = stored("depositRequest");
        return v && v->asNumber() == 750.0;
    });
    settle(200);
    EXPECT_EQ(stored("depositRequest")->asNumber(), 750.0);
    EXPECT_EQ(messageBarText(), "");
}

TEST_F(QrCodeTest, TheBackArrowClosesThePage) {
    player = createPlayer();
    auto* below = show(new fw::Page);
    show(new QRCodeScreen);
    click(find<QAbstractButton>("backButton"));
    // 400 ms lets the pop transition finish before the top page is checked.
    time->advance(std::chrono::milliseconds(400));
    EXPECT_EQ(navigator->top(), below);
}

}  // namespace
