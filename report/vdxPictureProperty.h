// Pictures in binary properties read back with the reason when they cannot be.
#pragma once
#include <QByteArray>
#include <QString>

class TPicture;
class TvdBinaryReader;

// vdxPictureFromBytes, with the reason in why when the picture cannot be read.
bool vdxPictureFromBytes(const QByteArray &data, TPicture &picture, QString *why);
// Reads a binary picture property into picture; a picture that cannot be
// read is left out and raises EInvalidGraphic naming it as owner's, which the
// loader reports as it reports every other value it skips.
void vdxReadPictureProperty(TvdBinaryReader &reader, TPicture &picture, const QString &owner);
