// Readable descriptions of metafile records, for the comment output of the
// replay: the record's label, then its fields as "name: value" separated by
// four blanks.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

class TEnhMetaObj;
class TEMFAbstractExport;

// Collects a long description piece by piece; the buffer doubles when full.
class TQuickWideFragment {
public:
    explicit TQuickWideFragment(int maxSize = 1024);
    void AddWide(const QString &s);
    // Drops the last Size characters, never below none.
    void CutBy(int size);
    QString Text() const { return FText.left(FCount); }

private:
    QString FText;
    int FCount = 0;
};

// "EMR_SetBkColor", "EMR_BrushOrgEx", "TransparentDIB"...; empty outside 1 to 122.
QString EmfRecordLabel(uint32_t type);
// The description of a record of types 1 to 122; Engine supplies the state
// some descriptions print (the miter limit, the face name, lengths).
QString DescribeEmfRecord(const TEnhMetaObj &r, const TEMFAbstractExport &engine);
// "######################### Unknown\r\nType:%d Size:%d Data:" and the bytes in hex.
QString DescribeUnknownRecord(uint32_t type, uint32_t size, const QByteArray &bytes);
