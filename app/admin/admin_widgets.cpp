/*
 * Provides the dashboard's themed widgets. Two fixed colour schemes are built once, and Paint
 * callbacks map a scheme to a colour. Each widget stores its scheme pointer and recomputes its
 * colours in applyScheme, and the free applyScheme pushes a scheme down a whole widget tree; until
 * that happens, widgets use the dark scheme. The file also holds CardList, which positions only
 * the row cards overlapping its viewport and recycles the rest, and TabStrip, which slides a
 * gradient marker between tabs. CardPlacement decides, from the system double-click interval and a
 * press time shared by all lists, whether a press on a moving card counts.
 */
#include "admin/admin_widgets.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleHints>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "animation_controller.h"
#include "clock.h"
#include "colors.h"
#include "curve.h"
#include "icons.h"
#include "widgets/css.h"
#include "widgets/paint_helpers.h"
#include "widgets/plain_label.h"
#include "widgets/tight_layout.h"

namespace app::admin {
namespace {

using namespace std::chrono_literals;
namespace c = fw::colors;

// The dashboard writes its style-sheet colours as "#aarrggbb".
constexpr CssForm kCss = CssForm::hexArgb;

// The dark flag is read by restyles to pick the disabled colours and the scroll-bar handle colour.
Scheme makeDark() {
    Scheme s;
    s.dark = true;
    s.primary = c::purpleAccent;
    s.secondary = c::greenAccent;
    s.error = QColor(0xCF, 0x66, 0x79);
    s.surface = QColor(0x12, 0x12, 0x12);
    s.background = c::grey900;
    s.card = c::grey850;
    s.dialog = c::grey850;
    s.text = c::white;
    s.subtleText = c::grey;
    s.divider = c::white12;
    s.chip = c::grey800;
    s.field = c::grey800;
    s.tabFrom = c::purpleAccent;
    s.tabTo = c::blueAccent;
    s.markerFrom = c::greenAccent;
    s.markerTo = c::tealAccent;
    s.chartLine = c::greenAccent;
    return s;
}

Scheme makeLight() {
    Scheme s;
    s.dark = false;
    s.primary = c::deepPurple;
    s.secondary = c::green;
    s.error = QColor(0xB0, 0x00, 0x20);
    s.surface = c::white;
    s.background = c::grey100;
    s.card = c::white;
    s.dialog = c::white;
    s.text = c::black87;
    s.subtleText = c::grey600;
    s.divider = c::black12;
    s.chip = c::grey200;
    s.field = c::grey100;
    s.tabFrom = c::deepPurple;
    s.tabTo = c::blue;
    s.markerFrom = c::green;
    s.markerTo = c::teal;
    s.chartLine = c::green;
    return s;
}

// A widget that has not yet received a scheme falls back to the dark one, which matches the
// dashboard's default of dark mode.
const Scheme& current(const Scheme* scheme) { return scheme ? *scheme : Scheme::of(true); }

}  // namespace

// Both schemes are function-local statics, built once on the first call and alive until exit. That
// is what makes it possible for widgets to keep plain pointers to them in scheme_.
const Scheme& Scheme::of(bool dark) {
    static const Scheme darkScheme = makeDark();
    static const Scheme lightScheme = makeLight();
    return dark ? darkScheme : lightScheme;
}

// The colour is captured by value and ignores the scheme, for white header text or a fixed icon
// colour.
Paint fixed(QColor colour) {
    return [colour](const Scheme&) { return colour; };
}

// findChildren searches recursively, so every descendant is reached, not just direct children.
// Widgets that are not Themed are skipped.
void applyScheme(QWidget* root, const Scheme& scheme) {
    if (auto* themed = dynamic_cast<Themed*>(root)) themed->applyScheme(scheme);
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* themed = dynamic_cast<Themed*>(child)) themed->applyScheme(scheme);
}

// ---- Surface ----

Surface::Surface(Paint fill, qreal radius, QWidget* parent) : QWidget(parent), fill_(std::move(fill)), radius_(radius) {
    // The border stays empty until setBorder is called.
    fillColour_ = fill_(current(nullptr));
}

void Surface::setFill(Paint fill) {
    fill_ = std::move(fill);
    fillColour_ = fill_(current(scheme_));
    update();
}

void Surface::setBorder(Paint border, qreal width) {
    border_ = std::move(border);
    borderWidth_ = width;
    // Clearing the border with an empty Paint leaves an invalid colour, which paintEvent never
    // uses because it checks border_ first.
    borderColour_ = border_ ? border_(current(scheme_)) : QColor();
    update();
}

void Surface::applyScheme(const Scheme& scheme) {
    scheme_ = &scheme;
    fillColour_ = fill_(scheme);
    if (border_) borderColour_ = border_(scheme);
    update();
}

void Surface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The cards lie under the dashboard's moving parts: each look is filled once.
    const QString key = QStringLiteral("admin-surface|%1|%2|%3|%4|%5")
                            .arg(fillColour_.rgba())
                            .arg(border_ ? borderColour_.rgba() : 0)
                            .arg(border_ ? borderWidth_ : 0.0)
                            .arg(radius_)
                            .arg(bool(border_));
    p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) {
                    q.setRenderHint(QPainter::Antialiasing);
                    // Half the border width is inset, so the stroke stays inside the widget. For
                    // example, a 2-pixel border is drawn on a rectangle inset by 1 on each side.
                    const qreal inset = border_ ? borderWidth_ / 2 : 0.0;
                    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
                    q.setPen(border_ ? QPen(borderColour_, borderWidth_) : Qt::NoPen);
                    q.setBrush(fillColour_);
                    q.drawRoundedRect(box, radius_, radius_);
                }));
}

// ---- Text ----

Text::Text(const QString& text, int pixelSize, int weight, Paint colour, QWidget* parent)
    : PaintedOnce<QLabel>(text, parent), colour_(std::move(colour)) {
    setFont(paint::font(pixelSize, weight));
    // Plain text, so any markup characters in the data are shown literally.
    setTextFormat(Qt::PlainText);
    restyle();
}

void Text::setColour(Paint colour) {
    colour_ = std::move(colour);
    restyle();
}

void Text::setItalic(bool italic) {
    QFont f = font();
    f.setItalic(italic);
    setFont(f);
}

// The Ignored horizontal policy, together with the zero minimum width in minimumSizeHint, lets a
// layout narrow the label below its text width; the text is then cut to fit.
void Text::setElided(bool elided) {
    elided_ = elided;
    if (elided) {
        setWordWrap(false);
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    }
    updateGeometry();
    update();
}

QString Text::shownText() const { return elided_ ? elidedLine(*this) : text(); }

QSize Text::minimumSizeHint() const {
    const QSize hint = QLabel::minimumSizeHint();
    return elided_ ? QSize(0, hint.height()) : hint;
}

// The elided flag is part of the look, so an elided label and a full one with otherwise equal
// looks produce different keys.
QString Text::look() const { return QString::number(elided_) + labelLook(*this); }

bool Text::keepsPicture() const { return labelKeepsPicture(*this); }

void Text::paintLook(QPaintEvent* event) {
    if (!elided_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    // An elided label is drawn through the style with the shortened line in place of the full
    // text.
    style()->drawItemText(&p, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

void Text::applyScheme(const Scheme& scheme) {
    scheme_ = &scheme;
    restyle();
}

void Text::restyle() {
    const QColor next = colour_(current(scheme_));
    // The style sheet is only replaced when the colour actually changes. The empty-sheet check
    // makes sure the first call always sets it.
    if (next == current_ && !styleSheet().isEmpty()) return;
    current_ = next;
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(css(next, kCss)));
}

// ---- Icon ----

Icon::Icon(const QString& name, int size, Paint colour, QWidget* parent)
    : QLabel(parent), name_(name), size_(size), colour_(std::move(colour)) {
    restyle();
}

void Icon::setIcon(const QString& name) {
    // Setting the same name again does nothing, so no icon is re-rendered.
    if (name == name_) return;
    name_ = name;
    restyle();
}

void Icon::setColour(Paint colour) {
    colour_ = std::move(colour);
    restyle();
}

void Icon::applyScheme(const Scheme& scheme) {
    scheme_ = &scheme;
    restyle();
}

void Icon::restyle() {
    current_ = colour_(current(scheme_));
    fw::Icons::apply(this, name_, size_, current_);
}

// ---- Buttons ----

FilledButton::FilledButton(const QString& text, const QString& icon, Paint fill, QWidget* parent)
    : QPushButton(text, parent), icon_(icon), fill_(std::move(fill)) {
    setCursor(Qt::PointingHandCursor);
    setFont(paint::font(14, QFont::Medium));
    setMinimumHeight(40);
    // The icon is always white at 18 pixels, whatever the scheme, because it sits on the coloured
    // fill.
    if (!icon_.isEmpty()) {
        setIcon(fw::Icons::icon(icon_, 18, c::white));
        setIconSize(QSize(18, 18));
    }
    restyle();
}

void FilledButton::setFill(Paint fill) {
    fill_ = std::move(fill);
    restyle();
}

void FilledButton::applyScheme(const Scheme& scheme) {
    scheme_ = &scheme;
    restyle();
}

void FilledButton::restyle() {
    const Scheme& s = current(scheme_);
    const QColor fill = fill_(s);
    const QColor disabled = s.dark ? c::white12 : c::black12;
    const QColor disabledText = s.dark ? c::white38 : c::black38;
    // Hover is 10% lighter and pressed is 15% darker than the fill. The disabled colours follow
    // the scheme's darkness.
    setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 8px 14px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { background: %4; color: %5; }")
            .arg(css(fill, kCss), css(fill.lighter(110), kCss), css(fill.darker(115), kCss), css(disabled, kCss), css(disabledText, kCss)));
}

TextButton::TextButton(const QString& text, Paint colour, bool bold, QWidget* parent)
    : QPushButton(text, parent), colour_(std::move(colour)), bold_(bold) {
    setCursor(Qt::PointingHandCursor);
    setFont(paint::font(14, bold_ ? QFont::Bold : QFont::Medium));
    setMinimumHeight(36);
    restyle();
}

void TextButton::setColour(Paint colour) {
    colour_ = std::move(colour);
    restyle();
}

void TextButton::applyScheme(const Scheme& scheme) {
    scheme_ = &scheme;
    restyle();
}

void TextButton::restyle() {
    const QColor colour = colour_(current(scheme_));
    QColor hover = colour;
    // An alpha of 31 out of 255 gives the hover background a faint tint of the text colour, about
    // 12%.
    hover.setAlpha(31);
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: 6px; padding: 8px 12px; }"
                                 "QPushButton:hover { background: %2; }")
                      .arg(css(colour, kCss), css(hover, kCss)));
}

ChoiceChip::ChoiceChip(const QString& text, QColor selectedColour, QWidget* parent) : QPushButton(text, parent), selected_(selectedColour) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(paint::font(14, QFont::Medium));
    setMinimumHeight(36);
    // Every check-state change restyles, so the checked chip takes the selected colour and white
    // text.
    connect(this, &QPushButton::toggled, this, [this] { restyle(); });
    restyle();
}

void ChoiceChip::applyScheme(const Scheme& scheme) {
    scheme_ = &scheme;
    restyle();
}

void ChoiceChip::restyle() {
    const Scheme& s = current(scheme_);
    const QColor fill = isChecked() ? selected_ : s.chip;
    const QColor text = isChecked() ? c::white : s.text;
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px; padding: 6px 16px; }")
                      .arg(css(fill, kCss), css(text, kCss)));
}

// ---- Spinner ----

namespace {

// A stroke of a tenth of the size (3 at the least), the arc a whole stroke in from the edge.
ProgressIndicator::Look spinnerLook(int size) {
    // For size 44, the stroke is 4.4 and the margin 2.2. For size 20, the stroke is held at 3 and
    // the margin is 1.5.
    const double stroke = std::max(3.0, size / 10.0);
    return {.diameter = size,
            .stroke = stroke,
            .colour = Scheme::of(true).primary,
            .motion = progress::swingLap,
            .margin = stroke / 2.0,
            .translucent = false,
            .lap = 1400ms};
}

}  // namespace

Spinner::Spinner(int size, QWidget* parent) : ProgressIndicator(spinnerLook(size), parent) {}

// Only the colour follows the scheme; size and motion stay as built.
void Spinner::applyScheme(const Scheme& scheme) { setColour(scheme.primary); }

// ---- StatChip ----

StatChip::StatChip(const QString& icon, const QString& label, QColor iconColor, QWidget* parent)
    : Surface([](const Scheme& s) { return s.chip; }, 16, parent) {
    // A row with the icon and label sits over a bold value line. The value starts empty until
    // setValue is called.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    icon_ = new Icon(icon, 16, fixed(iconColor));
    top->addWidget(icon_);
    top->addWidget(new Text(label, 12, QFont::Normal, [](const Scheme& s) { return s.subtleText; }));
    top->addStretch();
    column->addLayout(top);
    value_ = new Text(QString(), 14, QFont::Bold, [](const Scheme& s) { return s.text; });
    column->addWidget(value_);
}

void StatChip::setValue(const QString& value) { value_->setText(value); }

// The new colour is fixed, so later scheme changes do not alter it.
void StatChip::setIconColor(QColor colour) { icon_->setColour(fixed(colour)); }

QString StatChip::value() const { return value_->text(); }

StatChip* _buildStatChip(const QString& icon, const QString& label, const QString& value, QColor iconColor) {
    auto* chip = new StatChip(icon, label, iconColor);
    chip->setValue(value);
    return chip;
}

// ---- StatCard ----

StatCard::StatCard(const QColor& colour, const QString& icon, const QString& title, const QString& value, QWidget* parent)
    : Surface([](const Scheme& s) { return s.card; }, 12, parent) {
    // The value text is larger than the title; setValue replaces only that text.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new Icon(icon, 28, fixed(colour)));
    top->addWidget(new Text(title, 14, QFont::Medium, [](const Scheme& s) { return s.subtleText; }), 1);
    column->addLayout(top);
    value_ = new Text(value, 28, QFont::Bold, [](const Scheme& s) { return s.text; });
    column->addWidget(value_);
}

void StatCard::setValue(const QString& value) { value_->setText(value); }

QString StatCard::value() const { return value_->text(); }

// ---- Notice ----

ListPages listPages(QWidget* tab, const QString& prefix, const QString& emptyIcon, const QString& emptyText) {
    // The three pages are, in order: 0 the waiting spinner, 1 the error notice and 2 the empty
    // notice. The caller switches between them by index and writes the failure text into the
    // returned error notice.
    auto* layout = tightLayout<QVBoxLayout>(-1, tab);
    auto* pages = new QStackedWidget;
    layout->addWidget(pages);

    auto* waiting = new QWidget;
    auto* waitingLayout = new QVBoxLayout(waiting);
    auto* spinner = new Spinner;
    spinner->setObjectName(prefix + "Progress");
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    pages->addWidget(waiting);

    auto* error = new Notice(QString(), QString());
    error->setObjectName(prefix + "Error");
    pages->addWidget(error);

    auto* empty = new Notice(emptyIcon, emptyText);
    empty->setObjectName(prefix + "Empty");
    pages->addWidget(empty);
    return {pages, error};
}

Notice::Notice(const QString& icon, const QString& text, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->addStretch();
    // An error notice (no icon) shows plain 14-pixel scheme-coloured text. An empty notice adds an
    // 80-pixel grey mark and 18-pixel grey text.
    if (!icon.isEmpty()) {
        auto* mark = new Icon(icon, 80, fixed(c::grey));
        column->addWidget(mark, 0, Qt::AlignHCenter);
        column->addSpacing(16);
    }
    text_ = new Text(text, icon.isEmpty() ? 14 : 18, QFont::Normal,
                     icon.isEmpty() ? Paint([](const Scheme& s) { return s.text; }) : fixed(c::grey));
    text_->setAlignment(Qt::AlignCenter);
    if (icon.isEmpty()) {
        // An error's text may be long: it wraps within the page's whole width, which is
        // what its height is measured for.
        text_->setWordWrap(true);
        column->addWidget(text_);
    } else {
        // The empty list's few words stay on one line, whole.
        column->addWidget(text_, 0, Qt::AlignHCenter);
    }
    column->addStretch();
}

void Notice::setText(const QString& text) { text_->setText(text); }

// ---- CardList ----

CardList::CardList(Rows rows, QWidget* parent) : QAbstractScrollArea(parent), rows_(std::move(rows)) {
    // No horizontal bar and no autofill, so the cards sit straight on the dashboard's own
    // background.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
}

// Its cards are children and get the scheme with the rest of the tree; the
// list keeps it for the cards it makes later.
void CardList::applyScheme(const Scheme& scheme) { scheme_ = &scheme; }

void CardList::reload() {
    // tops_ holds n+1 entries: entry i is row i's top in content coordinates and the last entry is
    // the total height. For example, rows of heights 100 and 80 give tops kMargin,
    // kMargin+100+kSpacing and 2*kMargin+180+kSpacing. An empty list has a total of 0.
    const int n = std::max(0, rows_.count());
    tops_.assign(static_cast<std::size_t>(n) + 1, 0);
    int y = kMargin;
    for (int i = 0; i < n; ++i) {
        tops_[static_cast<std::size_t>(i)] = y;
        y += rows_.height(i) + kSpacing;
    }
    tops_[static_cast<std::size_t>(n)] = n > 0 ? y - kSpacing + kMargin : 0;
    updateScrollRange();
    // Every shown card is rebound because the rows behind the same indices may have changed.
    layoutCards(true);
}

QWidget* CardList::cardAt(int row) const {
    const auto it = shown_.find(row);
    return it == shown_.end() ? nullptr : it->second;
}

void CardList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutCards(false);
}

void CardList::scrollContentsBy(int, int) { layoutCards(false); }

void CardList::updateScrollRange() {
    const int total = tops_.empty() ? 0 : tops_.back();
    const int view = viewport()->height();
    verticalScrollBar()->setPageStep(view);
    // The range ends where the last content pixel meets the viewport's bottom. Content shorter
    // than the view gives a range of 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, total - view));
}

void CardList::layoutCards(bool rebindAll) {
    const int n = tops_.empty() ? 0 : static_cast<int>(tops_.size()) - 1;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // Cards are at most kMaxWidth wide and centred in the viewport.
    const int width = std::min(kMaxWidth, viewport()->width() - 2 * kMargin);
    const int left = (viewport()->width() - width) / 2;

    // The rows that overlap the view: from the last row starting at or above its top.
    int first = 0, last = -1;
    if (n > 0) {
        // The search leaves out the total-height entry. For example, with tops 8, 120 and 210 and
        // a scroll position of 150, the upper bound is 210 at index 2, so the first row is 1.
        const auto it = std::upper_bound(tops_.begin(), tops_.end() - 1, top);
        first = std::max(0, static_cast<int>(it - tops_.begin()) - 1);
        last = first;
        while (last + 1 < n && tops_[static_cast<std::size_t>(last + 1)] < bottom) ++last;
    }

    // Cards that left the view go back to the spares.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it->first < first || it->first > last) {
            it->second->hide();
            // The object name is cleared so that a parked card cannot be found under the row name
            // it last carried.
            it->second->setObjectName(QString());
            spare_.push_back(it->second);
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        QWidget* card = cardAt(row);
        const bool fresh = card == nullptr;
        if (fresh) {
            if (spare_.empty()) {
                card = rows_.create(viewport());
                // Cards created after the tree was themed get the stored scheme here. Spares
                // already carry theirs.
                if (scheme_) admin::applyScheme(card, *scheme_);
            } else {
                card = spare_.back();
                spare_.pop_back();
            }
            shown_[row] = card;
        }
        // While scrolling, a card that stays in view keeps its binding. Only newly placed cards,
        // or all cards after a reload, are bound again.
        if (fresh || rebindAll) rows_.bind(card, row);
        // The geometry is in viewport coordinates, so the scroll offset is subtracted from the
        // row's content top.
        card->setGeometry(left, tops_[static_cast<std::size_t>(row)] - top, std::max(0, width), rows_.height(row));
        card->show();
    }
}

// ---- TabStrip ----

TabStrip::TabStrip(const QStringList& labels, QWidget* parent) : QWidget(parent), slide_(new fw::AnimationController(250ms, this)) {
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* tab = new StillPushButton(labels[i]);
        tab->setFlat(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setFont(paint::font(14, QFont::DemiBold));
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(tab, &QPushButton::clicked, this, [this, i] { setIndex(i); });
        row->addWidget(tab, 1);
        tabs_.push_back(tab);
    }
    // Starting at 1.0 draws the marker at rest on the current tab.
    slide_->setValue(1.0);
    connect(slide_, &fw::AnimationController::valueChanged, this, [this] { update(); });
    restyleTabs();
}

void TabStrip::setIndex(int index) {
    // Clicking the selected tab, or passing an out-of-range index, changes nothing and fires no
    // callback.
    if (index == index_ || index < 0 || index >= static_cast<int>(tabs_.size())) return;
    from_ = index_;
    index_ = index;
    // This starts the slide, whose eased value paintEvent uses to move the marker from the old
    // tab's rectangle to the new one.
    slide_->forward(0.0);
    restyleTabs();
    if (onChanged) onChanged(index_);
}

void TabStrip::applyScheme(const Scheme& scheme) {
    scheme_ = &scheme;
    update();
}

void TabStrip::restyleTabs() {
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        const bool selected = static_cast<int>(i) == index_;
        // The tab text is white or 70% white in both schemes, because it always lies on the
        // gradient.
        tabs_[i]->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1; }")
                                    .arg(css(selected ? c::white : c::white70, kCss)));
    }
}

// The marker is the tab's geometry inset by 6 pixels on each side.
QRectF TabStrip::markerAt(int index) const { return QRectF(tabs_[static_cast<std::size_t>(index)]->geometry()).adjusted(6, 6, -6, -6); }

void TabStrip::paintEvent(QPaintEvent*) {
    const Scheme& s = current(scheme_);
    QPainter p(this);
    // The strip's gradient across the window is drawn once per scheme and width.
    const QString key = QStringLiteral("tab-strip|%1|%2").arg(s.tabFrom.rgba()).arg(s.tabTo.rgba());
    p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) {
                    QLinearGradient strip(0, 0, width(), 0);
                    strip.setColorAt(0, s.tabFrom);
                    strip.setColorAt(1, s.tabTo);
                    q.fillRect(rect(), strip);
                }));
    if (tabs_.empty()) return;
    p.setRenderHint(QPainter::Antialiasing);
    const double t = fw::Curve::easeInOut().transform(slide_->value());
    const QRectF a = markerAt(from_), b = markerAt(index_);
    // Left and width are interpolated. For example, with a at left 8, b at left 200 and t at 0.5,
    // the marker's left is 104. The top and height are taken from b, since the tabs share one row.
    const QRectF marker(a.left() + (b.left() - a.left()) * t, b.top(), a.width() + (b.width() - a.width()) * t, b.height());
    QLinearGradient fill(marker.topLeft(), marker.topRight());
    fill.setColorAt(0, s.markerFrom);
    fill.setColorAt(1, s.markerTo);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(marker, 8, 8);
}

// ---- presses on the cards of a live list ----

namespace {

std::chrono::nanoseconds clockNow() { return fw::Clock::instance().now(); }

// The last press on any card of the dashboard's lists: the presses of one double or triple
// click follow each other within the interval, wherever the list has moved meanwhile.
std::optional<std::chrono::nanoseconds>& lastCardPress() {
    static std::optional<std::chrono::nanoseconds> last;
    return last;
}

}  // namespace

// Only a change of shown row restarts the still time; rebinding the same id does not.
void CardPlacement::showing(const std::string& id) {
    if (id == id_) return;
    id_ = id;
    moved();
}

void CardPlacement::moved() { since_ = clockNow(); }

// The press is always recorded, even when refused, so the later presses of a double click are
// refused too. For example, with a 400 ms interval, a press counts only if the card has stood
// still for more than 400 ms and no card anywhere was pressed in the previous 400 ms. The method
// is const but updates the shared last-press time.
bool CardPlacement::takePress() const {
    const std::chrono::nanoseconds now = clockNow();
    const std::chrono::milliseconds interval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const std::optional<std::chrono::nanoseconds> last = std::exchange(lastCardPress(), now);
    const bool stood = now - since_ > interval;
    const bool firstOfItsClick = !last || now - *last > interval;
    return stood && firstOfItsClick;
}

}  // namespace app::admin
