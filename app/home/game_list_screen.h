#pragma once

// The game library: a title, a row of category tabs, a featured banner for the crash
// game and a grid of the four games. Only the banner's "PLAY NOW" and the game cards do
// anything: each opens its game page. A tab of the home shell, and also a page of its own.

#include <QString>
#include <QStringList>

#include "page.h"

class QTabBar;

namespace app {

class GameListScreen final : public fw::Page {
public:
    explicit GameListScreen(QWidget* parent = nullptr);
    ~GameListScreen() override;

    using PageLink = fw::Page* (*)();

private:
    QWidget* _buildHeader();
    QWidget* _buildCategoryTabs();
    QWidget* _buildFeaturedGame();
    QWidget* _buildGameCategories();
    QWidget* _buildGameCard(QWidget* context, const QString& description, const QString& image, const QString& badge, PageLink page,
                            const QString& title);

    const QStringList _categories;
    QTabBar* _tabController = nullptr;
};

}  // namespace app
