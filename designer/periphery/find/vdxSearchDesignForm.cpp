/*
 * Runs the designer's find-and-replace panel over the objects of a report and its script. Find()
 * either gathers every hit into the tree through collect(), or moves one hit on through
 * FindNext(). Both walk the objects with searchObject() and searchProperties(), which show a hit,
 * ask through confirm() and write the replacement in one pass. FObjectPos and FCodePos remember
 * where stepping stopped, while FCollecting, FReplaceAll and FBreak steer the run under way and
 * have to be put back when it ends. Tree nodes carry typed data from which SelectNode() later
 * rebuilds the selection in the designer.
 */
#include "designer/periphery/find/vdxSearchDesignForm.h"

#include "core/vdBaseDialog.h"
#include "core/vdPersistent.h"
#include "core/vdxRes.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_page.h"
#include "report/vdxDsgnIntf.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

namespace vdxSearchDesignForm {

// Every "%s" in the format is replaced, so a format without one comes back unchanged.
QString withText(QString format, const QString &text) { return format.replace(QLatin1String("%s"), text); }

QString res(const char *key) { return GetResStrByName(QString::fromLatin1(key)); }

const char *const kSection = "Form5.TvdxSearchDesignForm";

// A content excerpt: from 5 characters before the hit, on one line.
QString excerpt(const QString &text, int at, int length)
{
    // Near the start of the text fewer than 5 characters are available, and the length follows
    // from that. With length 4, a hit at 12 gives from 7 and 5 + 4 + 30 = 39 characters; a hit at
    // 2 gives from 0 and 36 characters.
    const int from = std::max(0, at - 5);
    QString s = text.mid(from, at - from + length + 30);
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace vdxSearchDesignForm

// Swallows the listed navigation keys unless AllowKeyboardSelection is set. They are accepted, not
// just ignored, so that they do not travel on to the parent widget. Other keys keep the base
// tree's behaviour.
void TvdxSearchResultTree::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!AllowKeyboardSelection) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
TvdxSearchDesignForm::TvdxSearchDesignForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TvdxSearchDesignForm"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    lblFind = new QLabel(this);
    edtFind = new QLineEdit(this);
    outer->addWidget(lblFind);
    outer->addWidget(edtFind);
    gbSearch = new QGroupBox(this);
    auto *sl = new QVBoxLayout(gbSearch);
    chkName = new QCheckBox(gbSearch);
    chkStrings = new QCheckBox(gbSearch);
    chkContent = new QCheckBox(gbSearch);
    chkScript = new QCheckBox(gbSearch);
    // All four sources start switched on; LoadFormPreferences() may change that later.
    for (QCheckBox *c : {chkName, chkStrings, chkContent, chkScript}) {
        c->setChecked(true);
        sl->addWidget(c);
    }
    outer->addWidget(gbSearch);
    GroupBox1 = new QGroupBox(this);
    auto *ol = new QVBoxLayout(GroupBox1);
    chkCase = new QCheckBox(GroupBox1);
    FindAllCB = new QCheckBox(GroupBox1);
    chkReplace = new QCheckBox(GroupBox1);
    ReplaceText = new QLineEdit(GroupBox1);
    for (QWidget *w : std::initializer_list<QWidget *>{chkCase, FindAllCB, chkReplace, ReplaceText})
        ol->addWidget(w);
    outer->addWidget(GroupBox1);
    btnFind = new QPushButton(this);
    outer->addWidget(btnFind);
    FindTree = new TvdxSearchResultTree(this);
    FindTree->setHeaderHidden(true);
    FindTree->setIndentation(19);
    FindTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outer->addWidget(FindTree, 1);

    connect(btnFind, &QPushButton::clicked, this, &TvdxSearchDesignForm::Find);
    connect(edtFind, &QLineEdit::returnPressed, this, &TvdxSearchDesignForm::Find);
    connect(ReplaceText, &QLineEdit::returnPressed, this, &TvdxSearchDesignForm::Find);
    // The clicked signal comes from the user only, not from setChecked(), so code that ticks
    // chkReplace itself has to call NormalizeForm() afterwards.
    connect(chkReplace, &QCheckBox::clicked, this, &TvdxSearchDesignForm::NormalizeForm);
    connect(FindTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { SelectNode(item); });
    // ReplaceText is disabled while replacing is off. A filter still sees the double-click that
    // the disabled field itself would drop.
    ReplaceText->installEventFilter(this);
    UpdateResouces();
    NormalizeForm();
}

TvdxSearchDesignForm::~TvdxSearchDesignForm() { ClearFindTree(); }

// The designer set before must still exist here, since it is cast and disconnected before the new
// one is stored. Only a TvdxDesignerForm gets the connection; null or another kind of designer is
// stored without one.
void TvdxSearchDesignForm::SetDesigner(TvdxCustomDesigner *designer)
{
    if (auto *old = qobject_cast<TvdxDesignerForm *>(Designer))
        disconnect(old, &TvdxDesignerForm::designModified, this, nullptr);
    Designer = designer;
    if (auto *form = qobject_cast<TvdxDesignerForm *>(designer))
        connect(form, &TvdxDesignerForm::designModified, this, [this] {
            // A hidden panel needs no clearing, because hideEvent() has emptied the tree.
            // FOwnChange keeps out the signal that markModified() causes.
            if (isVisible() && !FOwnChange)
                ClearFindTree();
        });
}

// Tells the designer that the design changed, with FOwnChange raised around the call so that the
// handler from SetDesigner() ignores a signal sent during it. Designer must not be null.
void TvdxSearchDesignForm::markModified()
{
    // The panel's own replacements keep the results they were made from.
    FOwnChange = true;
    Designer->SetModified(true);
    FOwnChange = false;
}

void TvdxSearchDesignForm::UpdateResouces()
{
    lblFind->setText(GetResStr(301));
    gbSearch->setTitle(GetResStr(314));
    chkName->setText(GetResStr(307));
    chkStrings->setText(GetResStr(308));
    chkContent->setText(GetResStr(309));
    chkScript->setText(GetResStr(310));
    GroupBox1->setTitle(GetResStr(302));
    chkCase->setText(GetResStr(305));
    FindAllCB->setText(GetResStr(312));
    chkReplace->setText(GetResStr(315));
    NormalizeForm();
}

// Brings the replacement field and the button caption in line with chkReplace. It can be called at
// any time and changes no search state.
void TvdxSearchDesignForm::NormalizeForm()
{
    ReplaceText->setEnabled(chkReplace->isChecked());
    btnFind->setText(GetResStr(chkReplace->isChecked() ? 313 : 300));
}

bool TvdxSearchDesignForm::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click on the replacement field turns replacing on. The event is then passed on as
    // usual, not consumed.
    if (watched == ReplaceText && event->type() == QEvent::MouseButtonDblClick) {
        chkReplace->setChecked(true);
        NormalizeForm();
    }
    return QWidget::eventFilter(watched, event);
}

void TvdxSearchDesignForm::keyPressEvent(QKeyEvent *event)
{
    if (!vdxHelpKey(this, event))
        QWidget::keyPressEvent(event);
}

void TvdxSearchDesignForm::showEvent(QShowEvent *event)
{
    // The old search text is focused and selected, so typing at once overwrites it.
    QWidget::showEvent(event);
    NormalizeForm();
    edtFind->setFocus();
    edtFind->selectAll();
}

void TvdxSearchDesignForm::hideEvent(QHideEvent *event)
{
    ClearFindTree();
    QWidget::hideEvent(event);
}

void TvdxSearchDesignForm::ClearFindTree()
{
    // The nodes own their data.
    FindTree->clear();
    // The group node was deleted with the tree. componentNode() and searchScript() test this
    // pointer, so leaving it set would make them use a deleted item.
    FScriptNode = nullptr;
}

void TvdxSearchDesignForm::LoadFormPreferences(TCustomIniFile *store)
{
    // Without a store, or with a TMemIniFile, the boxes keep their present state.
    // SaveFormPreferences() makes the same test, so such a store is neither read nor written.
    if (!store || dynamic_cast<TMemIniFile *>(store))
        return;
    const QString s = QString::fromLatin1(vdxSearchDesignForm::kSection);
    chkName->setChecked(store->ReadBool(s, QStringLiteral("SearchName"), true));
    chkStrings->setChecked(store->ReadBool(s, QStringLiteral("SearchStrings"), true));
    chkContent->setChecked(store->ReadBool(s, QStringLiteral("SearchContent"), true));
    chkScript->setChecked(store->ReadBool(s, QStringLiteral("SearchScript"), true));
    chkCase->setChecked(store->ReadBool(s, QStringLiteral("SearchCase"), false));
    FindAllCB->setChecked(store->ReadBool(s, QStringLiteral("SearchAll"), false));
}

void TvdxSearchDesignForm::SaveFormPreferences(TCustomIniFile *store)
{
    if (!store || dynamic_cast<TMemIniFile *>(store))
        return;
    const QString s = QString::fromLatin1(vdxSearchDesignForm::kSection);
    // Keys and section must match those in LoadFormPreferences(). Replace mode and both texts are
    // not kept.
    store->WriteBool(s, QStringLiteral("SearchName"), chkName->isChecked());
    store->WriteBool(s, QStringLiteral("SearchStrings"), chkStrings->isChecked());
    store->WriteBool(s, QStringLiteral("SearchContent"), chkContent->isChecked());
    store->WriteBool(s, QStringLiteral("SearchScript"), chkScript->isChecked());
    store->WriteBool(s, QStringLiteral("SearchCase"), chkCase->isChecked());
    store->WriteBool(s, QStringLiteral("SearchAll"), FindAllCB->isChecked());
}

bool TvdxSearchDesignForm::replacing() const { return chkReplace->isChecked(); }

Qt::CaseSensitivity TvdxSearchDesignForm::cs() const
{
    return chkCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// Decides on one replacement. Yes allows it, No refuses it and lets the search go on, Cancel
// refuses it and sets FBreak to end the run. All allows it and sets FReplaceAll, which answers for
// later hits until reset() or the end of collect() clears it.
bool TvdxSearchDesignForm::confirm()
{
    if (FReplaceAll)
        return true;
    const int r = vdUiProvider().MessageDlg(vdxSearchDesignForm::withText(vdxSearchDesignForm::res("dsReplace"),
                                                                         edtFind->text()),
                                            TvdMsgDlgType::Confirmation, mbYes | mbNo | mbCancel | mbAll);
    if (r == mrAll)
        FReplaceAll = true;
    if (r == mrCancel)
        FBreak = true;
    return r == mrYes || r == mrAll;
}

void TvdxSearchDesignForm::fireUpdate(bool value)
{
    if (OnFindUpdate)
        OnFindUpdate(this, value);
}

// Returns the tree node of an object, creating it at need, so that several hits in one object
// share one node. Pages go below a node for the report; other objects stand at the top level.
QTreeWidgetItem *TvdxSearchDesignForm::componentNode(TvdComponent *c)
{
    auto find = [c](QTreeWidgetItem *parent, QTreeWidget *tree) -> QTreeWidgetItem * {
        const int n = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            auto *node = static_cast<TvdxSearchNode *>(parent ? parent->child(i) : tree->topLevelItem(i));
            // Hit nodes hold the same Component but another data class. Testing for
            // TvdxComponentNodeData keeps a property hit below the report from being taken for an
            // object's node.
            auto *d = dynamic_cast<TvdxComponentNodeData *>(node->Data.get());
            if (d && d->Component == c)
                return node;
        }
        return nullptr;
    };
    auto make = [](TvdComponent *comp, const QString &text) {
        auto *node = new TvdxSearchNode(QStringList{text});
        auto *d = new TvdxComponentNodeData;
        d->Component = comp;
        node->Data.reset(d);
        QFont f = node->font(0);
        f.setBold(true);
        node->setFont(0, f);
        return node;
    };
    QTreeWidgetItem *parent = nullptr;
    // The report may have no hit of its own, or may come later in the search, so its node is made
    // here when a page needs it. A later hit in the report finds this node again.
    if (qobject_cast<TvdxPage *>(c) && Designer && Designer->Report()) {
        TvdxReport *report = Designer->Report();
        for (int i = 0; i < FindTree->topLevelItemCount() && !parent; ++i) {
            auto *node = static_cast<TvdxSearchNode *>(FindTree->topLevelItem(i));
            auto *d = dynamic_cast<TvdxComponentNodeData *>(node->Data.get());
            if (d && d->Component == report)
                parent = node;
        }
        if (!parent) {
            parent = make(report, report->Name().isEmpty() ? QStringLiteral("Report") : report->Name());
            FindTree->insertTopLevelItem(0, parent);
        }
    }
    if (QTreeWidgetItem *node = find(parent, FindTree))
        return node;
    QTreeWidgetItem *node = make(c, c->Name());
    if (parent)
        parent->addChild(node);
    else if (FScriptNode)
        FindTree->insertTopLevelItem(FindTree->indexOfTopLevelItem(FScriptNode), node);
    else
        FindTree->addTopLevelItem(node);
    return node;
}

// Adds a hit below its object's node and takes ownership of data. Null data means the object node
// alone is the result, as for a hit in the name. The new node is appended as the last child, and
// searchProperties() relies on this to find it again.
void TvdxSearchDesignForm::addHit(TvdComponent *c, TvdxBaseComponentNodeData *data, const QString &text)
{
    QTreeWidgetItem *owner = componentNode(c);
    if (data) {
        data->Component = c;
        auto *node = new TvdxSearchNode(owner, QStringList{text});
        node->Data.reset(data);
        QFont f = node->font(0);
        f.setItalic(true);
        node->setFont(0, f);
    }
    owner->setExpanded(true);
}

// Cuts the hit out of the text itself, so the result shows the spelling there and not the one
// typed in.
QString TvdxSearchDesignForm::found(const QString &value, int at) const { return value.mid(at, edtFind->text().size()); }

// Skips the object when names, strings and contents are all switched off, which leaves a search of
// the script alone.
bool TvdxSearchDesignForm::searchObject(TvdComponent *c)
{
    if (!c || (!chkStrings->isChecked() && !chkName->isChecked() && !chkContent->isChecked()))
        return false;
    return searchProperties(c, c, QString());
}

// Searches the readable properties of obj and calls itself for nested persistent objects. The
// owner stays the outer component, so hits are shown and selected there, while prefix grows into a
// path such as "Frame.Typ". Returns true when something matched, even if the replacement was
// refused. The search text must not be empty; collect() and FindNext() see to that.
bool TvdxSearchDesignForm::searchProperties(TvdComponent *owner, QObject *obj, const QString &prefix)
{
    const QString what = edtFind->text();
    const QMetaObject *mo = obj->metaObject();
    bool any = false;
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty prop = mo->property(i);
        const QString name = QString::fromLatin1(prop.name());
        if (name == QLatin1String("objectName") || !prop.isReadable())
            continue;
        const QString path = prefix + name;
        bool hit = false;
        const int type = prop.metaType().id();
        if (type == QMetaType::QString) {
            if (vdxIsPropertyHidden(mo, name))
                continue;
            // Only the component's own Name counts as a name. A Name inside a nested object has a
            // prefix and falls under the string properties.
            const bool isName = prefix.isEmpty() && name == QLatin1String("Name");
            if (isName ? !chkName->isChecked() : !chkStrings->isChecked())
                continue;
            const QString value = prop.read(obj).toString();
            const int at = value.indexOf(what, 0, cs());
            if (at >= 0) {
                hit = true;
                TvdxPropertyNodeData *data = nullptr;
                if (FCollecting) {
                    if (!isName) {
                        data = new TvdxPropertyNodeData;
                        data->PropName = path;
                    }
                    addHit(owner, data, path + QLatin1String(": ") + value);
                } else if (Designer && owner->inherits("TvdxComponent"))
                    Designer->SetSelection(static_cast<TvdxComponent *>(owner), path, {}, {});
                if (replacing() && prop.isWritable() && confirm()) {
                    QString v = value;
                    // All occurrences in the value are replaced after one answer, and the counter
                    // goes up by one: "aXbX" with X to Y becomes "aYbY" and counts 1.
                    v.replace(what, ReplaceText->text(), cs());
                    prop.write(obj, v);
                    ++Counters[isName ? cName : cStrings];
                    if (FCollecting && data) {
                        QTreeWidgetItem *ownerNode = componentNode(owner);
                        ownerNode->child(ownerNode->childCount() - 1)->setText(0, path + QLatin1String(": ") + v);
                    }
                }
            }
        } else if (type == QMetaType::QStringList) {
            if (!chkContent->isChecked())
                continue;
            // The list is searched as one text joined by line feeds, and split at them again when
            // written back.
            const QString text = prop.read(obj).toStringList().join(QLatin1Char('\n'));
            const int at = text.indexOf(what, 0, cs());
            if (at >= 0) {
                hit = true;
                QTreeWidgetItem *node = nullptr;
                if (FCollecting) {
                    auto *data = new TvdxContentNodeData;
                    data->PropName = path;
                    addHit(owner, data,
                           QLatin1String("... ") + vdxSearchDesignForm::excerpt(text, at, what.size()) +
                               QLatin1String(" ..."));
                    QTreeWidgetItem *ownerNode = componentNode(owner);
                    node = ownerNode->child(ownerNode->childCount() - 1);
                } else if (Designer && owner->inherits("TvdxComponent"))
                    Designer->SetSelection(static_cast<TvdxComponent *>(owner), path, {}, {});
                if (replacing() && prop.isWritable() && confirm()) {
                    QString v = text;
                    v.replace(what, ReplaceText->text(), cs());
                    // Finds the new text so that the excerpt can be cut around it. Nothing before
                    // the first hit changes, so for a hit at 20 the search from 15 ends at 20 at
                    // the latest, or at an equal text just before it.
                    const int nat = std::max(0, int(v.indexOf(ReplaceText->text(), std::max(0, at - 5), cs())));
                    if (node)
                        node->setText(0, path + QLatin1String(": ... ") +
                                             vdxSearchDesignForm::excerpt(v, nat, ReplaceText->text().size()) +
                                             QLatin1String(" ..."));
                    prop.write(obj, v.split(QLatin1Char('\n')));
                    ++Counters[cContent];
                }
            }
        } else if (prop.metaType().flags() & QMetaType::PointerToQObject) {
            QObject *child = prop.read(obj).value<QObject *>();
            // References to other components are not followed: their hits would be listed under
            // the wrong owner, and components pointing at each other could recurse without end.
            // The child != obj test stops a direct self-reference.
            if (child && child != obj && !qobject_cast<TvdComponent *>(child) && qobject_cast<TvdPersistent *>(child))
                hit = searchProperties(owner, child, path + QLatin1Char('.'));
        }
        any = any || hit;
        // A plain step ends at the object's first hit. Collecting and replacing go on through the
        // remaining properties until Cancel sets FBreak.
        if (FBreak || (any && !FCollecting && !replacing()))
            break;
    }
    return any;
}

QStringList TvdxSearchDesignForm::scriptLines() const
{
    if (!Designer)
        return {};
    return Designer->Code();
}

// Updates both the code window, if the designer has one, and the report, so that the two do not
// hold different scripts.
void TvdxSearchDesignForm::setScriptLines(const QStringList &lines)
{
    if (auto *form = qobject_cast<TvdxDesignerForm *>(Designer))
        form->CodeWindow()->SetLines(lines);
    if (Designer && Designer->Report())
        Designer->Report()->SetScriptText(lines);
}

// Goes through the script line by line for collect(). Accepted replacements are written back
// together at the end, including those made before a Cancel; hits that are not replaced become
// nodes in the script group.
void TvdxSearchDesignForm::searchScript()
{
    const QString what = edtFind->text();
    QStringList lines = scriptLines();
    bool changed = false;
    for (int i = 0; i < lines.size() && !FBreak; ++i) {
        QString line = lines[i];
        int from = 0;
        while (!FBreak) {
            const int at = line.indexOf(what, from, cs());
            if (at < 0)
                break;
            if (replacing() && confirm()) {
                // The whole line is replaced on one answer and counted once. The loop then leaves
                // the line, so text just put in is not matched again.
                line.replace(what, ReplaceText->text(), cs());
                lines[i] = line;
                changed = true;
                ++Counters[cScript];
                break;
            }
            if (FBreak)
                break;
            if (!FScriptNode) {
                auto *group = new TvdxSearchNode(QStringList{GetResStr(310)});
                // Plain base data marks a heading: SelectNode() matches neither of its casts and
                // selects nothing.
                group->Data = std::make_unique<TvdxBaseNodeData>();
                FindTree->addTopLevelItem(group);
                FScriptNode = group;
            }
            // Up to 15 characters before the hit are shown. For line index 4 and a hit at 20, the
            // node reads "[5; 21]: ... " followed by characters 5 to 19 and the hit.
            const int before = std::min(at, 15);
            auto *node = new TvdxSearchNode(
                FScriptNode, QStringList{QStringLiteral("[%1; %2]: ... %3 ...")
                                             .arg(i + 1)
                                             .arg(at + 1)
                                             .arg(line.mid(at - before, before) + found(line, at))});
            auto *d = new TvdxScriptNodeData;
            d->Line = i;
            d->StartPos = at + 1;
            d->Length = int(what.size());
            node->Data.reset(d);
            // Going on one character later also finds overlapping hits: "aa" in "aaa" is listed at
            // columns 1 and 2.
            from = at + 1;
        }
    }
    if (changed)
        setScriptLines(lines);
}

// Prepares a run over the objects from the first one. Counters are cleared only when replacing,
// and the script position FCodePos is left alone.
void TvdxSearchDesignForm::reset()
{
    FObjectPos = 0;
    FReplaceAll = false;
    ClearFindTree();
    if (replacing())
        std::fill(std::begin(Counters), std::end(Counters), 0);
}

void TvdxSearchDesignForm::Find()
{
    if (FindAllCB->isChecked())
        collect();
    else
        FindNext();
}

void TvdxSearchDesignForm::Replace()
{
    chkReplace->setChecked(true);
    NormalizeForm();
    Find();
}

// Collects the hits of all objects, then those of the script, and reports the outcome. Cancel
// skips what is left but keeps the nodes and replacements made so far.
void TvdxSearchDesignForm::collect()
{
    if (edtFind->text().isEmpty() || !Designer || !Designer->Report())
        return;
    reset();
    FCollecting = true;
    const QList<TvdxComponent *> objects = Designer->Report()->AllObjects();
    for (TvdxComponent *c : objects) {
        searchObject(c);
        if (FBreak)
            break;
    }
    if (chkScript->isChecked() && !FBreak)
        searchScript();
    FCollecting = false;
    const QString notFound = vdxSearchDesignForm::withText(vdxSearchDesignForm::res("dsTextNotFound"), edtFind->text());
    if (replacing()) {
        markModified();
        const int sum = Counters[0] + Counters[1] + Counters[2] + Counters[3];
        if (sum < 1)
            vdUiProvider().MessageBox(notFound, windowTitle(), MB_OK | MB_ICONINFORMATION);
        else {
            QString text = GetResStr(316) + QLatin1String(":\n");
            // Boxes, string ids and Counters go by the same index, in the order of the Counter
            // enum. A new kind of hit has to be added to all of them and to both sums.
            const QCheckBox *boxes[4] = {chkName, chkStrings, chkContent, chkScript};
            const int ids[4] = {307, 308, 309, 310};
            for (int i = 0; i < 4; ++i)
                if (boxes[i]->isChecked())
                    text += QStringLiteral("%1: %2").arg(GetResStr(ids[i])).arg(Counters[i]) + QLatin1String("\r\n");
            text += QLatin1Char('\n') + GetResStr(3) + QLatin1String(": ") + QString::number(sum);
            vdUiProvider().MessageBox(text, windowTitle(), MB_OK | MB_ICONINFORMATION);
        }
    } else {
        FindTree->expandAll();
        if (FindTree->topLevelItemCount() == 0)
            vdUiProvider().MessageBox(notFound, windowTitle(), MB_OK | MB_ICONINFORMATION);
    }
    FReplaceAll = false;
    // reset() does not clear FBreak, so after a Cancel the next run would stop at once if it were
    // left set here.
    FBreak = false;
    fireUpdate(FindTree->topLevelItemCount() > 0);
}

bool TvdxSearchDesignForm::askFromBeginning()
{
    const QString text = vdxSearchDesignForm::withText(vdxSearchDesignForm::res("dsTextNotFound"), edtFind->text()) +
                         QLatin1Char('\n') + vdxSearchDesignForm::res("dsContinueSearch");
    return vdUiProvider().MessageBox(text, windowTitle(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool TvdxSearchDesignForm::findNextObject()
{
    const QList<TvdxComponent *> objects = Designer->Report()->AllObjects();
    bool hit = false;
    // FObjectPos moves on before the result is known, so the next call starts behind the object
    // that matched: a hit in object 4 leaves it at 5. The list is fetched anew on each call, and
    // the size test covers one that has become shorter.
    while (!hit && !FBreak && FObjectPos < objects.size())
        hit = searchObject(objects[FObjectPos++]);
    return hit;
}

// Goes one hit further in one of three ways: through the script when no page is active, through
// the nodes already collected, or through the objects of the report.
void TvdxSearchDesignForm::FindNext()
{
    const QString what = edtFind->text();
    if (what.isEmpty() || !Designer)
        return;
    const QString notFound = vdxSearchDesignForm::withText(vdxSearchDesignForm::res("dsTextNotFound"), what);

    // The script page: a search through the script text.
    if (!Designer->Page() && !FindAllCB->isChecked()) {
        auto search = [&]() -> bool {
            QStringList lines = scriptLines();
            QString text = lines.join(QLatin1Char('\n'));
            // FCodePos is 1-based, the index 0-based.
            const int at = text.indexOf(what, std::max(0, FCodePos - 1), cs());
            if (at < 0)
                return false;
            const int line = int(text.left(at).count(QLatin1Char('\n')));
            const int nl = at > 0 ? int(text.lastIndexOf(QLatin1Char('\n'), at - 1)) : -1;
            const int col = at - nl; // 1-based
            Designer->SetSelection(nullptr, QString(), QPoint(col, line + 1), QPoint(col + int(what.size()), line + 1));
            int next = at + int(what.size());
            if (replacing()) {
                // Only this one occurrence is replaced, so each step deals with a single hit.
                text.replace(at, what.size(), ReplaceText->text());
                setScriptLines(text.split(QLatin1Char('\n')));
                markModified();
                // Go on after what was put in, never inside it.
                next = at + int(ReplaceText->text().size());
            }
            // Stored 1-based again. Replacing "a" by "aa" at index 0 gives next 2 and FCodePos 3,
            // so the search goes on behind both letters.
            FCodePos = next + 1;
            return true;
        };
        // Read before search() moves FCodePos. A failed search from the start has covered the
        // whole script, so there is no point in offering to begin again.
        const bool fromStart = FCodePos <= 1;
        bool hit = search();
        if (!hit) {
            if (fromStart)
                vdUiProvider().MessageBox(notFound, windowTitle(), MB_OK | MB_ICONINFORMATION);
            else if (askFromBeginning()) {
                FCodePos = 1;
                hit = search();
                if (!hit)
                    vdUiProvider().MessageBox(notFound, windowTitle(), MB_OK | MB_ICONINFORMATION);
            }
        }
        fireUpdate(hit);
        FBreak = false;
        return;
    }

    // Collected results: on to the next node.
    if (FindAllCB->isChecked() && FindTree->topLevelItemCount() > 0) {
        QList<QTreeWidgetItem *> all;
        for (QTreeWidgetItemIterator it(FindTree); *it; ++it)
            all << *it;
        // Without a current item indexOf() gives -1, so the first node is next. After the last one
        // it starts over: of 5 nodes, index 4 leads to 0.
        const int at = all.indexOf(FindTree->currentItem());
        QTreeWidgetItem *next = all.value(at + 1 < all.size() ? at + 1 : 0);
        SelectNode(next);
        FindTree->setFocus();
        return;
    }

    if (!Designer->Report())
        return;
    const bool fromStart = FObjectPos == 0;
    const int before = Counters[0] + Counters[1] + Counters[2] + Counters[3];
    bool hit = findNextObject();
    if (!hit && !FBreak) {
        // The "not found" message is due only after a search of the whole list. If the user
        // declines to start over, nothing more is said and FObjectPos stays at the end, so the
        // next step asks again.
        bool searchedAll = fromStart;
        if (!fromStart && askFromBeginning()) {
            reset();
            hit = findNextObject();
            searchedAll = true;
        }
        if (!hit && !FBreak && searchedAll) {
            vdUiProvider().MessageBox(notFound, windowTitle(), MB_OK | MB_ICONINFORMATION);
            // The next search starts from the beginning without asking.
            FObjectPos = 0;
        }
    }
    // findNextObject() reports hits, not replacements, so the totals are compared: 2 before and 3
    // after means that something was written.
    if (Counters[0] + Counters[1] + Counters[2] + Counters[3] != before)
        markModified();
    fireUpdate(true);
    FBreak = false;
}

// Turns a node back into a selection in the designer. The cast needs all items of the tree to be
// TvdxSearchNode, so nodes of another class must not be added.
void TvdxSearchDesignForm::SelectNode(QTreeWidgetItem *node)
{
    auto *n = static_cast<TvdxSearchNode *>(node);
    if (!n || !Designer)
        return;
    {
        // Making the node current sends no signals from the tree; the selection in the designer is
        // set directly below.
        const QSignalBlocker block(FindTree);
        FindTree->setCurrentItem(n);
    }
    TvdxBaseNodeData *d = n->Data.get();
    if (auto *s = dynamic_cast<TvdxScriptNodeData *>(d)) {
        // StartPos is already 1-based, while Line is 0-based and needs the 1 added.
        Designer->SetSelection(nullptr, QString(), QPoint(s->StartPos, s->Line + 1),
                               QPoint(s->StartPos + s->Length, s->Line + 1));
        return;
    }
    auto *c = dynamic_cast<TvdxBaseComponentNodeData *>(d);
    // Component is a QPointer and turns null when the object is deleted, so a node that outlived
    // its object does nothing.
    if (!c || !c->Component || !c->Component->inherits("TvdxComponent"))
        return;
    QString prop;
    if (auto *p = dynamic_cast<TvdxPropertyNodeData *>(d))
        prop = p->PropName;
    Designer->SetSelection(static_cast<TvdxComponent *>(c->Component.data()), prop, {}, {});
}
