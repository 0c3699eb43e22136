// Joining texts onto a variable in place.
#include "script/ov_ijoin.h"
#include "core/vdStringLimit.h"

#include <cstring>
#include <typeinfo>

Variant ovStrCat(const Variant &a, const Variant &b)
{
    if (a.isString()) {
        const QString tail = b.isString() ? b.rawString() : VarToStr(b);
        vdCheckStringLength(qint64(a.rawString().size()) + tail.size());
        return Variant(a.rawString() + tail);
    }
    return Variant::binaryOp(VarOp::Add, a, b);
}

// The exact class by the address of its type record: a linked program has one
// of each, and a miss would only take the copying road. Comparing type_infos
// compares their names as strings when they differ.
static inline bool isExactly(const std::type_info &t, const std::type_info &of)
{
    return &t == &of;
}

QString *ovTextOf(TovCustomVariable *target)
{
    if (target->OnGetVarValue || target->IsReadOnly)
        return nullptr;
    const std::type_info &t = typeid(*target);
    if (isExactly(t, typeid(TovStringVariable)))
        return target->Typ == fvtString ? &static_cast<TovStringVariable *>(target)->MutableText() : nullptr;
    if (isExactly(t, typeid(TovVariable)) && target->Typ == fvtVariant)
        return ovTextOf(*target->PValue());
    // A parameter keeps its argument as given, whatever its declared type.
    if (isExactly(t, typeid(TovParamItem)))
        return ovTextOf(*target->PValue());
    return nullptr;
}

void ovAppendOwn(QString &dst)
{
    const qsizetype n = dst.size();
    vdCheckStringLength(2 * qint64(n));
    if (n == 0)
        return;
    dst.resize(2 * n);
    QChar *d = dst.data();
    std::memcpy(d + n, d, size_t(n) * sizeof(QChar));
}

bool TovTextJoin::take(const Variant &b, bool strcat)
{
    if (!b.isString() && !strcat)
        return false;
    // As the step would: the text first (it may fail), then its length.
    const QString text = b.isString() ? b.rawString() : VarToStr(b);
    vdCheckStringLength(qint64(m_start.size()) + m_tail.size() + text.size());
    m_tail.append(text);
    return true;
}
