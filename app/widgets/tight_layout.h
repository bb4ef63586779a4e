#pragma once

// The layout most of the pages' pieces start with: a box on a widget whose items touch
// its edges, spaced as the piece asks (or as the style does, with no spacing given).

#include <QWidget>

#include <utility>

namespace app {

template <class Layout, class... Args>
Layout* tightLayout(int spacing, Args&&... args) {
    auto* layout = new Layout(std::forward<Args>(args)...);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0) layout->setSpacing(spacing);
    return layout;
}

}  // namespace app
