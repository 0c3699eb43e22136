// Helpers shared by the prepared-pages source files.
#pragma once
#include <QHash>
#include <QString>

#include <array>

class TvdXMLItem;
class TvdxComponent;
class TvdComponent;
class IvdxCachedView;
class TvdxPostProcessor;
class TvdxXMLSerializer;

// Deepest object nesting the store writes or reads.
constexpr int vdxMaxNesting = 256;

// A number attribute: "." or "," and blanks accepted, 0 when absent or bad.
long double vdxPropFloat(const TvdXMLItem *item, const QString &name, bool *present = nullptr);
int vdxPropInt(const TvdXMLItem *item, const QString &name);
// Shortest general text with "." whatever the locale.
QString vdxFloatText(long double value);
// A new object of Obj's registered class, owned by Owner (none when the class
// is not registered).
TvdxComponent *vdxNewComponentLike(const TvdxComponent *obj, TvdComponent *owner);
// Names without the report-wide checks: prepared objects share their source's name.
void vdxSetNameQuiet(TvdxComponent *obj, const QString &name);
// Obj as a view whose graphic lives in the picture cache, or none.
IvdxCachedView *vdxCachedView(TvdxComponent *obj);
// Whether the prepared pages take Obj in: records and placed pages take the same objects.
bool vdxShownInPages(const TvdxComponent *obj);
// Whether Obj's state is all in its attributes: pictures from the cache,
// styled or linked views, memos drawn to size and post-processed values keep
// some beside them.
bool vdxObjectReusable(TvdxComponent *obj, TvdxPostProcessor *post);
// A source object's tag text (its class name and attributes). A long memo
// text stays out of it, in the source object: the objects built from the
// source take its lines, shared (vdxTakeSourceText), instead of reading a
// huge text again for every page.
QString vdxSourceTagText(TvdxXMLSerializer &ser, TvdxComponent *source);
// Obj, just read from Source's tag text and then from Record (attribute
// text), takes the lines its source's tag text left out unless Record sets a
// text of its own.
void vdxTakeSourceText(TvdxComponent *source, TvdxComponent *obj, const QString &record);

// Something known of a class, made once by Make: every placed object asks on
// every label, and a label's few classes each keep a slot in front of the
// full table.
template <class V, class Make> V vdxPerClass(const QMetaObject *meta, Make make)
{
    struct Slot {
        const QMetaObject *meta = nullptr;
        V value{};
    };
    // Meta-objects lie close together: their addresses are mixed, and a
    // class finds its slot or the next one, so that two classes sharing a
    // slot do not push each other out on every object.
    constexpr size_t kSlots = 64;
    thread_local std::array<Slot, kSlots> recent{}; // keyed by class: never dies
    const size_t at = size_t((quint64(quintptr(meta)) * 0x9E3779B97F4A7C15ull) >> 58);
    Slot &first = recent[at];
    if (first.meta == meta)
        return first.value;
    Slot &second = recent[(at + 1) % kSlots];
    if (second.meta == meta)
        return second.value;
    thread_local QHash<const QMetaObject *, V> all; // keyed by class: never dies
    auto it = all.constFind(meta);
    if (it == all.constEnd())
        it = all.insert(meta, make());
    Slot &slot = first.meta ? second : first;
    slot = {meta, *it};
    return slot.value;
}
