// A template whose ancestor could not be read, as its file holds it. Read
// without the ancestor, the report lacks what the template changes of the
// ancestor's objects (and what it adds inside them), and holds the rest
// with every value it would otherwise inherit: saved as it is, it would
// lose the one and pin down the other. A save writes the file's own text
// instead, with what was changed since it was read.
#pragma once
#include <QByteArray>
#include <utility>

class TvdxTemplateAsRead {
public:
    // The template's text as read, and what saving the report gave right
    // after it was read.
    TvdxTemplateAsRead(QByteArray read, QByteArray written) : m_read(std::move(read)), m_written(std::move(written)) {}

    // The text to save, given what saving the report gives now: the text
    // as read, with each change since applied to the element of the same
    // object (its attributes, the items it holds); objects added or moved
    // since are written whole where they now are, and objects deleted are
    // left out. Raises the XML reader's exception for a text it cannot read.
    QByteArray Merge(const QByteArray &now) const;

private:
    QByteArray m_read;
    QByteArray m_written;
};
