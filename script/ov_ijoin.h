// Joining texts onto a variable: t := t + a, t := t & a & b ... A loop that
// keeps adding to one text then costs the length it builds, not its square:
// when the target holds text, the terms' texts are appended to the
// variable's own text in place instead of each step copying the whole.
#pragma once
#include "script/ov_iinterpreter.h"

#include <cstddef>

// a joined with b as the strcat operator joins them: the text of a followed
// by b's text when a holds text, else the variant sum.
Variant ovStrCat(const Variant &a, const Variant &b);
// One step of a join: strcat, or '+' (the variant sum).
inline Variant ovJoin(const Variant &a, const Variant &b, bool strcat)
{
    return strcat ? ovStrCat(a, b) : Variant::binaryOp(VarOp::Add, a, b);
}

// The text a plain variable or a parameter holds, writable in place; null
// when it holds something else, is read through a hook or is read-only.
QString *ovTextOf(TovCustomVariable *target);
inline QString *ovTextOf(Variant &value)
{
    // The payload is a live QString; only the accessor is const.
    return value.varType() == varString ? const_cast<QString *>(&value.rawString()) : nullptr;
}

// dst followed by itself, for dst's own text read again (t := t + t): dst's
// buffer grows (in place when nothing else holds it), then its first half is
// copied after it, instead of a copy of the whole being made first.
void ovAppendOwn(QString &dst);

// The join of the terms onto the text a target held when it was read:
// t op a op b ... is ((t op a) op b) ..., and with text on the left every
// step is text again, so the terms' texts are gathered in a tail of their
// own and the target is written once, after every term has been read.
class TovTextJoin {
public:
    explicit TovTextJoin(const QString &start) : m_start(start) {}
    // Takes the next term's value: true when it joins as text (any value
    // after strcat, only text after '+'); false, taking nothing, when it does
    // not (then the variant sum goes on from value()). Raises the errors the
    // step itself would (a value with no text, a too long text).
    bool take(const Variant &b, bool strcat);
    // The join so far, as a new text.
    Variant value() const { return Variant(m_start + m_tail); }
    // Whether dst still holds the text read first: reading the terms ran no
    // code that changed it (the start holds on to its buffer, so any change
    // would have copied it).
    bool holds(const QString *dst) const
    {
        return dst && dst->constData() == m_start.constData() && dst->size() == m_start.size();
    }
    // Appends the tail to dst, which holds() the start. letGo(dst) runs when
    // the join holds dst's buffer no more, for the caller to drop copies of
    // its own that would make the append copy the whole.
    template <class LetGo>
    void appendTo(QString &dst, LetGo letGo)
    {
        m_start = QString();
        const bool own = !m_tail.isEmpty() && m_tail.constData() == dst.constData() && m_tail.size() == dst.size();
        if (own)
            m_tail = QString();
        letGo(dst);
        if (own)
            ovAppendOwn(dst);
        else
            dst.append(m_tail);
    }

private:
    QString m_start;
    QString m_tail;
};

// target := target op term(0) op term(1) ..., each op '+' or strcat, with
// the operators' meaning kept: the target is read first, then the terms in
// order, each step raising where it would. Where the target holds text, the
// terms' texts are appended to it in place, unless reading them changed the
// target (then the join of the text read first is stored); a '+' whose term
// is not text adds instead, and the rest joins onto that sum.
// The site gives: text() (ovTextOf of the target), load() (its value),
// count(), term(i) (reads the i-th term), strcat(i), store(Variant &&) and
// letGo(QString &) (see TovTextJoin::appendTo).
template <class Site>
void ovJoinAssign(Site &site)
{
    const size_t n = site.count();
    if (const QString *held = site.text()) {
        TovTextJoin join(*held);
        for (size_t i = 0; i < n; ++i) {
            const Variant b = site.term(i);
            if (join.take(b, site.strcat(i)))
                continue;
            Variant sum = Variant::binaryOp(VarOp::Add, join.value(), b);
            while (++i < n)
                sum = ovJoin(sum, site.term(i), site.strcat(i));
            site.store(std::move(sum));
            return;
        }
        QString *dst = site.text();
        if (join.holds(dst))
            join.appendTo(*dst, [&site](QString &d) { site.letGo(d); });
        else
            site.store(join.value());
        return;
    }
    Variant value = site.load();
    for (size_t i = 0; i < n; ++i)
        value = ovJoin(value, site.term(i), site.strcat(i));
    site.store(std::move(value));
}

// A term of a join and the operator before it.
struct TovJoinTerm {
    TovCustomVariable *value;  // read with GetValue; a node of the expression in a join statement
    bool strcat;
};

// The site of a join statement of the tree: a variable and its terms.
struct TovJoinSite {
    TovCustomVariable *target;
    const TovJoinTerm *terms;
    size_t n;
    QString *text() const { return ovTextOf(target); }
    Variant load() const { return target->GetValue(); }
    size_t count() const { return n; }
    Variant term(size_t i) const { return terms[i].value->GetValue(); }
    bool strcat(size_t i) const { return terms[i].strcat; }
    void store(Variant &&v) const { target->SetValue(v); }
    static void letGo(QString &) {}
};
