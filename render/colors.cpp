#include "render/colors.h"

#include <QGuiApplication>

namespace ql {

QPalette::ColorRole systemColorRole(int number)
{
    switch (number) {
    case 0:  return QPalette::Button;          // scroll bar
    case 1:  return QPalette::Dark;            // desktop
    case 2:  return QPalette::Highlight;       // active caption
    case 3:  return QPalette::Mid;             // inactive caption
    case 4:  return QPalette::Window;          // menu
    case 5:  return QPalette::Base;            // window
    case 6:  return QPalette::Shadow;          // window frame
    case 7:  return QPalette::WindowText;      // menu text
    case 8:  return QPalette::Text;            // window text
    case 9:  return QPalette::HighlightedText; // caption text
    case 10: return QPalette::Window;          // active border
    case 11: return QPalette::Window;          // inactive border
    case 12: return QPalette::Dark;            // application work space
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;          // button face
    case 16: return QPalette::Dark;            // button shadow
    case 17: return QPalette::PlaceholderText; // grey text
    case 18: return QPalette::ButtonText;
    case 19: return QPalette::WindowText;      // inactive caption text
    case 20: return QPalette::Light;           // button highlight
    case 21: return QPalette::Shadow;          // 3-D dark shadow
    case 22: return QPalette::Midlight;        // 3-D light
    case 23: return QPalette::ToolTipText;     // info text
    case 24: return QPalette::ToolTipBase;     // info background
    case 26: return QPalette::Link;            // hot light
    case 27: return QPalette::Highlight;       // gradient active caption
    case 28: return QPalette::Mid;             // gradient inactive caption
    case 29: return QPalette::Highlight;       // menu highlight
    case 30: return QPalette::Window;          // menu bar
    default: return QPalette::NoRole;
    }
}

QColor colorFromStored(std::uint32_t value)
{
    return colorFromStored(value, QGuiApplication::palette());
}

QColor colorFromStored(std::uint32_t value, const QPalette& palette)
{
    if (value == kColorNone)
        return QColor(Qt::transparent);
    if (value == kColorDefault)
        return palette.color(QPalette::Base);
    if (value & kSystemColorFlag) {
        const QPalette::ColorRole role = systemColorRole(static_cast<int>(value & 0xFFu));
        // Only 0x800000NN names a system colour; other bits set there are not a known form.
        if ((value & 0x7FFFFF00u) != 0 || role == QPalette::NoRole)
            return palette.color(QPalette::WindowText);
        return palette.color(role);
    }
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

std::uint32_t colorToStored(const QColor& color)
{
    if (!color.isValid())
        return 0;
    const QColor c = color.toRgb();
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8)
        | (static_cast<std::uint32_t>(c.blue()) << 16);
}

} // namespace ql
