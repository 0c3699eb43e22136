/*
 * Turns a collection into a run of "item" child elements and back, with a TvdxXMLSerializer
 * handling the properties of each item. Saving looks up an item's counterpart in the ancestor
 * collection by inherited name and writes the item against it; loading uses the stored name to
 * find the item to update instead of adding one. Both directions use the caller's serializer or
 * make a temporary one, owned by the topmost owner of the component. Trouble in reading an item's
 * own attributes is noted in the serializer and does not end the load.
 */
#include "core/vdxXMLSerializer.h"

#include "core/vdXML.h"
#include "core/vdxCrossCast.h"

#include <memory>

// Null stays null, so without a component the temporary serializer is given no owner.
static TvdComponent *topOwner(TvdComponent *c)
{
    while (c && c->Owner())
        c = c->Owner();
    return c;
}

void SaveCollectionToXMLItem(TvdBaseCollection *collection, const QString &name, TvdXMLItem *item, bool createChild,
                             TvdBaseCollection *ancestor, TvdComponent *component, TvdxXMLSerializer *serializer)
{
    if (!collection || !item)
        return;
    if (createChild)
        item = item->Add(name);
    std::unique_ptr<TvdxXMLSerializer> temp;
    if (!serializer) {
        temp = std::make_unique<TvdxXMLSerializer>();
        temp->SetOwner(topOwner(component));
        serializer = temp.get();
    }
    auto *tc = qobject_cast<TvdCollection *>(collection);
    auto *tanc = qobject_cast<TvdCollection *>(ancestor);
    for (TvdBaseCollectionItem *ci : collection->ItemList()) {
        TvdXMLItem *xi = item->Add(QStringLiteral("item"));
        auto *vci = qobject_cast<TvdCollectionItem *>(ci);
        TvdCollectionItem *aitem = nullptr;
        QString text;
        // Without a match aitem stays null, and the item is written with no ancestor and no
        // InheritedName.
        if (tc && tanc && vci) {
            aitem = tanc->FindByName(vci->InheritedName());
            if (aitem)
                text = QStringLiteral(" InheritedName=\"") + EscapeXMLAttr(vci->InheritedName()) + QLatin1Char('"');
        }
        text += serializer->ObjToXML(ci, QString(), aitem);
        xi->SetText(text.startsWith(QLatin1Char(' ')) ? text.mid(1) : text);
        if (vci) {
            vci->WriteProperties(xi, aitem, component);
            if (tc && vci->IsUniqueNameStored())
                xi->SetProp(QStringLiteral("uin"), QString::number(vci->UniqueIndex()));
        }
    }
}

void LoadCollectionFromXMLItem(TvdBaseCollection *collection, TvdXMLItem *item, TvdComponent *component,
                               TvdBaseCollection *ancestor, TvdxXMLSerializer *serializer)
{
    Q_UNUSED(ancestor)
    if (!collection || !item)
        return;
    std::unique_ptr<TvdxXMLSerializer> temp;
    if (!serializer) {
        temp = std::make_unique<TvdxXMLSerializer>();
        temp->SetOwner(topOwner(component));
        serializer = temp.get();
    }
    IvdxSerializerHooks *hooks = component ? hooksOf(component) : nullptr;
    const bool fromAncestor = hooks && hooks->vdxIsAncestor();
    auto *tc = qobject_cast<TvdCollection *>(collection);
    // Whichever way the block below is left, EndUpdate has to run once, hence the catch that ends
    // the update and rethrows.
    collection->BeginUpdate();
    try {
        // Items of other collection types have no name to match by, so the existing ones go first
        // and the loaded ones replace them.
        if (fromAncestor && !tc)
            collection->Clear();
        for (int i = 0; i < item->Count(); ++i) {
            TvdXMLItem *child = item->Items(i);
            QString inheritedName;
            try {
                inheritedName = child->GetProp(QStringLiteral("InheritedName"));
            } catch (const Exception &e) {
                // The name stays empty after an error, so the element is loaded as a new item.
                serializer->AddError(e.message());
            }
            if (fromAncestor && tc && !inheritedName.isEmpty()) {
                if (TvdCollectionItem *found = tc->FindByName(inheritedName)) {
                    serializer->XMLToObj(child->Text(), found);
                    found->SetIsInherited(true);
                }
                // An inherited item is not added again, even when no item of that name is found.
                continue;
            }
            TvdBaseCollectionItem *ni = collection->Add();
            serializer->XMLToObj(child->Text(), ni);
            if (auto *vci = qobject_cast<TvdCollectionItem *>(ni)) {
                for (int g = 0; g < child->Count(); ++g)
                    vci->ReadProperties(child->Items(g)->Name(), child->Items(g), nullptr);
                try {
                    const QString uin = child->GetProp(QStringLiteral("uin"));
                    bool ok = false;
                    const int n = uin.toInt(&ok);
                    // toInt gives 0 for text that is no number, so ok keeps that 0 from becoming
                    // an index.
                    if (ok && tc && vci->IsUniqueNameStored())
                        vci->SetUniqueIndex(n);
                } catch (const Exception &e) {
                    serializer->AddError(e.message());
                }
            }
        }
        // Only the temporary serializer is resolved here, as it ends with this function; a passed
        // one keeps its fixups for its caller.
        if (temp)
            temp->ResolveFixups();
    } catch (...) {
        collection->EndUpdate();
        throw;
    }
    collection->EndUpdate();
}
