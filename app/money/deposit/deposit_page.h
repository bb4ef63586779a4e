#pragma once

// The deposit page: the UPI QR picture to pay with, then the amount paid, sent as the
// player's pending deposit request for an administrator to approve.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include "page.h"

class QLineEdit;
class QPushButton;

namespace app {

class BusyButton;

class QRCodeScreen final : public fw::Page {
public:
    QRCodeScreen();
    ~QRCodeScreen() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // "ADD FUNDS NOW": checks the field, then sends the amount.
    void onSubmitPressed();
    void onQuickAmountTapped(const QString& label);
    QCoro::Task<> _submitDepositRequest(double amount);
    void _showCustomSnackBar(const QString& message, bool isError);

    QWidget* buildTitleBar();
    QWidget* _buildHeader();
    QWidget* _buildQRCodeCard();
    QWidget* _buildAmountInputSection();
    QWidget* _buildQuickAmountSelector();
    QWidget* _buildSubmitButton();
    QWidget* _buildDepositInfo();
    static QWidget* _buildInfoItem(const QString& label, const QString& value);

    // Shows the selection and the busy state.
    void refresh();

    QLineEdit* _amountController = nullptr;
    QString _selectedAmount;
    bool _isLoading = false;
    const QStringList _quickAmounts{"₹100", "₹500", "₹1000", "₹2000"};

    QList<QPushButton*> chips_;
    BusyButton* submitButton_ = nullptr;
};

}  // namespace app
