/*
 * Implements the barcode objects that live inside a composite barcode object, one linear and one
 * 2D, so that outside code cannot freely move or resize them. A geometry setter first asks
 * refuses(), then passes the value to the barcode base class, then reports the view to the
 * composite through notifyParent(). The lock flag and the position object sit in
 * TvdxInternalPositionState, which both views inherit. The content type of the composite parent
 * decides which position object a view gets. Code that wants to change geometry calls
 * UnlockPosition() first, and has to do so again after a Draw(), which ends locked.
 */
#include "barcode/vdxBarCodeInternalView.h"

#include "barcode/vdxBarCodeCompositeView.h"

namespace {
const QString kBaseName = QStringLiteral("BarCodeInternal");
} // namespace

// Must run before the base SetParent(), because the test below compares the new parent with the
// one self still has. Run afterwards, the two would be equal and no position object would be made.
void TvdxInternalPositionState::parentChanging(TvdxComponent *self, TvdxComponent *value)
{
    // qobject_cast gives null for a null value, so a view that is detached keeps its present
    // position object.
    auto *composite = qobject_cast<TvdxBarCodeCompositeView *>(value);
    // Setting the same composite again keeps the position object and the settings made in it. For
    // another composite the assignment destroys the old object, so pointers taken earlier from
    // GetPosition() become invalid.
    if (composite && composite != self->Parent())
        m_position = ContentTypeToClass(composite->ContentType());
}

// The setters call this after the base setter, so that UpdatePos() works with the geometry as the
// base class left it.
void TvdxInternalPositionState::notifyParent(TvdxComponent *self) const
{
    // During loading the stored values are restored one by one. Without this return each of them
    // would start UpdatePos() on a view whose other values may still be unread.
    if (self->HasState(TvdComponent::csLoading))
        return;
    // A view without a composite parent has nobody to tell, and the new value simply stands.
    if (auto *composite = qobject_cast<TvdxBarCodeCompositeView *>(self->Parent()))
        composite->UpdatePos(self);
}

// Both views: a parent that is not a composite object is refused.
#define VD_INTERNAL_VIEW_COMMON(Class, Base)                                                                    \
    Class::Class(TvdComponent *owner) : Base(owner)                                                             \
    {                                                                                                            \
        SetBaseName(kBaseName);                                                                                  \
        SetvdComponentStyle(vdComponentStyle() | csContained);                                                   \
        if (auto *composite = qobject_cast<TvdxBarCodeCompositeView *>(Parent()))                                \
            m_position = ContentTypeToClass(composite->ContentType());                                           \
    }                                                                                                            \
    Class::~Class() = default;                                                                                   \
    TvdxBarCodeCompositeView *Class::GetParentComposite() { return qobject_cast<TvdxBarCodeCompositeView *>(Parent()); } \
    void Class::SetParent(TvdxComponent *value)                                                                  \
    {                                                                                                            \
        if (value && !qobject_cast<TvdxBarCodeCompositeView *>(value))                                           \
            return;                                                                                              \
        parentChanging(this, value);                                                                             \
        Base::SetParent(value);                                                                                  \
    }                                                                                                            \
    void Class::SetLeft(long double value)                                                                       \
    {                                                                                                            \
        if (refuses(this))                                                                                       \
            return;                                                                                              \
        Base::SetLeft(value);                                                                                    \
        notifyParent(this);                                                                                      \
    }                                                                                                            \
    void Class::SetTop(long double value)                                                                        \
    {                                                                                                            \
        if (refuses(this))                                                                                       \
            return;                                                                                              \
        Base::SetTop(value);                                                                                     \
        notifyParent(this);                                                                                      \
    }                                                                                                            \
    void Class::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)               \
    {                                                                                                            \
        struct Relock {                                                                                          \
            bool &locked;                                                                                        \
            ~Relock() { locked = true; }                                                                         \
        } relock{m_locked};                                                                                      \
        m_locked = false;                                                                                        \
        Base::Draw(canvas, scaleX, scaleY, offsetX, offsetY);                                                    \
    }                                                                                                            \
    bool Class::DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,                          \
                            TvdxInteractiveEventsParams &eventParams)                                            \
    {                                                                                                            \
        const bool r = Base::DoMouseDown(x, y, button, shift, eventParams);                                      \
        eventParams.FireParentEvent = true;                                                                      \
        return r;                                                                                                \
    }                                                                                                            \
    void Class::DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,                            \
                          TvdxInteractiveEventsParams &eventParams)                                              \
    {                                                                                                            \
        Base::DoMouseUp(x, y, button, shift, eventParams);                                                       \
        eventParams.FireParentEvent = true;                                                                      \
    }                                                                                                            \
    void Class::DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams)        \
    {                                                                                                            \
        Base::DoMouseMove(x, y, shift, eventParams);                                                             \
        eventParams.FireParentEvent = true;                                                                      \
    }

// The macro holds the members whose bodies differ only in the base class. SetParent() lets null
// through, so a view can be detached. Draw() unlocks so that geometry setters called by the base
// drawing code get through, and the destructor of relock locks again even if that code throws. It
// sets true instead of the former value, so a view unlocked before Draw() is locked after it. The
// mouse handlers set FireParentEvent after the base call, so the base handler cannot leave it
// false.
VD_INTERNAL_VIEW_COMMON(TvdxBarCodeInternalView, TvdxBarCodeView)
VD_INTERNAL_VIEW_COMMON(TvdxBarCodeInternal2DView, TvdxBarcode2DView)

#undef VD_INTERNAL_VIEW_COMMON

void TvdxBarCodeInternalView::SetWidth(long double value)
{
    // A refused write ends silently, with no error and no notice to the composite. A caller that
    // must know has to ask Locked() beforehand.
    if (refuses(this))
        return;
    TvdxBarCodeView::SetWidth(value);
    notifyParent(this);
}

void TvdxBarCodeInternalView::SetHeight(long double value)
{
    if (refuses(this))
        return;
    // A negative height reaches the base class as 0: -5 is passed on as 0, and the composite is
    // still told.
    TvdxBarCodeView::SetHeight(value < 0 ? 0 : value);
    notifyParent(this);
}

void TvdxBarCodeInternal2DView::SetWidth(long double value)
{
    // The same guard as in the linear view, so a width stored in a template is restored although
    // the view starts out locked.
    if (refuses(this))
        return;
    TvdxBarcode2DView::SetWidth(value);
    notifyParent(this);
}

void TvdxBarCodeInternal2DView::SetHeight(long double value)
{
    if (refuses(this))
        return;
    // Here the value goes on unchanged, negative or not, so any lower limit is left to the base
    // class.
    TvdxBarcode2DView::SetHeight(value);
    notifyParent(this);
}
