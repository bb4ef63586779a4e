#pragma once

// The home shell's help tab: answers to frequent questions, the rules of the four games
// with playing tips, and the ways to reach support. Administrators also see a box of
// administrator tools.

#include <QCoro/QCoroTask>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "auth_client.h"

class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace app {

class HelpPage final : public QWidget {
public:
    explicit HelpPage(QWidget* parent = nullptr);
    ~HelpPage() override;

    // A mailto link (RFC 6068) to `address` with the subject and body as query fields.
    // Everything but letters, digits and - . _ ~ is percent-encoded as UTF-8 (the address
    // keeps its @), so no text can add fields or change where the mail goes.
    static QString mailtoLink(const QString& address, const QString& subject, const QString& body);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _checkUserRole();
    QCoro::Task<> _sendEmail();
    void _showCustomSnackBar(const QString& message, bool isError = false);

    QWidget* _buildSupportHeader();
    QWidget* _buildTabSection();
    QWidget* _buildFAQsTab();
    QWidget* _buildFaqItem(const QString& question, const QString& answer, const QString& icon);
    QWidget* _buildGameRulesTab();
    QWidget* _buildGameRuleCard(const QString& title, const QString& rule, const QString& promise, const QColor& colour,
                                const QString& icon);
    QWidget* _buildGameTipsSection(const QString& title, const QColor& colour);
    QWidget* _buildTipItem(const QString& tip, const QColor& colour);
    QWidget* _buildSupportTab();
    QWidget* _buildSupportButton(const QString& label, const QString& icon, const QColor& colour, std::function<void()> action);
    QWidget* _buildSupportTopicCard(const QString& title, const QString& description, const QString& icon, const QColor& colour);
    QWidget* _buildAdminSupportSection();
    QWidget* _buildAdminActionButton(const QString& label, const QString& icon, std::function<void()> action);
    QWidget* _buildLoadingView();

    // Shows the state: loading or the page, the administrator box.
    void refresh();

    std::optional<clients::User> _signedInUser;
    bool _isAdmin = false;
    bool _isLoading = true;
    QTabBar* _tabController = nullptr;

    bool sending_ = false;
    int faqCount_ = 0;  // names the entries faq1 to faq5
    QStackedWidget* body_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* adminSection_ = nullptr;
    QWidget* emailButton_ = nullptr;
    QWidget* emailSupportButton_ = nullptr;
};

}  // namespace app
