/*
 * Tests the layer that stacks dialogs over a window. show() returns a task that completes with the
 * value passed to close(), or with an empty optional when the dialog is dismissed. The fixture's
 * layer is a child of the shown window, so the window owns it unless a test deletes it first.
 */
#include "dialog_layer.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Answer = std::optional<std::optional<QVariant>>;  // outer: has the dialog answered yet

// Starts awaiting the dialog at once. `answer` is written only when the dialog task completes,
// which the tests observe right after close() or a tap.
QCoro::Task<> await(QCoro::Task<std::optional<QVariant>> dialog, Answer &answer) { answer = co_await dialog; }

QWidget *content(QSize size = QSize(200, 100)) {
    auto *w = new QWidget;
    w->setFixedSize(size);
    return w;
}

class DialogLayerTest : public ::testing::Test {
protected:
    QWidget window;
    fw::DialogLayer *layer = new fw::DialogLayer(&window);

    void SetUp() override {
        window.resize(600, 400);
        window.show();
    }
};

// The dialog content is centred on the window while open, and the answer stays unset until the
// button's click calls close(true).
TEST_F(DialogLayerTest, ShowCompletesWithTheResultGivenToClose) {
    Answer answer;
    auto *box = content();
    auto *exit = new QPushButton(QStringLiteral("Exit"), box);
    QObject::connect(exit, &QPushButton::clicked, [this] { layer->close(QVariant(true)); });
    await(layer->show(box), answer);
    EXPECT_TRUE(layer->isOpen());
    EXPECT_EQ(box->geometry().center(), window.rect().center());
    EXPECT_FALSE(answer.has_value());

    QTest::mouseClick(exit, Qt::LeftButton);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, QVariant(true));
    EXPECT_FALSE(layer->isOpen());
    EXPECT_FALSE(layer->isVisible());  // lets input through again
}

// Taps land on the sheet that holds the dialog. A tap on the dialog itself keeps it open; a tap
// beside it dismisses only a dismissible dialog, giving an empty answer. The fixed dialog ignores
// both the tap and the back request.
TEST_F(DialogLayerTest, ATapBesideADismissibleDialogAnswersNothing) {
    Answer dismissible, fixed;
    auto *first = content();
    await(layer->show(first, true), dismissible);
    QWidget *sheet = first->parentWidget();
    QTest::mouseClick(sheet, Qt::LeftButton, {}, first->geometry().center());  // on the dialog: stays
    EXPECT_FALSE(dismissible.has_value());
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(dismissible.has_value());
    EXPECT_FALSE(dismissible->has_value());

    auto *second = content();
    await(layer->show(second, false), fixed);
    QTest::mouseClick(second->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    layer->handleBackRequest();
    EXPECT_FALSE(fixed.has_value());
    EXPECT_TRUE(layer->isOpen());
    layer->close();  // answered while `fixed` is still there to take the answer
    EXPECT_TRUE(fixed.has_value());
}

// Only the top dialog closes and answers. The one below becomes current again and keeps waiting
// until the next close.
TEST_F(DialogLayerTest, DialogsStackAndCloseFromTheTop) {
    Answer lower, upper;
    auto *a = content();
    auto *b = content(QSize(100, 50));
    await(layer->show(a), lower);
    await(layer->show(b), upper);
    EXPECT_EQ(layer->count(), 2);
    EXPECT_EQ(layer->current(), b);
    layer->close(QVariant(2));
    EXPECT_EQ(upper->value(), QVariant(2));
    EXPECT_FALSE(lower.has_value());
    EXPECT_EQ(layer->current(), a);
    layer->close();
    EXPECT_TRUE(lower.has_value());
}

// Deleting the layer does not answer inside the deletion. The empty answer arrives on the next
// event-loop pass.
TEST_F(DialogLayerTest, ALayerThatGoesAwayDismissesWhatItShowed) {
    Answer answer;
    await(layer->show(content()), answer);
    delete layer;
    EXPECT_FALSE(answer.has_value());
    QCoreApplication::processEvents();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

// of() returns the layer already placed on the widget's window. find() returns null where there is
// none, and of() then creates one parented to that widget.
TEST_F(DialogLayerTest, OfFindsTheWindowsLayer) {
    QWidget child(&window);
    EXPECT_EQ(fw::DialogLayer::of(&child), layer);
    QWidget other;
    EXPECT_EQ(fw::DialogLayer::find(&other), nullptr);
    fw::DialogLayer *made = fw::DialogLayer::of(&other);
    EXPECT_EQ(made->parentWidget(), &other);
}

}  // namespace
