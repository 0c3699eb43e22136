/*
 * Supplies the streams that are read and written, and remembers them in a tree of nodes that
 * mirrors folders and files. A request enters through GetStream: nodeForPath finds or adds the
 * nodes, DoCreateContainer makes missing folders, DoCreateStream opens the file, and the node then
 * holds the stream. FreeStream or CloseFilter ends that, and for a written file this is also when
 * the new content replaces the old. FCurNode points into the tree, so it must be reset when nodes
 * go. Transports join a process-wide registry unless told not to, and the path helpers at the end
 * limit what temporary clean-up deletes.
 */
#include "report/vdxClass_io.h"

#include "core/vdXML.h"
#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "report/vdxClass_report.h"

#include <QDir>
#include <QFile>
#include <exception>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>

namespace {
bool ioIsSep(QChar c) { return c == u'\\' || c == u'/'; }

// Ordering and lookup by name both go through this key, so "Sub" and "sub" count as the same name.
QString nodeKey(const QString &name) { return name.toLower(); }

QString ioToSlashes(QString path) { return path.replace(u'\\', u'/'); }

// Whether a name already starts at the base folder, and what of it lies
// below: a base that is the name's own beginning ("out/x.pdf" under the base
// "out", "/tmp/a/x" under "/tmp/a" but not under "/tmp/") or, for a relative
// name, a base that is the name's folder as the current folder resolves it
// ("sub/w.vd3" under the base "/home/u/sub" when working in /home/u). Such a
// name is not joined to the base again.
bool startsAtBase(const QString &path, const QString &base, QString *rest = nullptr)
{
    if (base.isEmpty() || path.isEmpty())
        return false;
    // The character after the base must be a slash: the base "out" covers "out/x.pdf" but not
    // "output.pdf".
    if (path.startsWith(base) && (base.endsWith(u'/') || path.size() == base.size() || path[base.size()] == u'/')) {
        // The rest may keep its leading slash ("/x.pdf" for the base "out"); nodeForPath drops it
        // by skipping empty parts.
        if (rest)
            *rest = path.mid(base.size());
        return true;
    }
    if (!QFileInfo(path).isRelative())
        return false;
    const QFileInfo name(path);
    // For a bare name path() is ".", so "w.vd3" counts as lying in the current folder and matches
    // a base that spells that folder out in full.
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(name.path()));
    if (folder != QDir::cleanPath(QDir::current().absoluteFilePath(base)))
        return false;
    // The two folders are equal here, so the file name is all that lies below the base.
    if (rest)
        *rest = name.fileName();
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
TvdxNode::~TvdxNode() { Clear(); }

// The node hangs on its parent before anything is counted or reported, because growFiles and
// GetRoot both climb the FParent links. No check is made for an equal name; nodeForPath looks with
// Find first.
TvdxNode *TvdxNode::Add(const QString &name, QObject *aObject)
{
    auto *node = new TvdxNode;
    node->FParent = this;
    node->FName = name;
    node->FObjectData = aObject;
    const QString key = nodeKey(name);
    // upper_bound places the node after siblings with an equal key, so duplicates keep their order
    // of arrival and Find by name returns the oldest one.
    auto it = std::upper_bound(FNodesList.begin(), FNodesList.end(), key,
                               [](const QString &k, const TvdxNode *n) { return k < nodeKey(n->FName); });
    FNodesList.insert(it, node);
    if (aObject)
        node->growFiles(1);
    TvdxNode *root = GetRoot();
    if (root->OnAddItem)
        root->OnAddItem(name, false, aObject);
    return node;
}

// A file is counted in its own node and in every ancestor, which makes FFilesCount the count for a
// whole subtree.
void TvdxNode::growFiles(int delta)
{
    for (TvdxNode *n = this; n; n = n->FParent)
        n->FFilesCount += delta;
}

// The pointer is cleared before the delete, so the node does not hold a dead object while the
// destructor runs. The name, OriginalName and file count stay, which is what lets
// LoadClosedStreams reopen the file later.
void TvdxNode::freeObject()
{
    QObject *obj = FObjectData;
    FObjectData = nullptr;
    if (OwnObject)
        delete obj;
}

void TvdxNode::Clear()
{
    // The children are taken from a copy with the member list already empty and their parent link
    // cut, so a child being destroyed cannot reach back into a half-cleared parent.
    const QList<TvdxNode *> children = FNodesList;
    FNodesList.clear();
    for (TvdxNode *child : children) {
        child->FParent = nullptr;
        delete child;
    }
    freeObject();
    FName.clear();
}

// Searches depth first and does not test the node itself, so callers check the root separately. A
// null object would match the first node without a stream; FreeStream and holdsStream rule it out
// beforehand.
TvdxNode *TvdxNode::Find(QObject *aObject, bool searchInChilds) const
{
    for (TvdxNode *child : FNodesList) {
        if (child->FObjectData == aObject)
            return child;
        if (searchInChilds)
            if (TvdxNode *found = child->Find(aObject, true))
                return found;
    }
    return nullptr;
}

// Direct children are tried before any deeper level, so a near match wins over a nested one of the
// same name.
TvdxNode *TvdxNode::Find(const QString &name, bool searchInChilds) const
{
    const QString key = nodeKey(name);
    for (TvdxNode *child : FNodesList)
        if (nodeKey(child->FName) == key)
            return child;
    if (searchInChilds)
        for (TvdxNode *child : FNodesList)
            if (TvdxNode *found = child->Find(name, true))
                return found;
    return nullptr;
}

TvdxNode *TvdxNode::GetRoot()
{
    TvdxNode *n = this;
    while (n->FParent)
        n = n->FParent;
    return n;
}

void TvdxNode::RemoveNode(TvdxNode *aNode)
{
    if (!FNodesList.removeOne(aNode))
        return;
    aNode->FParent = nullptr;
    // The removed node may be a folder with files below it, so its whole subtree count leaves this
    // node and its ancestors. Ownership passes to the caller.
    growFiles(-aNode->FFilesCount);
}

void TvdxNode::SetName(const QString &value)
{
    if (value == FName)
        return;
    TvdxNode *root = GetRoot();
    if (root->OnAddItem && root->OnRemoveItem) {
        // Both events go out before FName changes, since the removal has to be reported under the
        // old name.
        root->OnRemoveItem(FName, false, nullptr);
        root->OnAddItem(value, false, FObjectData);
    }
    FName = value;
    // Keep the parent's list in name order.
    if (FParent) {
        // The node is taken out and put back at its new place, because depth-first walks such as
        // GetFileNode follow the order of this list.
        FParent->FNodesList.removeOne(this);
        const QString key = nodeKey(FName);
        auto it = std::upper_bound(FParent->FNodesList.begin(), FParent->FNodesList.end(), key,
                                   [](const QString &k, const TvdxNode *n) { return k < nodeKey(n->FName); });
        FParent->FNodesList.insert(it, this);
    }
}

// The previous object is replaced, not deleted; a caller that wants it gone frees it first, as
// GetStream does.
void TvdxNode::SetObjectData(QObject *value)
{
    if (value == FObjectData)
        return;
    TvdxNode *root = GetRoot();
    const bool events = root->OnAddItem && root->OnRemoveItem;
    if (!value) {
        if (events)
            root->OnRemoveItem(FName, true, nullptr);
    } else if (FObjectData) {
        if (events)
            root->OnAddItem(FName, false, value);
    } else if (events) {
        // Counted here only for trees that watch their items; otherwise the
        // file name counts the file.
        root->OnAddItem(FName, true, value);
        growFiles(1);
    }
    FObjectData = value;
}

void TvdxNode::SetOriginalName(const QString &value)
{
    // A file is counted when its name goes from empty to set; changing one name for another leaves
    // the count alone.
    if (FOriginalName.isEmpty() && !value.isEmpty())
        growFiles(1);
    FOriginalName = value;
}

// ---------------------------------------------------------------------------
TvdxCustomIOTransport::TvdxCustomIOTransport(TvdComponent *owner, bool noRegister)
    : TvdComponent(owner), FNoRegister(noRegister), FDirTree(std::make_unique<TvdxNode>())
{
    FVisibility = fvDesigner | fvPreview | fvExport;
    // This runs while the derived part is not yet constructed, so registering must do no more than
    // store the pointer.
    if (!FNoRegister)
        vdxIOTransportRegistry().Register(this);
    FCurNode = FDirTree.get();
}

TvdxCustomIOTransport::~TvdxCustomIOTransport()
{
    // Leaving the registry comes first, so the list no longer offers a transport that is being
    // taken apart.
    if (!FNoRegister)
        vdxIOTransportRegistry().Unregister(this);
    CloseAllStreams();
    FInternalFilter.reset();
    FTempFilter.reset();
    FDirTree.reset();
}

QIODevice *TvdxCustomIOTransport::DoCreateStream(QString &, const QString &) { return nullptr; }

// Walks the path from the root, one node per part. With the base "out", "out/a/x.pdf" leaves
// "/a/x.pdf", giving the nodes "a" and "x.pdf"; with create and isFile set, a missing "a" also
// gets a folder while "x.pdf" gets a node alone. An empty path yields the root.
TvdxNode *TvdxCustomIOTransport::nodeForPath(const QString &path, bool create, bool isFile)
{
    TvdxNode *root = FDirTree.get();
    if (path.isEmpty())
        return root;
    QString p = ioToSlashes(path);
    const QString base = ioToSlashes(BasePath);
    // DoCreateContainer reads this flag during the walk below, so it must be settled first. A path
    // that starts at the base is walked relative to it, even when it is written with a leading
    // slash.
    FAbsoluteWalk = p.startsWith(u'/');
    QString below;
    if (startsAtBase(p, base, &below)) {
        p = below;
        FAbsoluteWalk = false;
    }
    const QStringList parts = p.split(u'/', Qt::SkipEmptyParts);
    TvdxNode *node = root;
    for (int i = 0; i < parts.size(); ++i) {
        TvdxNode *child = node->Find(parts[i], false);
        if (!child) {
            if (!create)
                return nullptr;
            // The node is added before its folder is made, because DoCreateContainer builds the
            // folder's path by climbing from the node to the root.
            child = node->Add(parts[i]);
            const bool folder = !isFile || i < parts.size() - 1;
            if (folder)
                DoCreateContainer(child);
        }
        node = child;
    }
    // The inner transport walks the same path, so its tree gains matching nodes; its result is not
    // used.
    if (FInternalFilter)
        FInternalFilter->nodeForPath(path, create, isFile);
    return node;
}

// Returns the stream already held for a name, or opens one and stores it; the node keeps
// ownership. If opening throws, the node stays behind without stream or OriginalName, so it is not
// taken for a file and a later call can try again.
QIODevice *TvdxCustomIOTransport::GetStream(const QString &aFileName)
{
    const QString name = aFileName.isEmpty() ? FileName : aFileName;
    TvdxNode *node = nodeForPath(name, true, true);
    if (!node)
        throw EIOTransportError(QStringLiteral("Unable to parse path : \"%1\" to Nodes").arg(name));
    if (node->FObjectData) {
        // An open stream is reused when it was opened for the same access. Otherwise it is freed
        // and reopened, unless FreeStreams is off, in which case it is handed out as it is.
        if (node->FilterAccess == FilterAccess || !FreeStreams)
            return qobject_cast<QIODevice *>(node->FObjectData);
        node->freeObject();
    }
    QString fullName = name;
    // fullName goes both ways: it enters as the requested name and returns as the path really
    // opened, which becomes the node's OriginalName.
    QIODevice *stream = DoCreateStream(fullName, QFileInfo(ioToSlashes(name)).fileName());
    // An empty name, or one that equals the base, leads to the root; the file then gets a child of
    // its own so that the root remains a container.
    if (node == FDirTree.get())
        node = node->Add(fullName);
    node->SetOriginalName(fullName);
    node->SetObjectData(stream);
    node->FilterAccess = FilterAccess;
    return stream;
}

void TvdxCustomIOTransport::FreeStream(QIODevice *aStream, const QString &)
{
    if (!aStream)
        return;
    // A stream that is not in the tree is left untouched. For one that is, the node survives with
    // its OriginalName, so the file stays listed and can be reopened.
    TvdxNode *node = FDirTree->FObjectData == aStream ? FDirTree.get() : FDirTree->Find(aStream, true);
    if (node)
        node->freeObject();
}

bool TvdxCustomIOTransport::DoFilterProcessStream(QIODevice *, QObject *) { return false; }

void TvdxCustomIOTransport::CloseFilter()
{
    if (FInternalFilter) {
        // The temporary container is released while its transport still exists, since the
        // transport alone knows which folder it made.
        FInternalFilter->FreeTempContainer();
        FInternalFilter.reset();
    }
    if (FTempFilter) {
        FTempFilter->FreeTempContainer();
        FTempFilter.reset();
    }
    FDirTree->Clear();
    // Clear has deleted the child nodes, and the current container may have been one of them.
    FCurNode = FDirTree.get();
}

// BasePath, FilterAccess and the tree are not copied, so the target starts with its own location
// and direction.
void TvdxCustomIOTransport::AssignFilter(TvdxCustomIOTransport *source)
{
    if (!source)
        return;
    FReport = source->FReport;
    ShowDialog = source->ShowDialog;
    OverwritePrompt = source->OverwritePrompt;
    DefaultPath = source->DefaultPath;
    FileName = source->FileName;
    DefaultExt = source->DefaultExt;
    ExtDescription = source->ExtDescription;
}

// The clone has no owner and stays out of the registry, so the caller must delete it. It keeps a
// plain pointer to this transport, which therefore has to outlive any later
// AssignOriginalSharedProperties call.
TvdxCustomIOTransport *TvdxCustomIOTransport::CreateFilterClone(TvdxFilterVisibleState createdFrom)
{
    TvdxCustomIOTransport *clone = ClassType()(nullptr, true);
    clone->CreatedFrom = createdFrom;
    clone->AssignFilter(this);
    clone->FOriginalCopy = this;
    clone->AssignSharedProperties(this);
    return clone;
}

void TvdxCustomIOTransport::AssignOriginalSharedProperties() { AssignSharedProperties(FOriginalCopy); }

// Settings are read by property name, so the exporter's class need not be known here; a property
// it lacks arrives as an empty string, false or null.
void TvdxCustomIOTransport::InitFromExport(QObject *exportFilter)
{
    if (!exportFilter)
        return;
    DefaultPath = exportFilter->property("DefaultPath").toString();
    DefaultExt = exportFilter->property("DefaultExt").toString();
    FileName = exportFilter->property("FileName").toString();
    FReport = qobject_cast<TvdxReport *>(exportFilter->property("Report").value<QObject *>());
    FFilterString = exportFilter->property("FilterDesc").toString();
    OverwritePrompt = exportFilter->property("OverwritePrompt").toBool();
    const QString folder = QFileInfo(ioToSlashes(FileName)).path();
    // QFileInfo gives "." as the path of a bare name, hence the test for a separator. "out/x.pdf"
    // sets the base to "out", while "x.pdf" leaves it empty and DefaultPath takes over.
    BasePath = (FileName.contains(u'/') || FileName.contains(u'\\')) ? folder : QString();
    if (BasePath.isEmpty() && !DefaultPath.isEmpty())
        BasePath = DefaultPath;
    FilterAccess = faWrite;
}

// The path counts from the root, not from the current container: "a/b/c" finds or creates "a" and
// "b", then adds "c". An empty name stands for the root, so DoCreateContainer is run for the base
// folder itself.
void TvdxCustomIOTransport::CreateContainer(const QString &cName, bool bSetCurrent)
{
    const QString name = ioToSlashes(cName);
    const int slash = name.lastIndexOf(u'/');
    const QString parentPath = slash < 0 ? QString() : name.left(slash);
    const QString leaf = slash < 0 ? name : name.mid(slash + 1);
    TvdxNode *parent = nodeForPath(parentPath, true, false);
    if (!parent)
        return;
    TvdxNode *container = cName.isEmpty() ? parent : parent->Add(leaf);
    if (!DoCreateContainer(container)) {
        if (container != FDirTree.get()) {
            // A refused container is unlinked before it is deleted, because a node's destructor
            // does not remove it from its parent's list.
            parent->RemoveNode(container);
            delete container;
        }
        return;
    }
    if (bSetCurrent)
        FCurNode = container;
}

// Looks among the direct children of the current container, unlike CreateContainer. The node goes
// after DoDeleteContainer has agreed, and FCurNode stays valid because it is the parent.
void TvdxCustomIOTransport::DeleteContainer(const QString &cName)
{
    TvdxNode *node = FCurNode->Find(cName, false);
    if (node && DoDeleteContainer(node)) {
        FCurNode->RemoveNode(node);
        delete node;
    }
}

QString TvdxCustomIOTransport::CurrentContainer() const { return FCurNode->Name(); }

void TvdxCustomIOTransport::SetCurrentContainer(const QString &value)
{
    if (value.isEmpty()) {
        FCurNode = FDirTree.get();
        return;
    }
    // Moves one level down from the current container; a name that is not found leaves the
    // position unchanged.
    if (TvdxNode *node = FCurNode->Find(value, false))
        FCurNode = node;
}

// Frees the streams but keeps the nodes and their names. With FreeStreams off it does nothing.
void TvdxCustomIOTransport::CloseAllStreams()
{
    if (!FreeStreams || !FDirTree)
        return;
    std::function<void(TvdxNode *)> walk = [&](TvdxNode *n) {
        n->freeObject();
        for (TvdxNode *c : n->FNodesList)
            walk(c);
    };
    walk(FDirTree.get());
}

// Files whose stream has been closed are listed too, with a null stream.
void TvdxCustomIOTransport::CopyStreamsNames(QList<QPair<QString, QIODevice *>> &aStrings, bool)
{
    std::function<void(TvdxNode *)> walk = [&](TvdxNode *n) {
        if (!n->OriginalName().isEmpty())
            aStrings.append({n->OriginalName(), qobject_cast<QIODevice *>(n->ObjectData())});
        for (TvdxNode *c : n->FNodesList)
            walk(c);
    };
    walk(FDirTree.get());
}

void TvdxCustomIOTransport::LoadClosedStreams()
{
    std::function<void(TvdxNode *)> walk = [&](TvdxNode *n) {
        if (!n->OriginalName().isEmpty() && !n->ObjectData()) {
            // DoCreateStream may rewrite the name it is given, so it works on a copy and the
            // stored OriginalName stays as it was.
            QString name = n->OriginalName();
            n->SetObjectData(DoCreateStream(name, n->Name()));
        }
        for (TvdxNode *c : n->FNodesList)
            walk(c);
    };
    walk(FDirTree.get());
}

void TvdxCustomIOTransport::LoadStreamsList(QList<QPair<QString, QIODevice *>> &aStrings)
{
    // The stream in each pair is overwritten with the one GetStream returns, which still belongs
    // to the transport.
    for (auto &entry : aStrings)
        entry.second = GetStream(entry.first);
}

// Answers the first node with an OriginalName, depth first in name order, or null when there is
// none. An inner transport, when present, answers instead.
TvdxNode *TvdxCustomIOTransport::GetFileNode()
{
    if (FInternalFilter)
        return FInternalFilter->GetFileNode();
    if (FDirTree->FilesCount() == 0)
        return nullptr;
    std::function<TvdxNode *(TvdxNode *)> walk = [&](TvdxNode *n) -> TvdxNode * {
        if (!n->OriginalName().isEmpty())
            return n;
        for (TvdxNode *c : n->FNodesList)
            if (TvdxNode *found = walk(c))
                return found;
        return nullptr;
    };
    return walk(FDirTree.get());
}

// Made on first use and kept until CloseFilter or SetTempFilter replaces or drops it. It takes
// over FilterAccess at that moment, so later changes here do not reach it.
TvdxCustomIOTransport *TvdxCustomIOTransport::TempFilter()
{
    if (!FTempFilter) {
        TvdxIOTransportClass cls = vdxTempIOTransportClass();
        if (!cls)
            cls = &vdxNewIOTransport<TvdxIOTransportFile>;
        FTempFilter.reset(cls(nullptr, true));
        FTempFilter->FilterAccess = FilterAccess;
        FTempFilter->CreateTempContainer();
    }
    return FTempFilter.get();
}

void TvdxCustomIOTransport::SetTempFilter(TvdxCustomIOTransport *value)
{
    // Taking the same pointer again must be skipped: reset would delete the object and keep its
    // address. Any other transport passed in becomes owned here.
    if (!value || value == FTempFilter.get())
        return;
    if (FTempFilter)
        FTempFilter->FreeTempContainer();
    FTempFilter.reset(value);
}

// ---------------------------------------------------------------------------
TvdxIOTransportFile::TvdxIOTransportFile(TvdComponent *owner, bool noRegister)
    : TvdxCustomIOTransport(owner, noRegister)
{
    // The base constructor has just set visible flags; zero keeps this class out of
    // vdxFillIOTransportList, which needs a common bit.
    FVisibility = 0;
}

TvdxIOTransportFile::~TvdxIOTransportFile()
{
    // Streams are closed before the folder goes. This has to happen here because the base
    // destructor can no longer reach this class's FreeTempContainer.
    CloseAllStreams();
    // A temporary folder never outlives its transport.
    FreeTempContainer();
}

QString TvdxIOTransportFile::GetDescription() { return GetResStr(163); }

// Builds the folder from the node names up to the unnamed root: node "b" under "a" with the base
// "out" gives "out/a/b/". An existing folder is accepted, and reading creates none.
bool TvdxIOTransportFile::DoCreateContainer(TvdxNode *node)
{
    QString rel;
    for (TvdxNode *n = node; n; n = n->Parent())
        if (!n->Name().isEmpty())
            rel = n->Name() + u'/' + rel;
    QString base = ioToSlashes(BasePath);
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    else if (base.isEmpty() && FAbsoluteWalk)
        base = QStringLiteral("/");
    const QString folder = base + rel;
    if (FilterAccess == faWrite && !folder.isEmpty() && !QFileInfo(folder).isDir()) {
        // mkdir makes a single level, so parents must exist; nodeForPath ensures that by going
        // from the top down.
        if (!QDir().mkdir(folder))
            throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
    }
    return true;
}

namespace {
// A written file replaces the old one only when it is committed: by FreeStream
// or CloseFilter, which raise when that fails. A save abandoned by an
// exception leaves the old file as it was. A stream the transport drops when
// it goes away commits quietly, with the same guarantee for the old file.
class TransportFile : public TvdAtomicFile {
public:
    explicit TransportFile(const QString &name) : TvdAtomicFile(name), m_uncaught(std::uncaught_exceptions()) {}
    ~TransportFile() override
    {
        if (!isPending())
            return;
        // The count is compared with the one at creation, not with zero, so a file opened while an
        // earlier exception is being handled can still be committed. A higher count means a newer
        // exception is unwinding through the save.
        if (std::uncaught_exceptions() > m_uncaught)
            discard();
        else
            commit();
    }
    // Empty on success (or when an exception is on its way and the save is
    // given up), else the message of the failure.
    QString finish()
    {
        if (!isPending())
            return QString();
        if (std::uncaught_exceptions() > m_uncaught) {
            discard();
            return QString();
        }
        return commit() ? QString() : vdSaveWriteMessage(fileName(), failureText());
    }

private:
    int m_uncaught;
};

bool holdsStream(TvdxNode *root, QIODevice *stream)
{
    // Compares addresses without touching the stream, so FreeStream can ask about a pointer before
    // it looks into the object.
    return stream && (root->ObjectData() == stream || root->Find(stream, true));
}

// Commits every pending file of the tree; answers the first failure.
QString finishAll(TvdxNode *node)
{
    QString first;
    if (auto *f = dynamic_cast<TransportFile *>(node->ObjectData())) {
        first = f->finish();
    }
    for (int i = 0; i < node->Count(); ++i) {
        const QString e = finishAll(node->GetNode(i));
        // A failure does not stop the walk; the remaining files are still committed and the first
        // message is the one reported.
        if (first.isEmpty())
            first = e;
    }
    return first;
}
} // namespace

void TvdxIOTransportFile::FreeStream(QIODevice *aStream, const QString &aFileName)
{
    QString error;
    if (holdsStream(FDirTree.get(), aStream))
        if (auto *f = dynamic_cast<TransportFile *>(aStream))
            error = f->finish();
    // The stream is freed before the error is raised, so a failed save does not leave it open in
    // the tree.
    TvdxCustomIOTransport::FreeStream(aStream, aFileName);
    if (!error.isEmpty())
        throw EFWriteError(error);
}

void TvdxIOTransportFile::CloseFilter()
{
    // Must come before the base call, which destroys the streams: their destructor commits without
    // reporting a failure.
    const QString error = finishAll(FDirTree.get());
    TvdxCustomIOTransport::CloseFilter();
    if (!error.isEmpty())
        throw EFWriteError(error);
}

QIODevice *TvdxIOTransportFile::DoCreateStream(QString &aFullFilePath, const QString &)
{
    QString path = ioToSlashes(aFullFilePath);
    // A relative name lives under the base path, like its containers; one
    // that already starts there is not put there twice.
    const QString base = ioToSlashes(BasePath);
    // With the base "out", "x.pdf" becomes "out/x.pdf", while "out/x.pdf" and absolute names stay
    // as they are.
    if (!base.isEmpty() && QFileInfo(path).isRelative() && !startsAtBase(path, base))
        path = QDir(base).filePath(path);
    if (FilterAccess == faWrite) {
        auto out = std::make_unique<TransportFile>(path);
        if (!out->open())
            throw EFCreateError(vdSaveCreateMessage(path, out->failureText()));
        aFullFilePath = path;
        // Ownership passes to the caller, where GetStream stores the stream in a node. Until then
        // the unique_ptr cleans up if opening throws.
        return out.release();
    }
    auto file = std::make_unique<QFile>();
    if (const QString why = vdOpenForReading(*file, path); !why.isEmpty())
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, why));
    aFullFilePath = path;
    return file.release();
}

void TvdxIOTransportFile::CreateTempContainer()
{
    if (FTempFolderCreated)
        return;
    // mkdtemp: the folder is created with a unique name in one step, so no
    // other process can slip in between naming and creating it.
    QTemporaryDir dir(QDir(GetTempDir()).filePath(QStringLiteral("vdx-XXXXXX")));
    if (!dir.isValid())
        throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(GetTempDir()));
    // The local object would otherwise delete the folder on return; from here FreeTempContainer is
    // responsible for it.
    dir.setAutoRemove(false);
    // The canonical form has links resolved, matching what vdxPathIsInside compares against.
    FTempFolder = QFileInfo(dir.path()).canonicalFilePath();
    BasePath = FTempFolder;
    // Set before CreateContainer, so the folder is still removed later if that call throws.
    FTempFolderCreated = true;
    CreateContainer(QString(), false);
}

void TvdxIOTransportFile::FreeTempContainer()
{
    if (!FTempFolderCreated)
        return;
    // Streams are closed first so that the files are no longer held open when they are removed.
    // OriginalName survives the closing, and the walk below relies on it.
    CloseAllStreams();
    // Only files inside the folder this transport made are deleted, whatever
    // BasePath or the names in the tree say now.
    std::function<void(TvdxNode *)> walk = [&](TvdxNode *n) {
        if (!n->OriginalName().isEmpty() && vdxPathIsInside(n->OriginalName(), FTempFolder))
            QFile::remove(n->OriginalName());
        for (int i = 0; i < n->Count(); ++i)
            walk(n->GetNode(i));
    };
    walk(FDirTree.get());
    vdxDeleteFolder(FTempFolder);
    FTempFolder.clear();
    // Makes a second call harmless, such as the one from the destructor, and allows a new
    // temporary folder to be made.
    FTempFolderCreated = false;
}

// ---------------------------------------------------------------------------
TvdxSaveToCompressedFilter::TvdxSaveToCompressedFilter(TvdComponent *owner, bool noRegister)
    : TvdxIOTransportFile(owner, noRegister)
{
    FFilterString = GetDescription();
    FVisibility = fvDesignerFileFilter | fvPreviewFileFilter;
    DefaultExt = QStringLiteral(".vp3");
}

QString TvdxSaveToCompressedFilter::GetDescription() { return GetResStrByName(QStringLiteral("dsComprRepFilter")); }

// The text is rebuilt from CreatedFrom on each call, replacing whatever FFilterString held, and
// DefaultExt is updated along with it.
QString TvdxSaveToCompressedFilter::GetFilterString()
{
    if (CreatedFrom == fvPreview)
        FFilterString = GetResStrByName(QStringLiteral("clComprPreparedRepFilter"));
    else
        FFilterString = GetResStrByName(QStringLiteral("dsComprRepFilter"));
    const int bar = FFilterString.indexOf(u'|');
    // Skips the bar and the asterisk after it, so a text ending in "|*.abc" gives the extension
    // ".abc".
    if (bar >= 0)
        DefaultExt = FFilterString.mid(bar + 2);
    return FFilterString;
}

bool TvdxSaveToCompressedFilter::OpenFilter()
{
    // A missing report or options object is passed over, and the filter still counts as opened.
    if (FReport)
        if (auto *options = FReport->property("ReportOptions").value<QObject *>())
            options->setProperty("Compressed", true);
    return true;
}

void TvdxSaveToCompressedFilter::SetIsVD3File(bool value)
{
    FIsVD3File = value;
    FFilterString = GetResStrByName(value ? QStringLiteral("dsComprRepFilter")
                                          : QStringLiteral("clComprPreparedRepFilter"));
}

// ---------------------------------------------------------------------------
TvdxIOTransportsCollection::TvdxIOTransportsCollection()
    : TvdBaseCollection(TvdBaseCollection::factoryOf<TvdxIOTransportItem>())
{
}

TvdxIOTransportItem *TvdxIOTransportsCollection::Items(int index) const
{
    // The cast holds because the constructor gives the collection a factory that makes
    // TvdxIOTransportItem objects.
    return static_cast<TvdxIOTransportItem *>(TvdBaseCollection::Items(index));
}

int TvdxIOTransportsCollection::IndexOf(const TvdxCustomIOTransport *transport) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->IOTransport == transport)
            return i;
    return -1;
}

void TvdxIOTransportsCollection::Register(TvdxCustomIOTransport *transport)
{
    if (!transport || IndexOf(transport) >= 0)
        return;
    // The item borrows the transport; each registered transport takes itself out again in its
    // destructor.
    static_cast<TvdxIOTransportItem *>(Add())->IOTransport = transport;
}

void TvdxIOTransportsCollection::Unregister(TvdxCustomIOTransport *transport)
{
    // Runs backwards so that deleting an item does not shift the ones still to be visited.
    for (int i = Count() - 1; i >= 0; --i)
        if (Items(i)->IOTransport == transport)
            Delete(i);
}

TvdxIOTransportsCollection &vdxIOTransportRegistry()
{
    // Never freed: transports of static lifetime leave it at exit.
    static auto *registry = new TvdxIOTransportsCollection;
    return *registry;
}

void vdxFillIOTransportList(QList<QPair<QString, TvdxCustomIOTransport *>> &strings, TvdxFilterVisibleState state)
{
    strings.clear();
    auto &registry = vdxIOTransportRegistry();
    for (int i = 0; i < registry.Count(); ++i) {
        TvdxCustomIOTransport *t = registry.Items(i)->IOTransport;
        // One shared flag is enough, so a transport visible in several places appears for each of
        // them. The pointers in the list are borrowed.
        if (t->Visibility() & state)
            strings.append({t->GetDescription(), t});
    }
}

// Returned by reference so that callers can assign the class through the call, as
// vdxInitIOTransportClasses does.
TvdxIOTransportClass &vdxDefaultIOTransportClass()
{
    static TvdxIOTransportClass cls = nullptr;
    return cls;
}

TvdxIOTransportClass &vdxTempIOTransportClass()
{
    static TvdxIOTransportClass cls = nullptr;
    return cls;
}

TvdxIOTransportClass &vdxDialogIOTransportClass()
{
    static TvdxIOTransportClass cls = nullptr;
    return cls;
}

void vdxInitIOTransportClasses()
{
    // A class chosen earlier is kept, so the order of that choice and this call does not matter,
    // nor does calling it twice.
    if (!vdxDefaultIOTransportClass())
        vdxDefaultIOTransportClass() = &vdxNewIOTransport<TvdxIOTransportFile>;
    if (!vdxTempIOTransportClass())
        vdxTempIOTransportClass() = &vdxNewIOTransport<TvdxIOTransportFile>;
}

// ---------------------------------------------------------------------------
QString vdxNormalizePath(const QString &path)
{
    QString prefix;
    QString rest;
    if (path.startsWith(u'/')) {
        rest = path;
    } else if (path.size() >= 3 && (path[1] == u':' || ioIsSep(path[2]))) {
        prefix = path.left(2);
        rest = path.mid(2);
    } else {
        return path;
    }
    QString out;
    QList<int> seps; // positions of the separators written so far
    const int n = int(rest.size());
    int i = 0;
    while (i < n) {
        const bool afterSep = !out.isEmpty() && ioIsSep(out.back());
        // A dot segment is recognised by separators on both sides, so names such as ".git" or
        // "..x" are copied unchanged.
        if (afterSep && rest[i] == u'.' && i + 1 < n && ioIsSep(rest[i + 1])) {
            i += 2;
            continue;
        }
        if (afterSep && rest[i] == u'.' && i + 2 < n && rest[i + 1] == u'.' && ioIsSep(rest[i + 2])) {
            // With a single separator written the output is still at the root, so "/../x" becomes
            // "/x".
            if (seps.size() >= 2) {
                seps.removeLast();
                out.truncate(seps.last() + 1);
            }
            i += 3;
            continue;
        }
        if (ioIsSep(rest[i]))
            seps.append(int(out.size()));
        out += rest[i];
        ++i;
    }
    return prefix + out;
}

void vdxDeleteFolder(const QString &path)
{
    const QFileInfo info(path);
    // Tested before isDir, which follows links and would report a linked folder as a real one.
    if (info.isSymLink()) {
        QFile::remove(path);
        return;
    }
    if (!info.isDir())
        return;
    QDir dir(path);
    // Hidden and system entries are listed as well, because rmdir at the end removes an empty
    // folder and nothing else.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            vdxDeleteFolder(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath());
    }
    QDir().rmdir(path);
}

bool vdxPathIsInside(const QString &path, const QString &folder)
{
    // Empty when the folder does not exist, in which case nothing counts as inside it.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QFileInfo info(ioToSlashes(path));
    // A link is judged by where it sits, not where it points.
    const QString dirPart = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (dirPart.isEmpty())
        return false;
    const QString resolved = dirPart + u'/' + info.fileName();
    // Joined as text, "/tmp/v/.." would begin with "/tmp/v/" although it means "/tmp", so such
    // names are refused.
    if (info.fileName() == u".." || info.fileName() == u"." || info.fileName().isEmpty())
        return false;
    // The added slash keeps "/tmp/v10/x" out of "/tmp/v1", and the folder does not count as inside
    // itself.
    return resolved.startsWith(root + u'/');
}
