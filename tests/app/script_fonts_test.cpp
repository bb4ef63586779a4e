// Names in Indic scripts and in Chinese, Japanese or Korean are drawn with real glyphs,
// never with the missing-glyph box, in the app's text fonts.

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "app_test.h"
#include "widgets/paint_helpers.h"

namespace {

// The glyphs a label would draw `text` with: glyph 0 of a font is its missing-glyph box.
int missingGlyphs(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int missing = 0, drawn = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes()) {
            ++drawn;
            if (glyph == 0) ++missing;
        }
    }
    return drawn == 0 ? -1 : missing;
}

class ScriptFontsTest : public AppTest {};

TEST_F(ScriptFontsTest, NamesInOtherScriptsAreDrawnWithRealGlyphs) {
    const struct {
        const char* script;
        const char* name;
    } names[] = {
        {"Devanagari", "अनन्या शर्मा"}, {"Bengali", "সৌরভ"},   {"Tamil", "கார்த்திக்"},   {"Telugu", "శ్రీనివాస్"},  {"Gujarati", "હેતલ"},
        {"Gurmukhi", "ਗੁਰਪ੍ਰੀਤ"},       {"Chinese", "王小明"}, {"Japanese", "さくら"}, {"Korean", "김민준"},
    };
    for (const QFont& font : {app::paint::font(16, QFont::Normal), app::paint::font(24, QFont::Bold)}) {
        for (const auto& n : names) {
            EXPECT_EQ(missingGlyphs(QString::fromUtf8(n.name), font), 0) << n.script << " in " << font.family().toStdString();
        }
    }
}

}  // namespace
