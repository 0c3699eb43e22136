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

template <class I, class T> I *vdxCrossCast(T *obj)
{
    if (!obj)
        return nullptr;
    static constexpr qptrdiff kNone = std::numeric_limits<qptrdiff>::min();
    struct Slot {
        const std::type_info *type = nullptr;
        qptrdiff offset = kNone;
    };
    // A writer meets a dozen types in turn: each keeps the slot its address
    // picks, in front of the full table.
    thread_local std::array<Slot, 64> recent{};
    thread_local QHash<const std::type_info *, qptrdiff> offsets;
    const std::type_info *type = &typeid(*obj);
    Slot &slot = recent[(quintptr(type) >> 4) % recent.size()];
    if (slot.type != type) {
        auto it = offsets.constFind(type);
        if (it == offsets.cend()) {
            I *cast = dynamic_cast<I *>(obj);
            it = offsets.insert(type, cast ? reinterpret_cast<char *>(cast) - reinterpret_cast<char *>(obj) : kNone);
        }
        slot = {type, *it};
    }
    return slot.offset == kNone ? nullptr : reinterpret_cast<I *>(reinterpret_cast<char *>(obj) + slot.offset);
}
