#pragma once

#include <QCoro/QCoroTask>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace fw {

// In-window modal dialogs: a layer over its host widget (the navigator or the main window)
// that dims everything under it and holds the dialog's content centred. Dialogs opened
// from a dialog stack up, each with its own scrim. The layer lets input through while no
// dialog is open.
class DialogLayer final : public QWidget {
    Q_OBJECT
public:
    explicit DialogLayer(QWidget *host);
    ~DialogLayer() override;

    // The layer in `widget`'s window, or null.
    static DialogLayer *find(const QWidget *widget);
    // The layer in `widget`'s window, made over the whole window when there is none yet.
    static DialogLayer *of(QWidget *widget);

    // Shows `content` (the layer takes it over and deletes it when the dialog closes) and
    // completes with the result given to close(), or with nullopt when the dialog was
    // dismissed: a tap beside it (only when `dismissible`), a back request (likewise), or
    // the layer going away. Await it through the page's LifeGuard.
    QCoro::Task<std::optional<QVariant>> show(QWidget *content, bool dismissible = true);
    // Closes the topmost dialog.
    void close(std::optional<QVariant> result = std::nullopt);
    // Closes the dialog showing `content`; nothing when it is not open.
    void close(QWidget *content, std::optional<QVariant> result = std::nullopt);

    bool isOpen() const { return !m_dialogs.empty(); }
    int count() const { return static_cast<int>(m_dialogs.size()); }
    // The topmost dialog's content, or null.
    QWidget *current() const;

    // Dismisses the topmost dialog when it is dismissible; called by the navigator.
    void handleBackRequest();

    // Black at 54 %.
    static QColor scrimColor();

signals:
    void dialogOpened(QWidget *content);
    void dialogClosed(QWidget *content);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Sheet;
    struct Pending;
    struct Dialog {
        Sheet *sheet;
        QWidget *content;
        bool dismissible;
        std::shared_ptr<Pending> pending;
    };

    std::shared_ptr<Pending> open(QWidget *content, bool dismissible);
    void dismissFromTap(QWidget *content);

    std::vector<Dialog> m_dialogs;
};

}  // namespace fw
