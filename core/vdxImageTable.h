// What each image of the shared image lists shows: one table per list from
// index to icon (a name of the installed icon theme, or "vd:NAME" for one of
// the program's own SVG icons in core/res/icons) and to its meaning, the
// windows and buttons that show it. Indices no window uses stay empty.
#pragma once
#include <span>

enum class TvdxImageListKind { MainButtons, Objects, PreviewButtons, Wizard };

struct TvdxImageTableEntry {
    int index;
    const char *icon;
    const char *meaning;
};

// The entries of a list, by ascending index.
std::span<const TvdxImageTableEntry> vdxImageTable(TvdxImageListKind kind);
// The entry of an index, or nullptr when no window uses it.
const TvdxImageTableEntry *vdxImageTableEntry(TvdxImageListKind kind, int index);
// How many images the list holds at first (entries beyond the table are empty).
int vdxImageListSize(TvdxImageListKind kind);
// The tile size at 96 pixels per inch (16, or 32 for the wizard images).
int vdxImageTileSize(TvdxImageListKind kind);
