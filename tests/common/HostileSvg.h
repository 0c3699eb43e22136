// SVG files no reader should take: garbage behind a declaration, a drawing
// cut short, groups nested 200,000 deep and nested entities ("a billion
// laughs"), each with the cause the picture names.
#pragma once
#include <QByteArray>
#include <vector>

namespace vdtest {

// A small drawing that loads whole.
inline QByteArray goodSvg()
{
    return "<?xml version=\"1.0\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\" viewBox=\"0 0 40 20\">\n"
           "  <g fill=\"#c03030\">\n    <rect x=\"2\" y=\"2\" width=\"16\" height=\"16\"/>\n"
           "    <circle cx=\"30\" cy=\"10\" r=\"8\" fill=\"#3030c0\"/>\n  </g>\n</svg>\n";
}

struct HostileSvg {
    const char *what;
    QByteArray file;
    const char *why; // after "The SVG image is not valid: "
};

inline std::vector<HostileSvg> hostileSvgs()
{
    // Bytes of every value but "<", so that no tag starts in them.
    QByteArray junk(4096, '\0');
    quint32 x = 12345;
    for (char &c : junk) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
        if (c == '<')
            c = '?';
    }
    QByteArray deep = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">";
    for (int i = 0; i < 200000; ++i)
        deep += "<g>";
    deep += "<rect width=\"10\" height=\"10\"/>";
    for (int i = 0; i < 200000; ++i)
        deep += "</g>";
    deep += "</svg>";
    // Ten levels, each naming the one below ten times: 10^9 characters.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n  <!ENTITY lol \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        laughs += "  <!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&lol" + (i > 1 ? QByteArray::number(i - 1) : QByteArray()) + ';';
        laughs += "\">\n";
    }
    laughs += "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"20\">"
              "<text x=\"0\" y=\"15\">&lol9;</text></svg>\n";
    const QByteArray good = goodSvg();
    return {
        {"garbage behind a declaration", "<?xml version=\"1.0\"?>\n" + junk, "it holds no svg element"},
        {"a document of another kind", "<?xml version=\"1.0\"?>\n<html><body><p>no drawing</p></body></html>\n",
         "it holds no svg element"},
        {"a drawing cut inside a tag", good.left(good.indexOf("<circle") + 12),
         "the file is cut short (it ends inside a tag)"},
        {"a drawing cut before it ends", good.left(good.indexOf("</g>")),
         "the file is cut short (it ends before </g>)"},
        {"groups nested 200,000 deep", deep, "its elements nest deeper than 128 levels"},
        {"nested entities", laughs, "its nested entities expand it past "},
    };
}

} // namespace vdtest
