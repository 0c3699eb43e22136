// What is left of a text printed in parts, page after page. A page lays out
// only the start of the rest, enough for the lines its box takes; the rest
// stays where it is in the text the parts are cut from, never copied.
#pragma once
#include <QString>

struct TvdxMemoPart {
    // The text the parts are cut from.
    QString source;
    // Where what is left of source begins.
    qsizetype pos = 0;
    // Laid-out text that comes before source[pos]: the lines the last page
    // looked at but did not take.
    QString head;
    // The rest of source reads as a laid-out text does: every line followed
    // by CR LF, an empty one written as a blank.
    bool laidOut = false;
    // How much of source the next page looks at first.
    qsizetype window = 0;
    // The last character of source at or above U+0590 (where shaping and
    // right-to-left reading begin); -1 for none, -2 not looked for yet.
    qsizetype lastComplex = -2;
};
