// What a compressed picture keeps of its file until it is decoded whole: the
// file's bytes, its size, and the one reduction last drawn. The pictures
// decode; this only says what is known and what is kept.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>

class TLazyPictureFile {
public:
    // Loaded and checked: the bytes are the only copy of the pixels.
    void Load(const QByteArray &bytes, const QSize &size)
    {
        m_bytes = bytes;
        m_size = size;
        m_lazy = true;
        DropReduction();
    }
    // Decoded whole: those pixels serve every size from now on; the bytes
    // stay to be saved unchanged.
    void Decoded()
    {
        m_lazy = false;
        DropReduction();
    }
    // The pixels were replaced or changed: nothing kept describes them.
    void Clear()
    {
        Decoded();
        m_bytes.clear();
    }
    // Bytes compressed from the decoded pixels.
    void SetBytes(const QByteArray &bytes) { m_bytes = bytes; }

    bool Lazy() const { return m_lazy; }
    // The file's size while lazy.
    const QSize &Size() const { return m_size; }
    const QByteArray &Bytes() const { return m_bytes; }

    // The reduction by `by`, decoded from the bytes by decode(bytes, by)
    // unless it is the one kept; null when the decoder made none.
    template <class Decode>
    QImage Reduced(int by, Decode decode)
    {
        if (m_reducedBy != by) {
            DropReduction();
            m_reduced = decode(m_bytes, by);
            m_reducedBy = m_reduced.isNull() ? 0 : by;
        }
        return m_reduced;
    }

private:
    void DropReduction()
    {
        m_reduced = QImage();
        m_reducedBy = 0;
    }

    QByteArray m_bytes;
    QSize m_size;
    bool m_lazy = false;
    QImage m_reduced;
    int m_reducedBy = 0;
};
