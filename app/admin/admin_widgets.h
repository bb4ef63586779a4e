#pragma once

// The administrator dashboard's building blocks: its two colour schemes, themed
// surfaces, texts, icons and buttons, the progress indicator, the figure chip, the pages
// of a list tab and a scrolling list that only makes widgets for the cards in view.

#include <QAbstractScrollArea>
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "colors.h"
#include "widgets/painted_once.h"
#include "widgets/progress_indicator.h"

class QStackedWidget;

namespace fw {
class AnimationController;
}

namespace app::admin {

struct Scheme {
    bool dark = true;
    QColor primary;  // also the header's background
    QColor secondary;
    QColor error;
    QColor surface;
    QColor background;  // the page behind the cards
    QColor card;
    QColor dialog;
    QColor text;
    QColor subtleText;  // the grey of captions and labels
    QColor divider;
    QColor chip;                  // the figure chips' box
    QColor field;                 // the fill of the dialog's amount field
    QColor tabFrom, tabTo;        // the tab strip's gradient
    QColor markerFrom, markerTo;  // the selected tab's marker
    QColor chartLine;

    static const Scheme& of(bool dark);
};

// A colour taken from the scheme in force, so that a widget can follow a change of scheme.
using Paint = std::function<QColor(const Scheme&)>;
Paint fixed(QColor colour);

// Widgets that follow the scheme. applyScheme() walks a widget tree and hands the
// scheme to each of them.
class Themed {
public:
    virtual ~Themed() = default;
    virtual void applyScheme(const Scheme& scheme) = 0;
};
void applyScheme(QWidget* root, const Scheme& scheme);

// A rounded box filled with a scheme colour, optionally bordered.
class Surface : public QWidget, public Themed {
public:
    Surface(Paint fill, qreal radius, QWidget* parent = nullptr);
    void setFill(Paint fill);
    void setBorder(Paint border, qreal width = 1.0);
    void applyScheme(const Scheme& scheme) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Paint fill_, border_;
    qreal radius_, borderWidth_ = 0.0;
    QColor fillColour_, borderColour_;
    const Scheme* scheme_ = nullptr;
};

// Drawn from its picture while its look stays the same (the dashboard's text is mostly
// still while its charts and lists move).
class Text : public PaintedOnce<QLabel>, public Themed {
public:
    Text(const QString& text, int pixelSize, int weight, Paint colour, QWidget* parent = nullptr);
    void setColour(Paint colour);
    void setItalic(bool italic);
    // One line that never asks for more width than it gets: a text wider than the label
    // is drawn cut with "…" at its end (a player's name). text() keeps the whole text.
    void setElided(bool elided);
    // What the label draws at its present width.
    [[nodiscard]] QString shownText() const;
    QSize minimumSizeHint() const override;
    void applyScheme(const Scheme& scheme) override;

protected:
    QString look() const override;
    bool keepsPicture() const override;
    void paintLook(QPaintEvent* event) override;

private:
    void restyle();
    bool elided_ = false;
    Paint colour_;
    QColor current_;
    const Scheme* scheme_ = nullptr;
};

class Icon : public QLabel, public Themed {
public:
    Icon(const QString& name, int size, Paint colour, QWidget* parent = nullptr);
    void setIcon(const QString& name);
    void setColour(Paint colour);
    [[nodiscard]] QString iconName() const { return name_; }
    [[nodiscard]] QColor colour() const { return current_; }
    void applyScheme(const Scheme& scheme) override;

private:
    void restyle();
    QString name_;
    int size_;
    Paint colour_;
    QColor current_;
    const Scheme* scheme_ = nullptr;
};

// A filled button with an optional leading icon; white text on `fill`.
class FilledButton : public QPushButton, public Themed {
public:
    FilledButton(const QString& text, const QString& icon, Paint fill, QWidget* parent = nullptr);
    void setFill(Paint fill);
    void applyScheme(const Scheme& scheme) override;

private:
    void restyle();
    QString icon_;
    Paint fill_;
    const Scheme* scheme_ = nullptr;
};

// A flat button whose text is in `colour`: the dialogs' actions.
class TextButton : public QPushButton, public Themed {
public:
    TextButton(const QString& text, Paint colour, bool bold = false, QWidget* parent = nullptr);
    void setColour(Paint colour);
    void applyScheme(const Scheme& scheme) override;

private:
    void restyle();
    Paint colour_;
    bool bold_;
    const Scheme* scheme_ = nullptr;
};

// A choice chip: filled with its colour when selected, the chip grey otherwise.
class ChoiceChip : public QPushButton, public Themed {
public:
    ChoiceChip(const QString& text, QColor selectedColour, QWidget* parent = nullptr);
    void applyScheme(const Scheme& scheme) override;
    void restyle();

private:
    QColor selected_;
    const Scheme* scheme_ = nullptr;
};

// The pages' busy indicator in the scheme's primary colour. It turns only while it is
// shown.
class Spinner : public ProgressIndicator, public Themed {
public:
    explicit Spinner(int size = 40, QWidget* parent = nullptr);
    void applyScheme(const Scheme& scheme) override;
};

// A figure chip: the icon (16) in `iconColor` and the label in small grey type on one
// line, the value in bold under them, on a rounded box (radius 16) in the chip grey.
class StatChip : public Surface {
public:
    StatChip(const QString& icon, const QString& label, QColor iconColor = fw::colors::blue, QWidget* parent = nullptr);
    void setValue(const QString& value);
    void setIconColor(QColor colour);
    [[nodiscard]] QString value() const;
    [[nodiscard]] Icon* icon() const { return icon_; }
    [[nodiscard]] Text* valueLabel() const { return value_; }

private:
    Icon* icon_;
    Text* value_;
};

// A figure chip showing `value`; the request cards and the user cards make theirs with
// it and set their values as they are bound to a player.
StatChip* _buildStatChip(const QString& icon, const QString& label, const QString& value, QColor iconColor = fw::colors::blue);

// An overview figure card (radius 12): the icon (28, in the card's colour) and the
// title in grey on one line, the value large and bold under them.
class StatCard final : public Surface {
public:
    StatCard(const QColor& colour, const QString& icon, const QString& title, const QString& value, QWidget* parent = nullptr);
    void setValue(const QString& value);
    [[nodiscard]] QString value() const;
    [[nodiscard]] Text* valueLabel() const { return value_; }

private:
    Text* value_;
};

// A centred column: a large icon over a grey text (the empty lists), or a text alone
// (the error of a live query).
class Notice : public QWidget {
public:
    Notice(const QString& icon, const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    [[nodiscard]] Text* label() const { return text_; }

private:
    Text* text_;
};

// The pages of a list tab, one shown at a time: a spinner while the list is on its way
// (page 0), the error notice (1), the notice of an empty list (2), then the list (3),
// which the tab adds itself. They fill the whole `tab` and are named after `prefix`:
// "<prefix>Progress", "<prefix>Error", "<prefix>Empty".
struct ListPages {
    QStackedWidget* pages;
    Notice* error;
};
ListPages listPages(QWidget* tab, const QString& prefix, const QString& emptyIcon, const QString& emptyText);

// A vertical list of cards of known heights that keeps widgets only for the cards in
// view, so that ten thousand rows cost what a screenful costs. The rows come from the
// owner's functions; reload() after the rows or their heights changed.
class CardList : public QAbstractScrollArea, public Themed {
public:
    struct Rows {
        std::function<int()> count;
        std::function<int(int row)> height;
        std::function<QWidget*(QWidget* parent)> create;
        std::function<void(QWidget* card, int row)> bind;
    };

    explicit CardList(Rows rows, QWidget* parent = nullptr);
    void reload();
    void applyScheme(const Scheme& scheme) override;
    // The card widget showing `row`, or null when it is out of view.
    [[nodiscard]] QWidget* cardAt(int row) const;

    static constexpr int kMargin = 16;
    static constexpr int kSpacing = 12;
    static constexpr int kMaxWidth = 960;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void layoutCards(bool rebindAll);
    void updateScrollRange();

    Rows rows_;
    std::vector<int> tops_;  // tops_[i] is where row i starts; tops_[count] is the end
    std::unordered_map<int, QWidget*> shown_;
    std::vector<QWidget*> spare_;
    const Scheme* scheme_ = nullptr;
};

// The header's tab strip: the labels on a gradient, the selected one on a rounded
// gradient marker that slides to a newly selected tab.
class TabStrip final : public QWidget, public Themed {
public:
    explicit TabStrip(const QStringList& labels, QWidget* parent = nullptr);
    [[nodiscard]] int index() const { return index_; }
    void setIndex(int index);
    [[nodiscard]] QPushButton* tab(int index) const { return tabs_[static_cast<std::size_t>(index)]; }
    // Called after the selection has changed.
    std::function<void(int)> onChanged;

    void applyScheme(const Scheme& scheme) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyleTabs();
    [[nodiscard]] QRectF markerAt(int index) const;

    std::vector<QPushButton*> tabs_;
    int index_ = 0;
    int from_ = 0;
    fw::AnimationController* slide_;
    const Scheme* scheme_ = nullptr;
};

// When a card of a live list last came to show what it shows where it stands: it is
// rebound to another row when the list closes up, and moved when the list scrolls.
class CardPlacement {
public:
    // The card now shows the row `id` (a change when it showed another before).
    void showing(const std::string& id);
    // The card has moved.
    void moved();
    // Whether a press now may act on the card: only once the card has stood where it is for
    // longer than the platform's double-click interval, and only when no other card press
    // came within that interval before it. So the later presses of a double or triple click,
    // which land on whatever card the list has put under the pointer, do nothing.
    [[nodiscard]] bool takePress() const;

private:
    std::string id_;
    std::chrono::nanoseconds since_{};
};

// Connects a card's button to `action` with the row the card showed when the button
// went down (`drawn`), never the one it shows when the button comes up: a live list
// may deliver, and rebind the card to another row, in between. A press that
// `placement` refuses does nothing.
template <class Row>
void onPressedRow(QPushButton* button, const CardPlacement& placement, std::function<const Row*()> drawn,
                  std::function<void(const Row&)> action) {
    auto pressed = std::make_shared<std::optional<Row>>();
    QObject::connect(button, &QPushButton::pressed, button, [pressed, &placement, drawn = std::move(drawn)] {
        const Row* row = placement.takePress() ? drawn() : nullptr;
        *pressed = row ? std::optional<Row>(*row) : std::nullopt;
    });
    QObject::connect(button, &QPushButton::clicked, button, [pressed, action = std::move(action)] {
        std::optional<Row> row = std::exchange(*pressed, std::nullopt);
        if (row) action(*row);
    });
}

// Sets a widget's object name, so that the tests and the accessibility tree can find it.
template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace app::admin
