#pragma once

// The crash game's two panels about other players: ACTIVE BETS (open rounds in
// "active_games", topped up with invented players, then the player's own row) and
// TODAY'S WINNERS (the day's best multiplier per player from "game_history", topped up
// with invented winners). Invented rows look exactly like real ones.

#include <QColor>
#include <QFrame>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace fw {
class Random;
}

namespace app::aviator {

struct ActivePlayer {
    QString name;
    double multiplier = 0.0;  // 0 or less shows a red dot
    QString userId;
    friend bool operator==(const ActivePlayer&, const ActivePlayer&) = default;
};

struct TopWinner {
    QString name;
    double multiplier = 0.0;
    QString avatar;  // kept, not shown
    QColor medalColor;
    friend bool operator==(const TopWinner&, const TopWinner&) = default;
};

inline constexpr int kActiveBetsLimit = 5;
inline constexpr int kPanelMinimum = 3;

// "User" and the first 4 characters of the uid: how a player without a display name shows.
QString userLabel(const std::string& uid);
// Appends invented players (multiplier 1.0 to below 4.0) until there are three rows.
void topUpPlayers(std::vector<ActivePlayer>& rows, fw::Random& random);
// The rows shown after a failed load: Rahul, Priya and Amit.
std::vector<ActivePlayer> fallbackPlayers(fw::Random& random);
// Vikram 7.5, Neha 6.8 and Raj 5.2: the winners before the first load.
std::vector<TopWinner> builtInWinners();
// Appends invented winners (multiplier 5.0 to below 8.0) until there are three.
void topUpWinners(std::vector<TopWinner>& winners, fw::Random& random);
// Gold, silver, bronze, then grey.
QColor medalColor(int position);

// The day's best multiplier per player, in the order the query gave them: a later, higher
// win replaces the player's entry where it first appeared.
class WinnerTally {
public:
    // Whether this win raises the player's best (and so needs the player's name).
    [[nodiscard]] bool improves(const std::string& userId, double multiplier) const;
    void record(const std::string& userId, TopWinner winner);
    // Highest first (ties keep their order), at most three.
    [[nodiscard]] std::vector<TopWinner> ranked() const;

private:
    std::vector<std::pair<std::string, TopWinner>> entries_;
};

// ACTIVE BETS: a heading, one row per player and the row "You", 120 wide.
class ActiveBetsPanel final : public QFrame {
public:
    explicit ActiveBetsPanel(QWidget* parent = nullptr);
    void setPlayers(const std::vector<ActivePlayer>& players);
    // The multiplier of the row "You" (0 or less: the red dot).
    void setYou(double multiplier);

    static QString multiplierText(double multiplier);

protected:
    bool event(QEvent* event) override;

private:
    QWidget* _buildPlayerListItem(const QString& name, double multiplier);

    QVBoxLayout* rows_;
    std::vector<QWidget*> playerRows_;
    std::vector<ActivePlayer> players_;
    QLabel* youValue_ = nullptr;
    std::optional<double> you_;
};

// TODAY'S WINNERS: a heading and a row of cards, each 28 % of the page's width.
class WinnersPanel final : public QWidget {
public:
    explicit WinnersPanel(QWidget* parent = nullptr);
    void setWinners(const std::vector<TopWinner>& winners);
    void setPageWidth(double width);

private:
    QWidget* _buildLeaderboardItem(const QString& name, const QColor& medalColor, double multiplier);

    QHBoxLayout* cards_;
    std::vector<QWidget*> cardWidgets_;
    std::vector<TopWinner> winners_;
    double pageWidth_ = 0.0;
};

}  // namespace app::aviator
