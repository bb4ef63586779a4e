#pragma once

class QScrollArea;

namespace app {

// A vertical scroll area without frame or background of its own, over a page's
// painted backdrop, with a thin light scroll bar.
QScrollArea* transparentScrollArea();

}  // namespace app
