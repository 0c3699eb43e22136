// A table without a place in the report that keeps the template rows and
// columns of a printing table: the builder's source while a table is built
// at print time, and the holder of the rows a table prints in parts.
#pragma once
#include "objects/table/vdxTableObject.h"

class TvdxStateTableObject : public TvdxTableObject {
    Q_OBJECT
public:
    // The report is only remembered: the table belongs to no one.
    explicit TvdxStateTableObject(TvdxReport *report = nullptr);
    ~TvdxStateTableObject() override;
    TvdxReport *Report() const override;
    // Also remembers the source's parent.
    void AssignOriginals(TvdxComponent *source) override;
    TvdxComponent *OriginalParent() const { return m_originalParent; }

private:
    TvdxReport *m_report = nullptr;
    TvdxComponent *m_originalParent = nullptr;
};
