// Toolbar buttons sized to their images: the image size plus 7 pixels each
// way, set again whenever the density changes.
#pragma once

class QToolBar;

void vdxSetToolbarButtonSize(QToolBar *toolbar);
