#include "games/colour/color_prediction_round.h"

#include <QDateTime>

#include <cstdio>

#include "app_log.h"
#include "games/colour/color_prediction.h"
#include "models/wallet_balance.h"
#include "random.h"

namespace app::color {
namespace {

constexpr double kPayoutMultiplier = 2.0;  // a match pays twice the stake, gross

}  // namespace

QCoro::Task<> takeStake(std::shared_ptr<ColorRound> round) {
    const Stake stake{round->stake, kPayoutMultiplier * round->stake, false};
    DocumentVersions versions;
    round->user.walletBalance = co_await takeStoredStake(round->user.userId, stake, &versions);
    round->user.listsVersion = versionAfterOwnWrite(round->user.listsVersion, versions);
    round->stage = ColorRound::Stage::staked;
    if (round->pageGone) co_await drawAndBook(round);
}

QCoro::Task<Outcome> drawAndBook(std::shared_ptr<ColorRound> round) {
    round->stage = ColorRound::Stage::booking;
    const auto& options = ColorPredictionGameScreen::options();
    Outcome o;
    o.drawn = fw::Random::instance().nextInt(static_cast<int>(options.size()));
    o.won = round->pick && *round->pick == options[static_cast<std::size_t>(o.drawn)].color;
    UserModel& record = round->user;
    if (o.won) o.payout = kPayoutMultiplier * round->stake;
    o.entry = GameHistory::createNewEntry(std::to_string(QDateTime::currentMSecsSinceEpoch()), "Color Prediction", o.won,
                                          record.gameHistory, round->stake, o.payout);
    // A win's payout and its entry are stored together, or neither is.
    try {
        co_await record.appendToHistory(o.entry, o.payout);
        o.entry = record.gameHistory.back();
    } catch (const std::exception& e) {
        if (o.won) {
            qCWarning(app::lcApp, "Error updating balance: %s", e.what());
            o.creditFailed = true;
        }
        qCWarning(app::lcApp, "Error updating game history: %s", e.what());
    }
    o.user = std::move(record);
    co_return o;
}

}  // namespace app::color
