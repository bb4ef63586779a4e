#pragma once

// The shell's Home tab: the welcome box with the balance, the four game cards, the
// player's own figures and a fixed list of top players, in one vertical scroll view
// under a title bar that carries the picture slider. It shows the record it was given
// and reads nothing itself.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/user_model.h"

class QScrollArea;

namespace app {

class HomeTitleBar;

class HomeScreenContent final : public QWidget {
public:
    explicit HomeScreenContent(std::optional<UserModel> userData, QWidget* parent = nullptr);
    ~HomeScreenContent() override;

    const std::optional<UserModel> userData;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _buildWelcomeSection(const std::optional<UserModel>& user);
    // Null when there is no record: the section is left out.
    QWidget* _buildPlayerStats(const std::optional<UserModel>& user);
    QWidget* _buildGameButtons(QWidget* context);
    QWidget* _buildGameButton(const QString& title, const QString& image, const QString& description, const QString& badge,
                              std::function<void()> onTap);
    QWidget* _buildStatCard(const QString& label, const QString& value, const QString& icon, const QColor& color);
    QWidget* _buildLeaderboardSection();
    QWidget* _buildLeaderboardItem(int rank, const QString& name, const QString& amount, const QColor& rankColor);

    void placeTitleBar();

    QScrollArea* scroll_;
    HomeTitleBar* titleBar_;
};

}  // namespace app
