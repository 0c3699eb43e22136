/*
 * Remembers a report and the parent of the object the table was assigned from, and answers with
 * that report before asking the base class.
 */
#include "objects/table/vdxStateTableObject.h"

TvdxStateTableObject::TvdxStateTableObject(TvdxReport *report) : TvdxTableObject(nullptr), m_report(report) {}

TvdxStateTableObject::~TvdxStateTableObject() = default;

TvdxReport *TvdxStateTableObject::Report() const { return m_report ? m_report : TvdxTableObject::Report(); }

void TvdxStateTableObject::AssignOriginals(TvdxComponent *source)
{
    TvdxTableObject::AssignOriginals(source);
    if (source)
        m_originalParent = source->Parent();
}
