#include "textcontrol/system_colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>

namespace Versolin {

namespace {

// The classic system colour indices 0..24 and the palette role closest to each.
constexpr std::array<QPalette::ColorRole, 25> kSystemRoles = {
    QPalette::Mid,             // scroll bar
    QPalette::Window,          // desktop
    QPalette::Highlight,       // active caption
    QPalette::Mid,             // inactive caption
    QPalette::Window,          // menu
    QPalette::Base,            // window background
    QPalette::Shadow,          // window frame
    QPalette::WindowText,      // menu text
    QPalette::Text,            // window text
    QPalette::HighlightedText, // caption text
    QPalette::Window,          // active border
    QPalette::Window,          // inactive border
    QPalette::Dark,            // application workspace
    QPalette::Highlight,       // highlight
    QPalette::HighlightedText, // highlighted text
    QPalette::Button,          // button face
    QPalette::Dark,            // button shadow
    QPalette::PlaceholderText, // grey text
    QPalette::ButtonText,      // button text
    QPalette::WindowText,      // inactive caption text
    QPalette::Light,           // button highlight
    QPalette::Shadow,          // dark 3D shadow
    QPalette::Midlight,        // light 3D
    QPalette::ToolTipText,     // tooltip text
    QPalette::ToolTipBase,     // tooltip background
};

} // namespace

std::optional<QColor> ResolveColor(Color value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    if (bits <= 0xFFFFFFu)
        return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
    if ((bits & 0xFFFFFF00u) == 0x80000000u && (bits & 0xFFu) < kSystemRoles.size())
        return QGuiApplication::palette().color(QPalette::Active, kSystemRoles[bits & 0xFFu]);
    return std::nullopt;
}

} // namespace Versolin
