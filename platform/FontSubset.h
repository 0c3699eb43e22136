// Subsets of fonts with PostScript (CFF) outlines for embedding; TrueType
// outlines are subset by the PDF export itself.
#pragma once
#include "platform/CffCidFont.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The outlines of a face with a CFF table, as a CID-keyed bare CFF table in
// which each CID of Cids draws its glyph (an index of the face). Empty,
// with Error set, when the face has no CFF table or subsetting fails.
QByteArray SubsetCffFont(const QString &fontFile, int faceIndex, const QList<CffCidGlyph> &cids,
                         QString *error = nullptr);
