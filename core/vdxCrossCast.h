// A cross-cast to an interface, remembered per dynamic type. The cast walks
// the type information each time and is dearest when it fails, yet the
// interface sits at the same place in every object of one type (or nowhere):
// the place is found once per type and thread.
#pragma once
#include <QHash>
#include <QtGlobal>

#include <array>
#include <limits>
#include <typeinfo>

namespace vdxCrossCastDetail {

inline constexpr qptrdiff kNone = std::numeric_limits<qptrdiff>::min();

struct Slot {
    const std::type_info *type = nullptr;
    qptrdiff offset = kNone;
};

template <class I, class T> I *at(T *obj, qptrdiff offset)
{
    return offset == kNone ? nullptr : reinterpret_cast<I *>(reinterpret_cast<char *>(obj) + offset);
}

// A type not in its slot: looked up in the full table (and cast the first
// time), out of line so that a hit takes no frame and no guard of the table.
template <class I, class T> Q_NEVER_INLINE I *fill(T *obj, const std::type_info *type, Slot &slot)
{
    thread_local QHash<const std::type_info *, qptrdiff> offsets; // keyed by type: never dies
    auto it = offsets.constFind(type);
    if (it == offsets.cend()) {
        I *cast = dynamic_cast<I *>(obj);
        it = offsets.insert(type, cast ? reinterpret_cast<char *>(cast) - reinterpret_cast<char *>(obj) : kNone);
    }
    slot = {type, *it};
    return at<I>(obj, *it);
}

} // namespace vdxCrossCastDetail

// Inline: a hit is a dozen instructions, asked several times per printed object.
template <class I, class T> Q_ALWAYS_INLINE I *vdxCrossCast(T *obj)
{
    using namespace vdxCrossCastDetail;
    if (!obj)
        return nullptr;
    // A writer meets a dozen types in turn: each keeps the slot its address
    // picks, in front of the full table.
    thread_local std::array<Slot, 64> recent{}; // keyed by type: never dies
    const std::type_info *type = &typeid(*obj);
    Slot &slot = recent[(quintptr(type) >> 4) % recent.size()];
    if (Q_LIKELY(slot.type == type))
        return at<I>(obj, slot.offset);
    return fill<I>(obj, type, slot);
}
