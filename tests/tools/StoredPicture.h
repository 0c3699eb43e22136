// A template whose picture view holds another picture: the stored value
// ("Picture.Data" in the view's PropData, hexadecimal) rebuilt around any
// picture kind and file, or damaged on purpose.
#pragma once
#include "common/TestSupport.h"

#include <QByteArray>
#include <QString>

namespace toolstest {

class StoredPicture {
public:
    // The picture view of that name in the template, which holds a PNG.
    StoredPicture(const QString &templateFile, const QByteArray &view)
        : m_templ(vdtest::readFile(templateFile))
    {
        const qsizetype at = m_templ.indexOf("<TvdxPictureView Name=\"" + view + '"');
        if (at < 0)
            return;
        m_from = m_templ.indexOf("PropData=\"", at) + 10;
        m_to = m_templ.indexOf('"', m_from);
        m_prop = QByteArray::fromHex(m_templ.mid(m_from, m_to - m_from));
        // "Picture.Data", a binary value (its length), the kind's name, the file.
        m_kindAt = m_prop.indexOf(png());
    }
    bool found() const { return m_kindAt > 4 && pngFile().startsWith("\x89PNG"); }

    static QByteArray kind(const QByteArray &className) { return char(className.size()) + className; }
    static QByteArray png() { return kind("TPngImage"); }
    // The PNG the template holds.
    QByteArray pngFile() const { return m_prop.mid(m_kindAt + png().size()); }

    // The stored bytes with the picture of that kind, its length claiming
    // `more` bytes besides.
    QByteArray stored(const QByteArray &kind, const QByteArray &file, quint32 more = 0) const
    {
        const QByteArray value = kind + file;
        QByteArray p = m_prop.left(m_kindAt - 4);
        const quint32 n = quint32(value.size()) + more;
        for (int shift = 0; shift < 32; shift += 8)
            p += char((n >> shift) & 0xff);
        return p + value;
    }
    // The template with this hexadecimal text as the view's stored value.
    QByteArray withHex(const QByteArray &hex) const { return m_templ.left(m_from) + hex + m_templ.mid(m_to); }
    QByteArray with(const QByteArray &kind, const QByteArray &file, quint32 more = 0) const
    {
        return withHex(stored(kind, file, more).toHex().toUpper());
    }

private:
    QByteArray m_templ, m_prop;
    qsizetype m_from = -1, m_to = -1, m_kindAt = -1;
};

} // namespace toolstest
