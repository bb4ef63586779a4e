#include "dialog_layer.h"

#include "colors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <coroutine>

namespace fw {

// The answer to one show(): set once, then the awaiting coroutine goes on.
struct DialogLayer::Pending {
    std::optional<std::optional<QVariant>> result;
    std::coroutine_handle<> waiter;

    // QCoro copies what it awaits, so the awaiter holds the answer by pointer.
    struct Awaiter {
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return pending->result.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { pending->waiter = h; }
        std::optional<QVariant> await_resume() { return *pending->result; }
    };

    void settle(std::optional<QVariant> value) {
        if (result) return;
        result = std::move(value);
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
};

namespace {

// Room kept free around a dialog, as Material dialogs keep from the window's edges.
constexpr int insetX = 40;
constexpr int insetY = 24;

}  // namespace

// One dialog's scrim, covering the layer; its content sits centred on it.
class DialogLayer::Sheet final : public QWidget {
public:
    Sheet(DialogLayer *layer, QWidget *content) : QWidget(layer), m_layer(layer), m_content(content) {
        setFocusPolicy(Qt::StrongFocus);
        // Only the scrim is painted here, whatever style sheet the window has.
        setStyleSheet(QStringLiteral("QWidget#dialogSheet { background: transparent; }"));
        setObjectName(QStringLiteral("dialogSheet"));
        content->setParent(this);
        setGeometry(layer->rect());
    }

    void placeContent() {
        const QRect room = rect().adjusted(insetX, insetY, -insetX, -insetY);
        QSize size = m_content->sizeHint().expandedTo(m_content->minimumSize()).boundedTo(m_content->maximumSize());
        if (m_content->hasHeightForWidth()) size.setHeight(m_content->heightForWidth(std::min(size.width(), room.width())));
        size = size.boundedTo(room.size().expandedTo(QSize(0, 0)));
        QRect area(QPoint(0, 0), size);
        area.moveCenter(rect().center());
        m_content->setGeometry(area);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), DialogLayer::scrimColor());
    }

    void resizeEvent(QResizeEvent *) override { placeContent(); }

    bool event(QEvent *event) override {
        // Posted here when the content's size hint changes.
        if (event->type() == QEvent::LayoutRequest) placeContent();
        return QWidget::event(event);
    }

    void mousePressEvent(QMouseEvent *event) override {
        event->accept();  // nothing under the scrim gets it
        if (!m_content->geometry().contains(event->position().toPoint())) m_layer->dismissFromTap(m_content);
    }

private:
    DialogLayer *m_layer;
    QWidget *m_content;
};

DialogLayer::DialogLayer(QWidget *host) : QWidget(host) {
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("dialogLayer"));
    setStyleSheet(QStringLiteral("QWidget#dialogLayer { background: transparent; }"));
    setGeometry(host->rect());
    host->installEventFilter(this);
    hide();
}

DialogLayer::~DialogLayer() {
    // Whoever still waits gets "dismissed", from the event loop rather than from inside
    // this destructor.
    for (Dialog &dialog : m_dialogs) {
        auto pending = dialog.pending;
        if (auto *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [pending] { pending->settle(std::nullopt); }, Qt::QueuedConnection);
    }
}

DialogLayer *DialogLayer::find(const QWidget *widget) {
    if (!widget) return nullptr;
    QWidget *window = widget->window();
    if (auto *layer = qobject_cast<DialogLayer *>(window)) return layer;
    return window->findChild<DialogLayer *>();
}

DialogLayer *DialogLayer::of(QWidget *widget) {
    if (DialogLayer *layer = find(widget)) return layer;
    return new DialogLayer(widget->window());
}

QColor DialogLayer::scrimColor() { return colors::black54; }

QWidget *DialogLayer::current() const { return m_dialogs.empty() ? nullptr : m_dialogs.back().content; }

QCoro::Task<std::optional<QVariant>> DialogLayer::show(QWidget *content, bool dismissible) {
    // The layer may be gone when the answer comes: touch nothing of it after the await.
    // A named awaiter: g++ 12 destroys a temporary awaiter in a QCoro co_await twice.
    Pending::Awaiter awaiter{open(content, dismissible)};
    co_return co_await awaiter;
}

std::shared_ptr<DialogLayer::Pending> DialogLayer::open(QWidget *content, bool dismissible) {
    auto *sheet = new Sheet(this, content);
    auto pending = std::make_shared<Pending>();
    m_dialogs.push_back({sheet, content, dismissible, pending});
    if (QWidget *host = parentWidget()) setGeometry(host->rect());
    QWidget::show();
    raise();
    sheet->setGeometry(rect());
    sheet->placeContent();
    sheet->show();
    sheet->raise();
    content->show();
    // Keys must not go on reaching the page under the scrim.
    sheet->setFocus(Qt::PopupFocusReason);
    emit dialogOpened(content);
    return pending;
}

void DialogLayer::close(std::optional<QVariant> result) {
    if (!m_dialogs.empty()) close(m_dialogs.back().content, std::move(result));
}

void DialogLayer::close(QWidget *content, std::optional<QVariant> result) {
    const auto it = std::find_if(m_dialogs.begin(), m_dialogs.end(), [content](const Dialog &d) { return d.content == content; });
    if (it == m_dialogs.end()) return;
    const Dialog dialog = *it;
    m_dialogs.erase(it);
    dialog.sheet->hide();
    dialog.sheet->deleteLater();
    if (m_dialogs.empty())
        hide();
    else
        m_dialogs.back().sheet->setFocus(Qt::PopupFocusReason);
    emit dialogClosed(content);
    dialog.pending->settle(std::move(result));
}

void DialogLayer::dismissFromTap(QWidget *content) {
    const auto it = std::find_if(m_dialogs.begin(), m_dialogs.end(), [content](const Dialog &d) { return d.content == content; });
    if (it != m_dialogs.end() && it->dismissible) close(content, std::nullopt);
}

void DialogLayer::handleBackRequest() {
    if (!m_dialogs.empty() && m_dialogs.back().dismissible) close(std::nullopt);
}

bool DialogLayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        for (const Dialog &dialog : m_dialogs) dialog.sheet->setGeometry(rect());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace fw
