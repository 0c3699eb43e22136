// Typed views of the records whose variable parts a plain structure cannot
// describe: text with its advances, pattern brushes with their bits, the
// bitmap of a record as a BMP file, the header and the end record. Each
// view reads the bytes of one TEnhMetaObj and never past them.
#pragma once
#include "export/pdf/emf/vdxEMFAbstractExport.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>

// The record's bitmap as the bytes of a BMP file: a 14-byte file header
// ("BM", size nSize - offBmi + 14, bits at 14 + offBits - offBmi), then the
// record from offBmi to its end. Empty when the offsets lie outside it.
QByteArray DibAsBmpFile(const TEnhMetaObj &r, uint32_t offBmi, uint32_t offBits);

class TEMRExtTextOutWObj {
public:
    explicit TEMRExtTextOutWObj(const TEnhMetaObj &r) : FR(r) {}
    uint32_t iGraphicsMode() const { return FR.U32(24); }
    QPoint ptlReference() const { return QPoint(FR.I32(36), FR.I32(40)); }
    uint32_t nChars() const { return FR.U32(44); }
    uint32_t offString() const { return FR.U32(48); }
    uint32_t fOptions() const { return FR.U32(52); }
    QRect rcl() const; // left, top, right, bottom as stored (QRect from corners)
    uint32_t offDx() const { return FR.U32(72); }
    bool IsOption(uint32_t o) const { return (fOptions() & o) == o; }
    // The advances; with ETO_PDY the first of each pair.
    QList<int32_t> OutputDx() const;
    // The second of each pair with ETO_PDY; empty without it.
    QList<int32_t> OutputDy() const;
    // Sum of the advances that are not negative.
    int64_t TextLength() const;
    // The characters (GlyphIndexes: the units are glyph indices of the face,
    // turned into characters; "?" where none has that glyph), reversed unit
    // by unit when IsRTL.
    QString OutputString(const QString &fontName, bool isRTL, bool glyphIndexes) const;

private:
    const TEnhMetaObj &FR;
};

enum class TMonoColors { mcAllZero, mcAllOne, mcBoth };

// EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT.
class TEMRCreateBrushObj {
public:
    explicit TEMRCreateBrushObj(const TEnhMetaObj &r);
    uint32_t iUsage() const { return FR.U32(12); }
    uint32_t offBmi() const { return FR.U32(16); }
    uint32_t offBits() const { return FR.U32(24); }
    // Byte length of the bits, from the bitmap header.
    int64_t Len() const { return FLen; }
    int BitCount() const;
    int Width() const;
    int Height() const; // as stored (positive: rows from the bottom)
    // The bits as the record holds them, cut to Len.
    QByteArray Bits() const;
    // Raises "EMR_CreateMonoBrush, wrong array length: " for a length that
    // is not a multiple of 4.
    void CheckLength() const;
    TMonoColors CountMonoColors() const;
    // A 1-bit brush as tile: 0 bits in Fore, 1 bits in Back (0x00BBGGRR),
    // rows and bits in DIB order.
    QImage GetBitmap24OutOf1(uint32_t back, uint32_t fore) const;
    // Any other brush bitmap as it decodes; null when it does not.
    QImage GetBitmap() const;

private:
    const TEnhMetaObj &FR;
    int64_t FLen = 0;
};

// EMR_HEADER: description and extension level.
QString HeaderDescription(const TEnhMetaObj &header);
// 2: micrometre size present; 1: pixel format; 0: plain; -1: shorter.
int HeaderExtension(const TEnhMetaObj &header);
