// Settings of the GS1 DataBar Expanded types.
#pragma once
#include "barcode/vdxBarcode2DProperties.h"
#include "barcode/vdxGS1Databar.h"

// Assign copies nothing here, as this level has no settings of its own; the stacked type overrides
// it.
class TvdxGS1DatabarProperties : public TvdxBarcode2DProperties {
    Q_OBJECT
public:
    Q_INVOKABLE TvdxGS1DatabarProperties() = default;
    void Assign(const TvdPersistent *) override {}
};

class TvdxGS1DatabarEProperties : public TvdxGS1DatabarProperties {
    Q_OBJECT
public:
    Q_INVOKABLE TvdxGS1DatabarEProperties() = default;
};

class TvdxGS1DatabarESProperties : public TvdxGS1DatabarProperties {
    Q_OBJECT
    Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
    Q_CLASSINFO("default:Columns", "nodefault")
public:
    Q_INVOKABLE TvdxGS1DatabarESProperties() = default;

    // Without a stacked engine the getter answers 2, the engine's own initial value, and the
    // setter does nothing.
    int Columns() const { return stacked() ? stacked()->Columns() : 2; }
    void SetColumns(int v)
    {
        if (stacked())
            stacked()->SetColumns(v);
    }
    // Copies Columns, so that a copied object keeps its layout.
    void Assign(const TvdPersistent *source) override
    {
        // Null for a null source or another settings type, and Columns then stays as it is.
        // SetColumns rebuilds the symbol even when the value is equal.
        auto *s = qobject_cast<const TvdxGS1DatabarESProperties *>(source);
        if (s && s != this)
            SetColumns(s->Columns());
    }

private:
    TvdxGS1DatabarES *stacked() const { return vdxCrossCast<TvdxGS1DatabarES>(m_whose); }
};
