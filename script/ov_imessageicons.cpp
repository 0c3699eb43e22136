// Message boxes take their pictures from the icon theme, like every other
// window. Installed here, with the scripts' own message boxes, rather than
// with the theme in core: drawing an icon needs Qt Svg, which programs that
// show no box (the SVG tools) then never load.
#include "core/vdIconTheme.h"
#include "platform/UiProvider.h"

namespace {

const bool kMessageIconsInstalled = [] {
    vdSetMessageIcons([](const QString &name, int pixels) { return vdRenderIcon(name, 32, pixels); });
    return true;
}();

} // namespace
