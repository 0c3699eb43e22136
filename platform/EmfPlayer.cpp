/*
 * Recognises a metafile by its leading bytes, then either reports its size facts or plays it onto
 * a canvas. Header reading and playback both classify the bytes through the same detection first,
 * then hand over to the enhanced or the Windows code; placeable and plain Windows files share one
 * route. Data of no known kind raises an error, with a message of its own for empty input.
 */
#include "platform/EmfPlayer.h"
#include "platform/EmfPlayer_p.h"

MetafileKind EmfPlayer::Detect(const QByteArray &bytes)
{
    emfplay::View v{reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()};
    // The length is tested first, since the read at offset 40 needs 44 bytes and would throw
    // Overrun on shorter data.
    if (v.n >= 44 && v.u32(0) == emf::EMR_HEADER && v.u32(40) == emf::ENHMETA_SIGNATURE)
        return MetafileKind::Enhanced;
    if (v.n >= 22 && v.u32(0) == wmf::PLACEABLE_KEY)
        return MetafileKind::PlaceableWmf;
    // A plain file has no signature, so its type (1 or 2) and header size of 9 words have to
    // identify it.
    if (v.n >= 18 && (v.u16(0) == 1 || v.u16(0) == 2) && v.u16(2) == 9)
        return MetafileKind::PlainWmf;
    return MetafileKind::Unknown;
}

MetafileHeaderInfo EmfPlayer::ReadHeader(const QByteArray &bytes)
{
    MetafileHeaderInfo info;
    info.kind = Detect(bytes);
    switch (info.kind) {
    case MetafileKind::Enhanced: {
        emfplay::EmfHeader h = emfplay::readEmfHeader(bytes);
        info.frame01mm = h.frame;
        info.bounds = h.bounds;
        info.records = h.records;
        info.handles = h.handles;
        info.description = h.description;
        // Pixels at 96 per inch from the frame (0.01 mm).
        info.width = int(std::nearbyint((double(h.frame.Right) - h.frame.Left) * 96 / 2540));
        info.height = int(std::nearbyint((double(h.frame.Bottom) - h.frame.Top) * 96 / 2540));
        if (info.width <= 0 || info.height <= 0) {
            // Bounds include their last pixel, hence the + 1: 0 to 99 is 100 pixels. The
            // difference is taken in long long, where extreme corners cannot overflow.
            info.width = std::max(0, SaturatedInt((long long)h.bounds.Right - h.bounds.Left + 1));
            info.height = std::max(0, SaturatedInt((long long)h.bounds.Bottom - h.bounds.Top + 1));
        }
        break;
    }
    case MetafileKind::PlaceableWmf:
    case MetafileKind::PlainWmf: {
        emfplay::WmfHeader h = emfplay::readWmfHeader(bytes);
        info.bounds = h.box;
        info.handles = h.objects;
        // Without a positive units-per-inch value 1440 applies, so a box 2880 wide gives 192
        // pixels.
        const int inch = h.inch > 0 ? h.inch : 1440;
        TRect b = h.box.Normalized();
        info.width = int(std::nearbyint(double(b.Width()) * 96 / inch));
        info.height = int(std::nearbyint(double(b.Height()) * 96 / inch));
        info.frame01mm = TRect(0, 0, int(std::nearbyint(double(b.Width()) * 2540 / inch)),
                               int(std::nearbyint(double(b.Height()) * 2540 / inch)));
        break;
    }
    case MetafileKind::Unknown:
        if (bytes.isEmpty())
            emfplay::fail(QStringLiteral("The metafile is empty"));
        emfplay::fail(QStringLiteral("The data is not a metafile"));
    }
    return info;
}

void EmfPlayer::Play(Canvas &canvas, const QByteArray &bytes, const TRect &dest)
{
    switch (Detect(bytes)) {
    case MetafileKind::Enhanced:
        PlayEmf(canvas, bytes, dest);
        break;
    case MetafileKind::PlaceableWmf:
    case MetafileKind::PlainWmf:
        PlayWmf(canvas, bytes, dest);
        break;
    case MetafileKind::Unknown:
        emfplay::fail(bytes.isEmpty() ? QStringLiteral("The metafile is empty") : QStringLiteral("The data is not a metafile"));
    }
}

void PlayMetafile(Canvas &canvas, const QByteArray &bytes, const TRect &dest)
{
    EmfPlayer::Play(canvas, bytes, dest);
}
