#pragma once

// Text that comes from a player (a name, an address, a UPI ID), made safe to set among
// the app's own words: wrapped in a Unicode bidirectional isolate, so that direction
// controls inside it cannot reorder what stands around it ("Welcome, …!" stays in
// order whatever the name holds), nor can the text around it reorder the name.

#include <QString>

namespace app {

// `text` between FIRST STRONG ISOLATE (U+2068) and POP DIRECTIONAL ISOLATE (U+2069). The
// embeddings, overrides and isolates that the text opens and leaves open are closed
// inside it, and a closing control that would end something outside the text is
// dropped. Everything else is kept as it is.
QString isolated(const QString& text);

// `text` with the embeddings, overrides and isolates it leaves open closed at its end;
// for a text cut short (an elided label), so that what follows it keeps its order.
QString closedBidi(const QString& text);

}  // namespace app
