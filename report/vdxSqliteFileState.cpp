/*
 * Checks the pages of a SQLite file as they are read, each against the place its parent gave it in
 * a tree or a chain of overflow pages. A page that passes places its children in turn, so parents
 * have to be read before their children can be judged. Once each page placed in a query's tree has
 * passed, the whole file's pages are counted to find a tree page that nothing refers to. Findings
 * come back as text, and an empty text means that nothing was found or nothing could be told.
 * Public methods take the lock; pageRead, countDue, place and recountWaiting expect it held.
 */
#include "report/vdxSqliteFileState.h"

#include "report/vdxSqliteBytes.h"
#include <QMutexLocker>
#include <cstring>

namespace {

// A digest of a page's bytes: a page read again as it was checked is known.
std::uint64_t pageDigest(const unsigned char *bytes, int size)
{
    // The size goes into the start value, so equal bytes of different lengths start apart.
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ std::uint64_t(size);
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    // The tail that does not fill eight bytes: a size of 20 takes two words above and four single
    // bytes here.
    for (; i < size; ++i)
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h ^ (h >> 32);
}

bool sameLimit(const TvdxSqliteKeyLimit &a, const TvdxSqliteKeyLimit &b)
{
    return a.set == b.set && a.rowid == b.rowid && a.record == b.record && a.payload == b.payload;
}

// Pages between two of the pointer map (in a file that keeps one) and the one
// page the file's lock byte sits on: no tree's and on no list.
bool pointerMapPage(std::uint32_t page, int usable, std::uint32_t lockPage)
{
    // With 4096 usable bytes perMap is 820, so the map pages are 2, 822, 1642 and so on. Page must
    // be at least 2, since the subtraction is unsigned.
    const std::uint32_t perMap = std::uint32_t(usable) / 5 + 1;
    std::uint32_t map = (page - 2) / perMap * perMap + 2;
    if (map == lockPage)
        ++map;
    return map == page;
}

// Reads looked between for a stop.
constexpr int kReadsBetweenStops = 16;

} // namespace

TvdxSqliteCheckCounts &TvdxSqliteCheckCounts::Process()
{
    static TvdxSqliteCheckCounts counts;
    return counts;
}

TvdxSqliteFileState::TvdxSqliteFileState(std::shared_ptr<TvdxSqliteCheckCounts> counts) : m_counts(std::move(counts))
{
    // The schema's own table, which no statement names.
    m_trees[1];
    // The schema's root is placed here because AddTree turns away roots below 2; without a place
    // pageRead would pass over page 1 and never learn its children.
    m_places[1] = Place{{1, 0, {}, {}}, false, 0};
}

// Names a tree that a query reads, which makes it count towards the file's page count. The root
// gets a place at depth 0 with no key limits, the starting point from which its other pages are
// placed.
void TvdxSqliteFileState::AddTree(std::uint32_t root, bool index, const TvdxSqliteKeyOrder &order)
{
    if (root < 2)
        return;
    QMutexLocker lock(&m_lock);
    Tree &t = m_trees[root];
    t.index = index;
    t.order = order;
    t.query = true;
    const auto it = m_places.find(root);
    // A place that already fits is left alone. Any other is replaced, and the waiting counts are
    // made anew, since the page may have been waited for as a child in another tree.
    if (it == m_places.end() || it->second.overflow || it->second.at.root != root || it->second.at.depth != 0) {
        m_places[root] = Place{{root, 0, {}, {}}, false, 0};
        recountWaiting();
    }
}

// The roots have to be complete: countPages takes a tree page reached from none of them for
// unused. Until they are set, countDue does not start a count.
void TvdxSqliteFileState::SetAllRoots(const std::vector<std::uint32_t> &roots)
{
    QMutexLocker lock(&m_lock);
    m_allRoots = roots;
    m_allRootsKnown = true;
}

bool TvdxSqliteFileState::AllRootsKnown() const
{
    QMutexLocker lock(&m_lock);
    return m_allRootsKnown;
}

// Gives the finding countDue left on the tree, empty for an unknown root; a finding about a single
// page is returned by pageRead but not kept here.
QString TvdxSqliteFileState::TreeFinding(std::uint32_t root) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_trees.find(root);
    return it == m_trees.end() ? QString() : it->second.finding;
}

bool TvdxSqliteFileState::WholeFileChecked() const
{
    QMutexLocker lock(&m_lock);
    return m_wholeFileChecked;
}

void TvdxSqliteFileState::SetWholeFileChecked()
{
    QMutexLocker lock(&m_lock);
    m_wholeFileChecked = true;
}

TvdxSqliteFileFacts TvdxSqliteFileState::Facts() const
{
    QMutexLocker lock(&m_lock);
    return m_facts;
}

// Adds what the other state learned without overwriting what this one knows: places, digests and
// level kinds fill gaps only. The other's finding and whole marks are not taken over.
void TvdxSqliteFileState::MergeFrom(const TvdxSqliteFileState &other)
{
    if (&other == this)
        return;
    // One lock at a time: other is a state no one else reads.
    decltype(m_places) places;
    decltype(m_sound) sound;
    decltype(m_trees) trees;
    TvdxSqliteFileFacts facts;
    {
        QMutexLocker lock(&other.m_lock);
        places = other.m_places;
        sound = other.m_sound;
        trees = other.m_trees;
        facts = other.m_facts;
    }
    QMutexLocker lock(&m_lock);
    if (!m_facts.Known())
        m_facts = facts;
    bool added = false;
    // The insertion stands left of the ||, so it runs even when added is already true; the other
    // way round, everything after the first new page would be skipped.
    for (auto &[page, p] : places)
        added = m_places.try_emplace(page, std::move(p)).second || added;
    for (const auto &[page, digest] : sound)
        added = m_sound.try_emplace(page, digest).second || added;
    for (auto &[root, t] : trees) {
        added = !m_trees.count(root) || added;
        Tree &mine = m_trees[root];
        for (size_t d = 0; d < t.levels.size(); ++d) {
            if (mine.levels.size() <= d)
                mine.levels.push_back(t.levels[d]);
            else if (mine.levels[d] == TvdxSqlitePageKind::None)
                mine.levels[d] = t.levels[d];
        }
        mine.rootRead = mine.rootRead || t.rootRead;
        // The kind and key order come from AddTree, so they are taken only from a tree a query
        // named and only where this state has none.
        if (!mine.query && t.query) {
            mine.query = true;
            mine.index = t.index;
            mine.order = t.order;
        }
    }
    // The pages waited for change only with pages this state did not know.
    if (added)
        recountWaiting();
}

// Takes over just the schema's tree, its overflow pages included, so that a new state need not
// check it again. Unlike MergeFrom it replaces the facts and the schema's tree outright.
void TvdxSqliteFileState::SeedSchemaFrom(const TvdxSqliteFileState &other)
{
    if (&other == this)
        return;
    decltype(m_places) places;
    decltype(m_sound) sound;
    Tree schema;
    TvdxSqliteFileFacts facts;
    {
        QMutexLocker lock(&other.m_lock);
        for (const auto &[page, p] : other.m_places)
            if (p.at.root == 1) {
                places.emplace(page, p);
                if (const auto it = other.m_sound.find(page); it != other.m_sound.end())
                    sound.emplace(page, it->second);
            }
        if (const auto it = other.m_trees.find(1); it != other.m_trees.end())
            schema = it->second;
        facts = other.m_facts;
    }
    QMutexLocker lock(&m_lock);
    m_facts = facts;
    m_places.insert(places.begin(), places.end());
    m_sound.insert(sound.begin(), sound.end());
    m_trees[1] = schema;
    recountWaiting();
}

// Makes waiting and rootRead anew from the places and digests. Waiting counts the placed tree
// pages below the root that have not passed: children 7, 8 and 9 with only 7 sound give 2.
// Overflow pages are not waited for.
void TvdxSqliteFileState::recountWaiting()
{
    for (auto &[root, t] : m_trees)
        t.waiting = 0;
    for (const auto &[page, p] : m_places) {
        if (p.overflow || p.at.depth == 0 || m_sound.count(page))
            continue;
        if (const auto it = m_trees.find(p.at.root); it != m_trees.end())
            ++it->second.waiting;
    }
    for (auto &[root, t] : m_trees)
        t.rootRead = m_sound.count(root) != 0;
}

// Records where a page belongs, or compares with what is recorded. The same place given again is
// fine, as happens when a changed parent is checked anew; another tree, depth, key range or
// remaining length is a finding.
QString TvdxSqliteFileState::place(std::uint32_t page, const Place &p)
{
    const auto [it, added] = m_places.try_emplace(page, p);
    if (added) {
        // A page that has already passed is not waited for, as pageRead lowers the count only at a
        // page's first pass.
        if (!p.overflow && !m_sound.count(page))
            ++m_trees[p.at.root].waiting;
        return QString();
    }
    const Place &known = it->second;
    if (known.overflow != p.overflow || known.at.root != p.at.root || known.at.depth != p.at.depth ||
        known.rest != p.rest || !sameLimit(known.at.low, p.at.low) || !sameLimit(known.at.high, p.at.high))
        return QStringLiteral("Page %1 is reached through two pages").arg(page);
    return QString();
}

QString TvdxSqliteFileState::PageRead(std::uint32_t number, const unsigned char *bytes, int size,
                                      TvdxSqlitePageSource *source)
{
    QMutexLocker lock(&m_lock);
    return pageRead(number, bytes, size, source);
}

// Does the work of PageRead for callers that already hold the lock, as CheckTree does.
QString TvdxSqliteFileState::pageRead(std::uint32_t number, const unsigned char *bytes, int size,
                                      TvdxSqlitePageSource *source)
{
    if (number == 1 && size >= 512) {
        const TvdxSqliteFileFacts facts =
            TvdxSqliteFileFacts::FromHeader(bytes, source ? source->FileSize() : std::int64_t(0));
        if (!facts.Known())
            return QString();
        // Each reading of page 1 renews the facts, so later pages are judged by the latest header.
        // If it counts 10 pages and the read's snapshot 12, 12 is used.
        m_facts = facts;
        // The size the read sees, where the log holds pages the file does not yet.
        if (const std::uint32_t pages = source ? source->SnapshotPages() : 0; pages > m_facts.pages)
            m_facts.pages = pages;
    }
    if (!m_facts.Known() || size != m_facts.pageSize)
        return QString();
    // A page no parent has placed yet has no known tree, depth or key range, so nothing is said of
    // it.
    const auto it = m_places.find(number);
    if (it == m_places.end())
        return QString();
    // After a failed count each further read of the tree's own pages fails at once; overflow pages
    // go on to their own check.
    if (!it->second.overflow)
        if (const auto t = m_trees.find(it->second.at.root); t != m_trees.end() && !t->second.finding.isEmpty())
            return t->second.finding;
    const std::uint64_t digest = pageDigest(bytes, size);
    const auto sound = m_sound.find(number);
    if (sound != m_sound.end() && sound->second == digest)
        return QString();
    // Tells a first pass from a new check of changed bytes, which must not lower the waiting count
    // a second time.
    const bool first = sound == m_sound.end();
    const Place p = it->second;
    ++m_counts->pagesChecked;
    ++TvdxSqliteCheckCounts::Process().pagesChecked;

    if (p.overflow) {
        TvdxSqliteOverflowStart next;
        if (QString finding = vdxSqliteCheckOverflowPage(bytes, number, m_facts, p.rest, next); !finding.isEmpty())
            return finding;
        if (next.page)
            if (QString finding = place(next.page, Place{{p.at.root, 0, {}, {}}, true, next.rest}); !finding.isEmpty())
                return finding;
        // The digest is stored only after the next page could be placed, so a page with a finding
        // is checked again, and fails again, when it is next read.
        m_sound[number] = digest;
        return QString();
    }

    Tree &tree = m_trees[p.at.root];
    const size_t depth = size_t(p.at.depth);
    // The kind noted for this depth by an earlier page of the tree, or None for the first one
    // there, is handed to the check.
    const TvdxSqlitePageKind levelKind = depth < tree.levels.size() ? tree.levels[depth] : TvdxSqlitePageKind::None;
    TvdxSqlitePageCheck c = vdxSqliteCheckPage(bytes, number, m_facts, tree.index, tree.order, p.at, levelKind);
    if (!c.finding.isEmpty())
        return c.finding;
    if (depth >= tree.levels.size())
        tree.levels.resize(depth + 1, TvdxSqlitePageKind::None);
    tree.levels[depth] = c.kind;
    for (TvdxSqliteChildPage &child : c.children)
        if (QString finding = place(child.page, Place{{p.at.root, p.at.depth + 1, std::move(child.low),
                                                       std::move(child.high)},
                                                      false, 0});
            !finding.isEmpty())
            return finding;
    // Overflow pages carry depth 0 without being roots; the overflow flag tells them apart, and
    // rest is the part of the value still to come.
    for (const TvdxSqliteOverflowStart &o : c.overflows)
        if (QString finding = place(o.page, Place{{p.at.root, 0, {}, {}}, true, o.rest}); !finding.isEmpty())
            return finding;
    m_sound[number] = digest;
    // The children were placed before the page itself is taken off, so waiting cannot reach 0
    // while its subtree is unread. A root with three leaves sets it to 3, and the third leaf to
    // pass makes the tree whole.
    if (first) {
        if (p.at.depth == 0)
            tree.rootRead = true;
        else
            --tree.waiting;
    }
    // Every page of a table or index a query reads is read: the file's
    // pages are counted, once.
    if (tree.query && tree.rootRead && tree.waiting == 0)
        tree.whole = true;
    return tree.whole ? countDue(source) : QString();
}

QString TvdxSqliteFileState::CountDue(TvdxSqlitePageSource *source)
{
    QMutexLocker lock(&m_lock);
    return countDue(source);
}

// Runs the count once a query's tree is whole, and afterwards repeats its result. Without a source
// or the list of roots no count starts, and a later call tries again.
QString TvdxSqliteFileState::countDue(TvdxSqlitePageSource *source)
{
    bool whole = false;
    for (const auto &[root, t] : m_trees)
        whole = whole || (t.query && t.whole);
    if (!whole)
        return QString();
    if (!m_counted && source && m_allRootsKnown) {
        // Null and empty differ here: null means stopped and leaves the count due, while empty is
        // a finished count without a finding.
        const QString finding = countPages(*source);
            // Stopped: counted by the next read that finds it due.
        if (finding.isNull())
            return QString();
        m_counted = true;
        m_countFinding = finding;
        ++m_counts->filesCounted;
        ++TvdxSqliteCheckCounts::Process().filesCounted;
    }
    if (m_countFinding.isEmpty())
        return QString();
    // The trees read whole are those the finding fails.
    for (auto &[root, t] : m_trees)
        if (t.query && t.whole)
            t.finding = m_countFinding;
    return m_countFinding;
}

// Reads a tree from its root down, passing each page to pageRead. The facts must be known from
// page 1, and the root placed by AddTree, or its pages go unjudged. The lock is held for the whole
// walk, so other callers wait.
QString TvdxSqliteFileState::CheckTree(std::uint32_t root, TvdxSqlitePageSource &source)
{
    QMutexLocker lock(&m_lock);
    if (!m_facts.Known())
        return QString();
    if (const auto it = m_trees.find(root); it != m_trees.end() && it->second.whole)
        return countDue(&source);
    const int size = m_facts.pageSize;
    std::vector<unsigned char> page(size_t(size), 0);
    std::vector<std::uint32_t> next{root};
    std::vector<std::uint32_t> children;
    TvdxSqlitePageKind kind;
    for (int reads = 1; !next.empty(); ++reads) {
        // Stop is first asked at the 16th read; a stop or a failed read ends the walk without a
        // finding.
        if (reads % kReadsBetweenStops == 0 && source.Stop())
            return QString();
        const std::uint32_t number = next.back();
        next.pop_back();
        if (!source.ReadPage(number, page.data(), size))
            return QString();
        if (QString finding = pageRead(number, page.data(), size, &source); !finding.isEmpty())
            return finding;
        // The children the check placed, in the order of their keys.
        children.clear();
        // Pushed in reverse because the stack is taken from its end: children 7, 8, 9 go in as 9,
        // 8, 7, and 7 is read next.
        if (vdxSqliteChildPages(page.data(), number, m_facts, kind, children))
            next.insert(next.end(), children.rbegin(), children.rend());
    }
    return QString();
}

// Marks each page reached from the roots, the free list, the pointer map and the lock page, then
// looks at the rest. Whatever does not add up on the way ends the count with an empty text, not a
// finding, since an unused page can be told only from a complete picture.
QString TvdxSqliteFileState::countPages(TvdxSqlitePageSource &source)
{
    const TvdxSqliteFileFacts facts = m_facts;
    const int size = facts.pageSize;
    std::vector<unsigned char> page(size_t(size), 0);
    int reads = 0;
    bool stopped = false;
    // A page as this read sees it, and as SQLite saw it where it read it:
    // where the two differ, nothing can be told.
    bool consistent = true;
    // All reads share one buffer, so what is needed of a page must be taken out before the next
    // read. Once stopped or inconsistent, every later call fails too.
    const auto read = [&](std::uint32_t number) {
        if (stopped || !consistent)
            return false;
        if (++reads % kReadsBetweenStops == 0 && source.Stop()) {
            stopped = true;
            return false;
        }
        if (!source.ReadPage(number, page.data(), size)) {
            consistent = false;
            return false;
        }
        if (const auto it = m_sound.find(number); it != m_sound.end() && it->second != pageDigest(page.data(), size))
            consistent = false;
        return consistent;
    };
    // Nothing found, or nothing can be told: an empty text (null: a stop).
    const QString none = QStringLiteral("");

    if (!read(1))
        return stopped ? QString() : none;
    const unsigned char *header = page.data();
    // The size the header counts (or the file's), and the read's own where it knows it.
    std::uint32_t pages = TvdxSqliteFileFacts::FromHeader(header, source.FileSize()).pages;
    if (const std::uint32_t snapshot = source.SnapshotPages())
        pages = snapshot;
    // Beyond this a page of a long value may begin with a b-tree page's type.
    if (pages < 2 || pages >= 0x02000000)
        return none;
    // Copied out of the header now, as the next read overwrites the buffer that header points
    // into.
    const std::uint32_t freeTrunk = sqliteBe32(header + 32), freeCount = sqliteBe32(header + 36);
    const bool pointerMap = sqliteBe32(header + 52) != 0;
    // With pages of 4096 bytes this is page 262145; in a smaller file it lies past the end and
    // matches no page.
    const std::uint32_t lockPage = std::uint32_t(0x40000000 / size) + 1;

    std::vector<bool> used(size_t(pages) + 1, false);
    bool broken = false;
    // A page out of range or marked twice breaks the count. Page 1 would fail here too, so it is
    // set directly below and left out for the schema's root.
    const auto mark = [&](std::uint32_t p) {
        if (p < 2 || p > pages || used[p])
            broken = true;
        else
            used[p] = true;
    };
    used[1] = true;

    TvdxSqliteFileFacts walk = facts;
    walk.pages = pages;
    std::vector<std::uint32_t> roots = m_allRoots;
    roots.push_back(1);
    for (const std::uint32_t root : roots) {
        if (root != 1)
            mark(root);
        if (broken)
            return none;
        // The depth of the tree's leaves: down its first children.
        int height = 0;
        TvdxSqlitePageKind kind;
        std::vector<std::uint32_t> children;
        // Nothing is marked on this way down, so only the limit on height ends a loop among first
        // children. A root that is itself a leaf gives height 0, and the level walk is skipped.
        for (std::uint32_t p = root;; ++height) {
            children.clear();
            if (!read(p) || !vdxSqliteChildPages(page.data(), p, walk, kind, children))
                return stopped ? QString() : none;
            if (children.empty())
                break;
            if (height > 40)
                return none;
            p = children.front();
        }
        // Level by level, the interior pages read, the leaves only marked.
        std::vector<std::uint32_t> level{root}, next;
        // For height 2 the root is read at depth 0 and its children queued; at depth 1 those are
        // read and their leaves marked but not queued.
        for (int depth = 0; depth < height; ++depth) {
            next.clear();
            for (const std::uint32_t p : level) {
                children.clear();
                if (!read(p) || !vdxSqliteChildPages(page.data(), p, walk, kind, children) || children.empty())
                    return stopped ? QString() : none;
                for (const std::uint32_t child : children) {
                    mark(child);
                    if (depth + 1 < height)
                        next.push_back(child);
                }
                if (broken)
                    return none;
            }
            level.swap(next);
        }
    }
    // The free list: its trunk pages, each listing free pages.
    std::uint32_t listed = 0;
    // A trunk met twice breaks the mark, which ends a circular list.
    for (std::uint32_t trunk = freeTrunk, n = 0; trunk != 0; ++n) {
        mark(trunk);
        if (broken || n > pages || !read(trunk))
            return stopped ? QString() : none;
        const std::uint32_t count = sqliteBe32(page.data() + 4);
        if (count > std::uint32_t(facts.usable) / 4 - 2)
            return none;
        // The limit on count keeps this inside the page: 4096 usable bytes allow 1022 entries, and
        // 8 + 4 * 1022 is 4096.
        for (std::uint32_t i = 0; i < count; ++i)
            mark(sqliteBe32(page.data() + 8 + 4 * i));
        // The trunk counts as a free page itself, so one listing 10 pages adds 11; the sum has to
        // match the header's count.
        listed += count + 1;
        trunk = sqliteBe32(page.data());
    }
    if (broken || listed != freeCount)
        return none;
    for (std::uint32_t p = 2; p <= pages; ++p)
        if ((pointerMap && pointerMapPage(p, facts.usable, lockPage)) || p == lockPage)
            used[p] = true;

    // What is left holds parts of long values: a page that begins as a page
    // of a tree is in none.
    const std::int64_t budget = std::max<std::int64_t>(4096, std::int64_t(m_sound.size()));
    // Only unmarked pages use up the budget, at least 4096 or as many as have passed their check;
    // any beyond it are not looked at.
    std::int64_t looked = 0;
    for (std::uint32_t p = 2; p <= pages && looked < budget; ++p) {
        if (used[p])
            continue;
        ++looked;
        if (!read(p))
            return stopped ? QString() : none;
        // An overflow page starts with the number of the next one, high byte first. With fewer
        // than 0x02000000 pages that byte is 0 or 1, so it cannot pass for one of these tree page
        // types.
        const unsigned char type = page[0];
        if (type == 2 || type == 5 || type == 10 || type == 13)
            return QStringLiteral("Page %1 is never used").arg(p);
    }
    return none;
}
