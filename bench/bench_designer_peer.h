// The designer benchmarks' peer item: a graphics-view item that draws what
// the designer draws for a text object at scale 1, its frame and its text
// clipped to the box, and an outline while selected.
#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

namespace vdbench {

class FramedText : public QGraphicsItem {
public:
    FramedText(const QRectF &r, QString text, const QFont &font) : m_size(r.size()), m_text(std::move(text)), m_font(font)
    {
        setPos(r.topLeft());
        setFlags(ItemIsSelectable | ItemIsMovable);
    }
    // What is drawn, the selection's outline included; the box itself is hit.
    QRectF boundingRect() const override { return QRectF(QPointF(-1, -1), m_size + QSizeF(2, 2)); }
    QPainterPath shape() const override
    {
        QPainterPath path;
        path.addRect(QRectF(QPointF(0, 0), m_size));
        return path;
    }
    // Items drawn so far: a case can tell that its view drew what it shows.
    static inline int painted = 0;
    void paint(QPainter *p, const QStyleOptionGraphicsItem *option, QWidget *) override
    {
        ++painted;
        p->setPen(QPen(Qt::black, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRectF(QPointF(0, 0), m_size));
        p->setFont(m_font);
        p->drawText(QRectF(QPointF(0, 0), m_size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_text);
        if (option->state & QStyle::State_Selected) {
            p->setPen(QPen(Qt::black, 0, Qt::DashLine));
            p->drawRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    const QString &text() const { return m_text; }
    const QFont &font() const { return m_font; }
    QSizeF size() const { return m_size; }

private:
    QSizeF m_size;
    QString m_text;
    QFont m_font;
};

} // namespace vdbench
