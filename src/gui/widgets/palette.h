#pragma once
// The interface's colours and font families, shared by the main window and its dialogs.

#include <QColor>
#include <QStringList>

namespace kestrova::gui {

inline const QColor colorWindow{0xF7, 0xF8, 0xFA};   // main window background
inline const QColor colorPanel{0xFF, 0xFF, 0xFF};    // toolbar, panels, footer
inline const QColor colorInk{0x1F, 0x25, 0x2F};      // headings and log text
inline const QColor colorMuted{0x63, 0x6E, 0x7D};    // secondary labels
inline const QColor colorAccent{0x25, 0x63, 0xEB};   // neutral status
inline const QColor colorSuccess{0x1A, 0x7F, 0x56};  // success status
inline const QColor colorWarning{0xCA, 0x8A, 0x04};  // warning status
inline const QColor colorDanger{0xDC, 0x26, 0x26};   // error status
inline const QColor colorLogBackground{0xFB, 0xFC, 0xFE};

// Without an explicit simplified-Chinese family, Linux draws Chinese with Japanese glyphs.
inline const QStringList interfaceFontFamilies{QStringLiteral("Microsoft YaHei UI"),
                                               QStringLiteral("Noto Sans CJK SC")};

}  // namespace kestrova::gui
