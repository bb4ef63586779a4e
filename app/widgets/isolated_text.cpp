#include "widgets/isolated_text.h"

#include <vector>

namespace app {
namespace {

constexpr char16_t kLre = 0x202A, kRle = 0x202B, kPdf = 0x202C, kLro = 0x202D, kRlo = 0x202E;
constexpr char16_t kLri = 0x2066, kRli = 0x2067, kFsi = 0x2068, kPdi = 0x2069;

bool opensEmbedding(char16_t c) { return c == kLre || c == kRle || c == kLro || c == kRlo; }
bool opensIsolate(char16_t c) { return c == kLri || c == kRli || c == kFsi; }

// Walks `text` as the bidirectional algorithm pairs its controls: a PDF closes the
// innermost embedding or override opened since the last open isolate, a PDI the
// innermost open isolate and whatever was opened inside it. Appends the text to `out`
// without the PDIs that match nothing (inside our isolate they would close it), then
// closes what is left open, innermost first.
void appendClosed(const QString& text, QString& out) {
    std::vector<bool> open;  // true: an isolate, false: an embedding or override
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (opensEmbedding(c)) {
            open.push_back(false);
        } else if (opensIsolate(c)) {
            open.push_back(true);
        } else if (c == kPdf) {
            if (!open.empty() && !open.back()) open.pop_back();
        } else if (c == kPdi) {
            bool matched = false;
            for (bool isolate : open) matched = matched || isolate;
            if (!matched) continue;
            while (!open.back()) open.pop_back();
            open.pop_back();
        }
        out += qc;
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) out += QChar(*it ? kPdi : kPdf);
}

}  // namespace

QString isolated(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QChar(kFsi);
    appendClosed(text, out);
    out += QChar(kPdi);
    return out;
}

QString closedBidi(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    appendClosed(text, out);
    return out;
}

}  // namespace app
