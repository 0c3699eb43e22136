// Property values of ancestor objects that do not change while the cache is
// kept: the private copies of template objects that a report is prepared
// against. A writer that compares object after object with them reads each
// of their values once.
#pragma once
#include <QString>
#include <QtGlobal>

#include <memory>
#include <unordered_map>
#include <vector>

class TvdPersistent;

class TvdxFixedAncestors {
public:
    struct Values;
    // One published property of an ancestor, read once.
    struct Slot {
        bool read = false;
        qint64 ordinal = 0;
        double number = 0;
        QString text;
        TvdPersistent *object = nullptr;
        // The values of Object, once asked for.
        Values *nested = nullptr;
    };
    // One ancestor's properties, in the order of its class's published list.
    struct Values {
        std::vector<Slot> props;
    };

    // The values of Ancestor (made empty on first use).
    Values *Of(const TvdPersistent *ancestor);
    // To be called whenever an ancestor may have changed or gone.
    void Clear() { m_values.clear(); }
    bool IsEmpty() const { return m_values.empty(); }

private:
    std::unordered_map<const TvdPersistent *, std::unique_ptr<Values>> m_values;
};
