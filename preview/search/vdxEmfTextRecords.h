// The text-output records of an enhanced metafile, as the preview's search
// reads them from a recorded page: a pure walk over the bytes that never
// reads outside a record.
#pragma once
#include "platform/GraphicsTypes.h"

#include <QByteArrayView>
#include <QString>
#include <functional>

struct TvdxEmfTextRecord {
    // Position of the record in the metafile, counted from 0 over all records.
    int Index = 0;
    // The record's bounds (rclBounds).
    TRect Bounds;
    QString Text;
};

// Calls visit for each wide (84) and 8-bit (83) text-output record in order;
// the walk ends when visit answers false, at the end-of-file record, or at a
// record that does not fit the bytes. A text record whose string lies
// outside it is counted but not visited. Answers the records walked.
int vdxWalkEmfTextRecords(QByteArrayView emf, const std::function<bool(const TvdxEmfTextRecord &)> &visit);

// 1-based position of what in text, 0 when absent; without case
// sensitivity both are compared in upper case.
int vdxSearchTextPos(const QString &text, const QString &what, bool caseSensitive);

// Up to ten characters on each side of a match at 1-based position p of a
// search text of length n.
QString vdxMakeFoundSnippet(const QString &text, int p, int n);
