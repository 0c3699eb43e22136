/*
 * Hands out one lazily built slot list per ancestor address, a slot per published property, which
 * the map owns until Clear.
 */
#include "core/vdxFixedAncestors.h"

#include "core/vdPersistent.h"

TvdxFixedAncestors::Values *TvdxFixedAncestors::Of(const TvdPersistent *ancestor)
{
    std::unique_ptr<Values> &values = m_values[ancestor];
    if (!values) {
        values = std::make_unique<Values>();
        values->props.resize(size_t(vdPublishedProperties(ancestor->metaObject()).size()));
    }
    return values.get();
}
